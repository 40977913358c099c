/*
 * Reads and writes xBase tables through os::File: a header, fixed-length records, memo text in a
 * sibling .DBT and index orders kept in step with the records. One record is current: loadRecord
 * fills buf_ and committed_, the setters change buf_, and settle compares the keys of the two
 * buffers and moves index entries. Moves therefore settle first and load afterwards. firstPos,
 * lastPos, nextPos and prevPos propose positions, and land walks on from them to a visible record.
 * Reads may come from a block, a batch or entries read ahead, so taking a lock or rolling back a
 * transaction discards or rechecks what was kept.
 */
#include "platform/dbf/table.h"
#include "platform/dbf/open_check.h"

#include <algorithm>
#include <cstring>

#include "platform/dbf/ntx_order.h"
#include "platform/expr/expr.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"

namespace rv::dbf {

namespace {

// These settings belong to the process, not to one table: changing one alters how each open Table
// behaves from its next move, seek or header write.
bool gDeletedHidden = true;
bool gSoftSeek = false;
std::function<HeaderDate()> gHeaderDate;

// A source given to setHeaderDateSource takes the place of the system date in creation, header
// updates and pack.
HeaderDate today() {
    if (gHeaderDate) return gHeaderDate();
    os::Today t = os::systemToday();
    return HeaderDate{t.year, t.month, t.day};
}

// Numbers in the file are little-endian whatever the machine: the bytes 2C 01 00 00 read as 0x2C +
// 0x01 * 256 = 300. Going byte by byte also avoids unaligned access.
std::uint32_t getU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t getU16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
void putU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void putU16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string folderPrefix(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
// The path with ".DBF" added when the file name has no extension.
std::string withDbfExtension(const std::string& path) {
    std::string name = nameOf(path);
    if (name.find('.') == std::string::npos) return path + ".DBF";
    return path;
}
// The path of a sibling file: the same name with another extension.
std::string sibling(const std::string& path, const std::string& ext) {
    std::string name = nameOf(path);
    auto dot = name.find_last_of('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    return folderPrefix(path) + base + ext;
}

// At most 10 characters, because a header entry gives the name 11 bytes and create relies on a
// zero byte being left to end it.
bool validFieldName(std::string_view n) {
    if (n.empty() || n.size() > 10) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Checks one field's type, length and decimals; empty when good, else the reason.
std::string fieldProblem(const FieldDef& f) {
    switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > 254) return "tamanho inválido"_cp;
            return {};
        case 'N':
            if (f.length < 1 || f.length > 20) return "tamanho inválido"_cp;
            // A number with decimals needs room for the point and at least one digit before it,
            // hence length - 2: a field of length 5 takes up to 3 decimals ("0.123") and is
            // refused with 4.
            if (f.decimals < 0 || f.decimals > 15 || (f.decimals > 0 && f.decimals > f.length - 2))
                return "decimais inválidos"_cp;
            return {};
        case 'L':
            return f.length == 1 ? std::string() : "tamanho inválido"_cp;
        case 'D':
            return f.length == 8 ? std::string() : "tamanho inválido"_cp;
        case 'M':
            return f.length == 10 ? std::string() : "tamanho inválido"_cp;
        default:
            return "tipo inválido"_cp;
    }
}

// Plain decimal text of value / 10^decimals ("-12.50").
std::string plainScaled(std::int64_t value, int decimals) {
    // Formats into 40 columns, wide enough for a 64-bit value with its sign and point, then cuts
    // the padding: -1250 with 2 decimals gives "-12.50".
    std::string s = formatScaled(value, decimals, 40, decimals);
    return s.substr(s.find_first_not_of(' '));
}

}  // namespace

void setDeletedHidden(bool hide) { gDeletedHidden = hide; }
bool deletedHidden() { return gDeletedHidden; }
void setSoftSeek(bool soft) { gSoftSeek = soft; }

namespace {
// Held inside a function so that it is constructed at first use, even when another source file
// installs a handler during static initialisation.
std::function<void(const DamagedNumber&)>& damagedNumberHandler() {
    static std::function<void(const DamagedNumber&)> handler;
    return handler;
}
}  // namespace

void setDamagedNumberHandler(std::function<void(const DamagedNumber&)> handler) {
    damagedNumberHandler() = std::move(handler);
}

namespace {
std::function<void(const std::string&)>& openCheck() {
    static std::function<void(const std::string&)> check;
    return check;
}
}  // namespace

void setOpenCheck(std::function<void(const std::string& dbfPath)> check) { openCheck() = std::move(check); }
bool softSeek() { return gSoftSeek; }
void setHeaderDateSource(std::function<HeaderDate()> source) { gHeaderDate = std::move(source); }

// ---------------------------------------------------------------------------
// Creation and opening

std::string Table::create(const std::string& pathIn, const FieldList& fieldsIn) {
    std::string path = withDbfExtension(pathIn);
    path = folderPrefix(path) + asciiUpper(nameOf(path));
    auto problem = [&](const std::string& why) {
        throw TableError(TableError::Kind::BadValue, path,
                         "Estrutura inválida ("_cp + why + ") para " + path);
    };
    if (fieldsIn.empty()) problem("nenhum campo");
    if (fieldsIn.size() > 1000) problem("campos demais");
    FieldList fields;
    bool memo = false;
    // Starts at 1 for the deletion flag, the byte before the first field in each record.
    std::uint32_t recLen = 1;
    for (const FieldDef& f0 : fieldsIn) {
        FieldDef f = f0;
        f.name = asciiUpper(alltrim(f.name));
        f.type = static_cast<char>(asciiUpper(std::string(1, f.type))[0]);
        if (f.type != 'N') f.decimals = 0;
        if (!validFieldName(f.name)) problem("nome de campo \"" + f.name + "\"");
        // Names are compared after trimming and upper-casing, so " nome" and "NOME" count as the
        // same field.
        for (const FieldDef& g : fields)
            if (g.name == f.name) problem("campo " + f.name + " repetido");
        if (auto why = fieldProblem(f); !why.empty()) problem(why + " no campo " + f.name);
        memo = memo || f.type == 'M';
        recLen += static_cast<std::uint32_t>(f.length);
        fields.push_back(f);
    }
    if (recLen > 65535) problem("registro longo demais");

    // Replace an existing table only when nobody has it open.
    std::string dbtPath = sibling(path, ".DBT");
    // The table comes before its memo in this list: when its lock is refused the error leaves
    // while both files are still there.
    for (const std::string& p : {path, dbtPath}) {
        if (auto existing = os::findFile(p)) {
            if (p == path) {
                os::File f = os::File::open(*existing, true);
                if (!f.tryLock(kExclusiveByte, 1, true))
                    throw TableError(TableError::Kind::InUse, *existing,
                                     "Tabela em uso por outro usuário: "_cp + *existing);
            }
            os::removeFile(*existing);
        }
    }

    // 32 bytes of table data, 32 for each field and the 0x0D that ends the list; one more byte is
    // the end-of-file mark. Two fields, C 10 and N 8, give a header of 97, a record of 1 + 10 + 8
    // = 19 and a new file of 98 bytes. With 1000 fields the header is 32033 bytes, which still
    // fits its 16-bit slot.
    std::uint32_t headerLen = 32 + 32 * static_cast<std::uint32_t>(fields.size()) + 1;
    std::string h(headerLen + 1, '\0');
    auto* u = reinterpret_cast<unsigned char*>(h.data());
    u[0] = memo ? 0x83 : 0x03;
    HeaderDate d = today();
    u[1] = static_cast<unsigned char>(std::clamp(d.year - 1900, 0, 255));
    u[2] = static_cast<unsigned char>(d.month);
    u[3] = static_cast<unsigned char>(d.day);
    putU32(u + 4, 0);
    putU16(u + 8, static_cast<std::uint16_t>(headerLen));
    putU16(u + 10, static_cast<std::uint16_t>(recLen));
    // `off` walks the field entries in the header and `addr` the field positions inside a record,
    // which begin at 1, after the deletion flag.
    std::uint32_t off = 32, addr = 1;
    for (const FieldDef& f : fields) {
        std::memcpy(u + off, f.name.data(), f.name.size());
        u[off + 11] = static_cast<unsigned char>(f.type);
        putU32(u + off + 12, addr);
        u[off + 16] = static_cast<unsigned char>(f.length);
        u[off + 17] = static_cast<unsigned char>(f.decimals);
        addr += static_cast<std::uint32_t>(f.length);
        off += 32;
    }
    u[off] = 0x0D;
    u[headerLen] = 0x1A;
    os::File f = os::File::create(path);
    f.writeAt(0, h.data(), h.size());
    f.sync();
    f.close();
    if (memo) MemoFile::create(dbtPath);
    return path;
}

std::unique_ptr<Table> Table::open(const std::string& pathIn, OpenMode mode) {
    std::string wanted = withDbfExtension(pathIn);
    auto resolved = os::findFile(wanted);
    if (!resolved)
        throw TableError(TableError::Kind::NotFound, wanted, "Tabela não encontrada: "_cp + wanted);
    // A writer that died while applying a commit to this folder's files:
    // put them back before anything is read.
    os::checkJournals(folderPrefix(*resolved).empty() ? std::string(".") : folderPrefix(*resolved));
    // The check gets the resolved path before this handle opens the file or takes any lock on it;
    // an exception from it stops the opening.
    if (openCheck()) openCheck()(*resolved);
    std::unique_ptr<Table> t(new Table());
    t->path_ = *resolved;
    t->mode_ = mode;
    for (int attempt = 0;; ++attempt) {
        t->file_ = os::File::open(t->path_, mode != OpenMode::ReadOnly);
        // Each open handle holds this byte for its whole life, shared for normal and read-only use
        // and exclusive for sole use. One exclusive holder therefore shuts out the others, and a
        // shared holder keeps create, zap and pack away.
        if (!t->file_.tryLock(kExclusiveByte, 1, mode == OpenMode::Exclusive))
            throw TableError(TableError::Kind::InUse, t->path_,
                             "Tabela em uso por outro usuário: "_cp + t->path_);
        // A pack elsewhere may have put a new file in this name meanwhile.
        if (t->file_.isSameFileAs(t->path_)) break;
        // The name is compared after the lock is granted, since a rename may fall between open and
        // lock. A mismatch closes the old file and tries the new one, 21 attempts in all.
        if (attempt >= 20)
            throw TableError(TableError::Kind::InUse, t->path_,
                             "Tabela em uso por outro usuário: "_cp + t->path_);
        t->file_.close();
    }
    t->readHeader();
    t->openMemo();
    t->goTop();
    return t;
}

void Table::fail(TableError::Kind kind, const std::string& what) const {
    throw TableError(kind, path_, what + ": " + path_);
}

// Checks the header against itself and against the file size before any record is read, so later
// offset arithmetic can rely on headerLen_, recLen_, offsets_ and count_.
void Table::readHeader() {
    auto corrupt = [&](const std::string& why) {
        fail(TableError::Kind::Corrupt, "Tabela danificada ("_cp + why + ")");
    };
    std::uint64_t size = file_.size();
    unsigned char h[32];
    if (size < 32 || file_.readAt(0, h, 32) != 32) corrupt("cabeçalho incompleto"_cp);
    version_ = h[0];
    if (version_ != 0x03 && version_ != 0x83) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", version_);
        fail(TableError::Kind::Corrupt,
             "Formato de tabela não suportado (versão "_cp + hex + ")");
    }
    count_ = getU32(h + 4);
    headerLen_ = getU16(h + 8);
    recLen_ = getU16(h + 10);
    // 65 bytes is the least a table can have: 32 of table data, one field entry of 32 and the
    // closing 0x0D.
    if (headerLen_ < 32 + 32 + 1) corrupt("cabeçalho curto"_cp);
    if (headerLen_ > size) corrupt("cabeçalho além do fim do arquivo"_cp);
    std::string hdr(headerLen_, '\0');
    if (file_.readAt(0, hdr.data(), hdr.size()) != hdr.size()) corrupt("cabeçalho incompleto"_cp);
    const auto* u = reinterpret_cast<const unsigned char*>(hdr.data());
    // `at` gathers the position of each field in the record, starting after the deletion flag;
    // fields of 10 and 8 bytes get offsets 1 and 11 and leave `at` at 19.
    std::uint32_t off = 32, at = 1;
    while (off + 32 <= headerLen_ && u[off] != 0x0D) {
        const char* n = hdr.data() + off;
        std::size_t len = 0;
        while (len < 11 && n[len] != '\0') ++len;
        FieldDef f;
        f.name = asciiUpper(alltrim(std::string_view(n, len)));
        f.type = static_cast<char>(u[off + 11]);
        f.length = u[off + 16];
        f.decimals = u[off + 17];
        if (f.type == 'F') f.type = 'N';  // float fields hold the same text as N
        if (f.type != 'N') f.decimals = 0;
        if (!validFieldName(f.name)) corrupt("nome de campo inválido"_cp);
        if (auto why = fieldProblem(f); !why.empty()) corrupt(why + " no campo " + f.name);
        offsets_.push_back(at);
        at += static_cast<std::uint32_t>(f.length);
        byName_.emplace(f.name, static_cast<int>(fields_.size()));
        fields_.push_back(f);
        off += 32;
    }
    if (fields_.empty()) corrupt("nenhum campo");
    // The record length in the header must be the flag plus the sum of the fields; any difference
    // would shift the fields of the records that follow.
    if (recLen_ != at) corrupt("tamanho de registro não confere"_cp);
    // Worked out in 64 bits, because count times record length can pass 32 bits. The header count
    // can be held to this at any moment, since appendBlank writes a record before it counts it.
    if (std::uint64_t(headerLen_) + std::uint64_t(count_) * recLen_ > size)
        corrupt("número de registros além do fim do arquivo"_cp);
    buf_.assign(recLen_, ' ');
    committed_ = buf_;
}

void Table::openMemo() {
    bool needed = std::any_of(fields_.begin(), fields_.end(), [](const FieldDef& f) { return f.type == 'M'; });
    if (!needed) return;
    // A table with a memo field does not open without its memo file; tables without one never look
    // for it.
    std::string want = sibling(path_, ".DBT");
    auto found = os::findFile(want);
    if (!found)
        throw TableError(TableError::Kind::NotFound, want,
                         "Arquivo de memo não encontrado: "_cp + want);
    memo_ = std::make_unique<MemoFile>(*found, mode_ != OpenMode::ReadOnly);
}

// A destructor must not throw, so errors are lost here. Code that needs to know whether the last
// changes reached the disk calls close() itself.
Table::~Table() {
    try {
        close();
    } catch (...) {
    }
}

void Table::close() {
    if (closed_) return;
    // Set before the work, so that after a failure the destructor's second close() returns at once
    // and does not write again.
    closed_ = true;
    try {
        // The order matters: settle writes the pending record and feeds the orders, writeOutBlock
        // brings held-back records to the file, and only then are the orders flushed and the files
        // synced.
        settle();
        writeOutBlock();
        for (auto& o : orders_) o->flush();
        if (unsynced_) file_.sync();
        if (memo_) memo_->sync();
    } catch (...) {
        closeFiles();
        throw;
    }
    closeFiles();
}

// Leaves the open transaction first, so that it keeps no pointer to this table. Both files are
// closed even when one fails, and the first error is raised at the end.
void Table::closeFiles() {
    if (txnSerial_ != 0) {
        os::leaveTransaction(this);
        txnSerial_ = 0;
    }
    orders_.clear();
    std::exception_ptr first;
    try {
        if (memo_) memo_->close();
    } catch (...) {
        first = std::current_exception();
    }
    try {
        file_.close();  // drops every lock of this handle
    } catch (...) {
        if (!first) first = std::current_exception();
    }
    if (first) std::rethrow_exception(first);
}

// ---------------------------------------------------------------------------
// Structure and fields

const FieldDef& Table::field(int index) const { return fieldDef(index); }

const FieldDef& Table::fieldDef(int index) const {
    if (index < 0 || index >= fieldCount())
        fail(TableError::Kind::MissingField, "Campo número "_cp + std::to_string(index + 1) + " não existe"_cp);
    return fields_[std::size_t(index)];
}

// Trims and upper-cases the name as readHeader does for the stored ones; -1 when there is no such
// field. need() is the variant that raises.
int Table::fieldIndex(std::string_view name) const {
    auto it = byName_.find(asciiUpper(alltrim(name)));
    return it == byName_.end() ? -1 : it->second;
}

int Table::need(std::string_view name) const {
    int i = fieldIndex(name);
    if (i < 0) fail(TableError::Kind::MissingField, "Campo " + std::string(name) + " não existe"_cp);
    return i;
}

// The view points into buf_ and holds only until the current record is changed or another is
// loaded; raw() returns a copy for longer use.
std::string_view Table::fieldBytes(int index) const {
    const FieldDef& f = fieldDef(index);
    return std::string_view(buf_).substr(offsets_[std::size_t(index)], std::size_t(f.length));
}

std::string Table::raw(int index) const { return std::string(fieldBytes(index)); }

std::string Table::getText(int index) const {
    switch (fieldDef(index).type) {
        case 'D': return getDate(index);
        case 'L': return getLogical(index) ? "T" : "F";
        case 'M': return getMemo(index);
        default: return raw(index);
    }
}

// Returns the field as an integer scaled by 10^scale. Text that is no number counts as 0 after the
// handler is told, and an exception from the handler is swallowed so that reporting cannot break a
// read. A number too large for the result raises Overflow instead.
std::int64_t Table::getScaled(int index, int scale) const {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'N') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é numérico"_cp);
    try {
        return parseScaled(fieldBytes(index), scale);
    } catch (const NumberFormatError&) {
        // What xBase reads from a damaged number; the program is told.
        if (auto& handler = damagedNumberHandler()) {
            try {
                handler({path_, f.name, recno_, std::string(fieldBytes(index))});
            } catch (...) {
            }
        }
        return 0;
    } catch (const OverflowError&) {
        fail(TableError::Kind::Overflow, "Valor do campo " + f.name + " fora do limite");
    }
}

std::string Table::getNumber(int index) const {
    int dec = fieldDef(index).decimals;
    return plainScaled(getScaled(index, dec), dec);
}

// Scale 2 makes the scaled integer a count of cents whatever decimals the field has: "12.5"
// becomes 1250.
Money Table::getMoney(int index) const { return Money::fromCents(getScaled(index, 2)); }

std::string Table::getDateKey(int index) const {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'D') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é data"_cp);
    return raw(index);
}

std::string Table::getDate(int index) const { return keyToDate(getDateKey(index)); }

bool Table::getLogical(int index) const {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'L') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é lógico"_cp);
    // Only T and Y in either case are true; a blank or any other byte reads as false.
    char c = fieldBytes(index)[0];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

namespace {
// Block number of a memo pointer; -1 when the pointer is not a number.
long long memoBlock(std::string_view p) {
    // A blank pointer means no memo and gives 0; "        37" gives 37. The limit is tested after
    // each digit, so the value never grows far past 32 bits and cannot overflow.
    std::string t = alltrim(p);
    if (t.empty()) return 0;
    long long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
        if (v > 0xFFFFFFFFLL) return -1;
    }
    return v;
}
}  // namespace

std::string Table::getMemo(int index) const {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'M') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é memo"_cp);
    long long block = memoBlock(fieldBytes(index));
    if (block < 0) fail(TableError::Kind::Corrupt, "Ponteiro de memo inválido no campo "_cp + f.name);
    // Block 0 is the mark for "no memo", so nothing is read for it and the text is empty.
    if (block == 0 || !memo_) return {};
    return memo_->read(static_cast<std::uint32_t>(block));
}

// One order that cannot be updated makes the whole table read-only, because settle could not keep
// that index in step with the records.
bool Table::writable(std::string* why) const {
    if (mode_ == OpenMode::ReadOnly) {
        if (why) *why = "Tabela aberta somente para leitura";
        return false;
    }
    for (const auto& o : orders_)
        if (!o->isWritable()) {
            if (why) *why = "Tabela com índice que não pode ser atualizado ("_cp + o->name() + ")";
            return false;
        }
    return true;
}

// Run before each change of the current record. The table joins an open transaction here, ahead of
// the write. In shared use the record must be covered by the file lock, the single record lock or
// the list kept by lockAlso; exclusive use needs no lock.
void Table::checkWrite() {
    if (closed_) fail(TableError::Kind::Usage, "Tabela fechada");
    enlist();
    std::string why;
    if (!writable(&why)) fail(TableError::Kind::ReadOnly, why);
    if (eof_) fail(TableError::Kind::NoRecord, "Não há registro corrente (fim de arquivo)"_cp);
    if (mode_ == OpenMode::Shared && !fileLocked_ && lockedRec_ != recno_ && !alsoHeld(recno_))
        fail(TableError::Kind::NotLocked,
             "Registro "_cp + std::to_string(recno_) + " não bloqueado para gravação"_cp);
}

// Takes one of three ways: under the file lock a record inside the block is only held in memory,
// in exclusive use it waits for writePending, and otherwise it goes to the file at once.
void Table::writeRecord() {
    unsynced_ = true;
    if (holdBack()) return;
    if (mode_ == OpenMode::Exclusive) {
        // Nobody else reads the file: the record being edited reaches it
        // once, when this handle leaves it (writePending).
        pendingWrite_ = true;
        keepInBlock();
        return;
    }
    file_.writeAt(recordOffset(recno_), buf_.data(), buf_.size());
    keepInBlock();
}

// The pending bytes are buf_ itself, at recno_, so this must run before either of them changes;
// loadRecord and settle both begin with it. The flag is cleared after the write, so a failed write
// stays pending.
void Table::writePending() {
    if (!pendingWrite_) return;
    file_.writeAt(recordOffset(recno_), buf_.data(), buf_.size());
    pendingWrite_ = false;
}

void Table::keepInBlock() {
    if (recno_ >= block_.first && recno_ < block_.first + block_.count)
        std::memcpy(block_.bytes.data() + std::size_t(recno_ - block_.first) * recLen_, buf_.data(), recLen_);
}

bool Table::holdBack() {
    // Under the file lock nobody else writes these records: a record of the
    // stretch in memory waits there and the stretch reaches the file in one
    // write (writeOutBlock) before anything else could read it there from
    // this handle, and before the lock goes.
    if (mode_ != OpenMode::Shared || !fileLocked_) return false;
    // Only a record already in the block can be held back; for any other the caller writes to the
    // file itself.
    if (recno_ < block_.first || recno_ >= block_.first + block_.count) return false;
    keepInBlock();
    // Record numbers start at 1, so dirtyHi == 0 can mean that nothing is held. Changes to records
    // 5 and 9 give the range 5 to 9, and writeOutBlock sends those five in one write; the ones
    // between are unchanged copies, which the file lock keeps current.
    if (block_.dirtyHi == 0 || recno_ < block_.dirtyLo) block_.dirtyLo = recno_;
    if (recno_ > block_.dirtyHi) block_.dirtyHi = recno_;
    return true;
}

void Table::writeOutBlock() {
    RecordBlock& b = block_;
    if (b.dirtyHi == 0) return;
    const std::uint32_t lo = b.dirtyLo, hi = b.dirtyHi;
    b.dirtyLo = b.dirtyHi = 0;
    file_.writeAt(recordOffset(lo), b.bytes.data() + std::size_t(lo - b.first) * recLen_,
                  std::size_t(hi - lo + 1) * recLen_);
}

void Table::writeOut() {
    if (closed_) return;
    settle();
    writeOutBlock();
}

// The one way field bytes enter the record: the setters turn their value into text of exactly the
// field's length and end here. dirty_ tells settle that index keys may have moved.
void Table::putField(int index, const std::string& bytes) {
    checkWrite();
    const FieldDef& f = fieldDef(index);
    if (bytes.size() != std::size_t(f.length))
        fail(TableError::Kind::BadValue, "Tamanho errado para o campo " + f.name);
    buf_.replace(offsets_[std::size_t(index)], bytes.size(), bytes);
    writeRecord();
    dirty_ = true;
}

void Table::setRaw(int index, std::string_view bytes) { putField(index, std::string(bytes)); }

// Longer text is cut and shorter text padded with blanks, both without an error: in a field of 5,
// "ABCDEFG" is stored as "ABCDE" and "AB" as "AB" and three blanks.
void Table::setText(int index, std::string_view text) {
    const FieldDef& f = fieldDef(index);
    if (f.type == 'M') return setMemo(index, text);
    if (f.type != 'C') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é texto"_cp);
    std::string v(text.substr(0, std::size_t(f.length)));
    v.resize(std::size_t(f.length), ' ');
    putField(index, v);
}

// The value is an integer at the caller's scale, and formatScaled brings it to the field's length
// and decimals. A value that does not fit raises Overflow before the record is touched.
void Table::setScaled(int index, std::int64_t value, int scale) {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'N') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é numérico"_cp);
    std::string text;
    try {
        text = formatScaled(value, scale, f.length, f.decimals);
    } catch (const OverflowError&) {
        fail(TableError::Kind::Overflow,
             "Valor " + plainScaled(value, scale) + " não cabe no campo "_cp + f.name + " (" +
                 std::to_string(f.length) + "," + std::to_string(f.decimals) + ")");
    }
    putField(index, text);
}

void Table::setNumber(int index, std::string_view decimalText) {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'N') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é numérico"_cp);
    std::int64_t v;
    try {
        v = parseScaled(decimalText, f.decimals);
    } catch (const NumberFormatError&) {
        fail(TableError::Kind::BadValue,
             "Número inválido \""_cp + std::string(decimalText) + "\" para o campo " + f.name);
    } catch (const OverflowError&) {
        fail(TableError::Kind::Overflow,
             "Valor " + std::string(decimalText) + " não cabe no campo "_cp + f.name);
    }
    setScaled(index, v, f.decimals);
}

void Table::setMoney(int index, Money m) { setScaled(index, m.cents(), 2); }

// A blank date is stored as eight blanks; a valid one as the key made by dateToKey, the form
// getDateKey returns; anything else is refused.
void Table::setDate(int index, std::string_view date) {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'D') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é data"_cp);
    std::string key;
    if (isBlankDate(date)) key.assign(8, ' ');
    else if (isValidDate(date)) key = dateToKey(date);
    else fail(TableError::Kind::BadValue, "Data inválida \""_cp + std::string(date) + "\" para o campo " + f.name);
    putField(index, key);
}

void Table::setLogical(int index, bool v) {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'L') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é lógico"_cp);
    putField(index, v ? "T" : "F");
}

void Table::setMemo(int index, std::string_view text) {
    const FieldDef& f = fieldDef(index);
    if (f.type != 'M') fail(TableError::Kind::WrongType, "Campo " + f.name + " não é memo"_cp);
    // Checked here as well as in putField, because the memo file is written first: without this,
    // text would be stored for a record that may not be changed.
    checkWrite();
    if (!memo_) fail(TableError::Kind::Corrupt, "Tabela sem arquivo de memo");
    long long old = memoBlock(fieldBytes(index));
    if (old < 0) old = 0;  // a damaged pointer is replaced, its blocks left alone
    std::string body(text);
    // 0x1A ends a memo; a text holding it would be cut when read back.
    if (body.find('\x1a') != std::string::npos)
        fail(TableError::Kind::BadValue, "Texto com caractere 0x1A no campo " + f.name);
    // The text is written before the pointer, so the record does not point at a block that was not
    // written.
    std::uint32_t block = memo_->write(static_cast<std::uint32_t>(old), body);
    // The pointer is right-aligned in its ten bytes: block 37 becomes eight blanks and "37", and
    // block 0 stays all blanks. The largest 32-bit number has ten digits, so it fits.
    std::string ptr(10, ' ');
    if (block != 0) {
        std::string digits = std::to_string(block);
        ptr.replace(10 - digits.size(), digits.size(), digits);
    }
    putField(index, ptr);
}

// ---------------------------------------------------------------------------
// Records and positions

std::uint32_t Table::recCount() {
    // Under the file lock nobody else appends: the count is what this handle made it.
    if (mode_ != OpenMode::Exclusive && !closed_ && !fileLocked_) {
        unsigned char c[4];
        if (file_.readAt(4, c, 4) == 4) {
            std::uint32_t n = getU32(c);
            // The file only grows while it is shared: its size is asked
            // again only when the count reaches past what was there.
            if (std::uint64_t(headerLen_) + std::uint64_t(n) * recLen_ > knownSize_) knownSize_ = file_.size();
            // Counts only whole records that the file really holds. With a header of 97, records
            // of 19 and a size of 140, (140 - 97) / 19 = 2, so a header that says 3 still yields
            // 2.
            std::uint64_t fits = knownSize_ > headerLen_ ? (knownSize_ - headerLen_) / recLen_ : 0;
            count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, fits));
        }
    }
    return count_;
}

// Makes record n current, or returns false and leaves the current record as it was when n is 0 or
// past the end. It replaces both buffers, so index changes still waiting in them must be settled
// beforehand.
bool Table::loadRecord(std::uint32_t n) {
    writePending();
    // Another workstation may have appended since the count was read.
    if (n > count_ && n >= 1) recCount();
    if (n < 1 || n > count_) return false;
    // Reads into a spare buffer and swaps it in only on success: a failed read leaves buf_,
    // committed_ and recno_ agreeing with one another.
    std::string& b = scratch_;
    b.resize(recLen_);
    if (!readRecord(n, b.data())) fail(TableError::Kind::Corrupt, "Registro "_cp + std::to_string(n) + " incompleto");
    buf_.swap(b);
    committed_ = buf_;
    recno_ = n;
    eof_ = false;
    return true;
}

// Looks in the block, then in the batch, then in the file. The block comes first because it may
// hold changes of this handle that the file does not have yet. Returns false when the file gives
// fewer bytes than a record.
bool Table::readRecord(std::uint32_t n, char* out) {
    RecordBlock& b = block_;
    if (n >= b.first && n < b.first + b.count) {
        std::memcpy(out, b.bytes.data() + std::size_t(n - b.first) * recLen_, recLen_);
        return true;
    }
    if (fromBatch(n, out)) return true;
    // Held alone (exclusive use or the file lock), nobody else writes the
    // records: a second read in the same stretch of the file reads the
    // whole stretch, and the records in it are served from memory until
    // the file lock goes. Writes of this handle update it.
    const std::uint32_t per = std::max<std::uint32_t>(1, std::uint32_t(kRecordBlock / recLen_));
    // With 100 records to a stretch, record 250 lies in stretch (250 - 1) / 100 = 2, which begins
    // at record 201. The first read there fetches one record only; a second read in the same
    // stretch fetches all of it, so scattered access does not pay for blocks.
    const std::uint32_t stretch = (n - 1) / per;
    const bool near = heldAlone() && b.lastStretch == stretch;
    b.lastStretch = heldAlone() ? stretch : kNoStretch;
    if (!near) return file_.readAt(recordOffset(n), out, recLen_) == recLen_;
    const std::uint32_t first = stretch * per + 1;
    const std::uint32_t want = std::min(per, count_ - first + 1);
    // Held-back records must reach the file before their memory is reused for another stretch, or
    // their changes would be lost.
    writeOutBlock();
    b.count = 0;
    b.bytes.resize(std::size_t(want) * recLen_);
    const std::size_t got = file_.readAt(recordOffset(first), b.bytes.data(), b.bytes.size());
    b.first = first;
    b.count = std::uint32_t(got / recLen_);
    if (n >= b.first + b.count) return false;
    std::memcpy(out, b.bytes.data() + std::size_t(n - b.first) * recLen_, recLen_);
    return true;
}

// Loads many records with few reads into batch_, where `at` lists record number and byte offset in
// order of number. With `keep` new records join those already there; without it the batch starts
// afresh.
void Table::readBatch(std::vector<std::uint32_t> recnos, bool keep) {
    // Records this near one another are read together (the bytes between
    // cost less than another call, above all on a network share), up to a
    // stretch of this many bytes per read.
    constexpr std::uint64_t kNear = 8192;
    constexpr std::uint64_t kMostBytes = 262144;
    std::sort(recnos.begin(), recnos.end());
    recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
    if (!recnos.empty() && recnos.back() > count_) recCount();
    RecordBatch& b = batch_;
    // Offsets already in `at` stay valid when the batch grows, because new bytes are only added at
    // the end.
    if (keep) {
        // Only the records not read yet.
        recnos.erase(std::remove_if(recnos.begin(), recnos.end(),
                                    [&](std::uint32_t n) {
                                        return std::binary_search(
                                            b.at.begin(), b.at.end(), std::make_pair(n, std::size_t(0)),
                                            [](const auto& x, const auto& y) { return x.first < y.first; });
                                    }),
                     recnos.end());
        if (recnos.empty()) return;
    } else {
        b.at.clear();
        b.bytes.clear();
        b.pinned = false;
    }
    const std::size_t had = b.at.size();
    // Only the records asked for are kept: the bytes between them pass
    // through a stretch buffer of their own.
    std::string stretch;
    std::size_t i = 0;
    while (i < recnos.size()) {
        const std::uint32_t first = recnos[i];
        if (first < 1 || first > count_) {
            ++i;  // read alone, to be told as what it is
            continue;
        }
        // With 100-byte records, 10 and 50 are 39 records or 3900 bytes apart and share a read; 10
        // and 100 are 8900 bytes apart and get one each.
        std::size_t j = i + 1;
        while (j < recnos.size() && recnos[j] <= count_ &&
               recordOffset(recnos[j]) - recordOffset(recnos[j - 1] + 1) <= kNear &&
               recordOffset(recnos[j] + 1) - recordOffset(first) <= kMostBytes)
            ++j;
        const std::size_t len = std::size_t(recnos[j - 1] - first + 1) * recLen_;
        const std::size_t base = b.bytes.size();
        // The numbers are sorted and without duplicates, so the count equals the span exactly when
        // there is no gap between them.
        if (j - i == std::size_t(recnos[j - 1] - first + 1)) {
            // Side by side: read straight into the batch.
            b.bytes.resize(base + len);
            const std::size_t got = file_.readAt(recordOffset(first), b.bytes.data() + base, len);
            for (std::size_t k = i; k < j; ++k) {
                const std::size_t off = std::size_t(recnos[k] - first) * recLen_;
                if (off + recLen_ <= got) b.at.emplace_back(recnos[k], base + off);
            }
            b.bytes.resize(base + std::min(got / recLen_ * recLen_, len));
        } else {
            stretch.resize(len);
            const std::size_t got = file_.readAt(recordOffset(first), stretch.data(), len);
            for (std::size_t k = i; k < j; ++k) {
                const std::size_t off = std::size_t(recnos[k] - first) * recLen_;
                if (off + recLen_ > got) break;
                b.at.emplace_back(recnos[k], b.bytes.size());
                b.bytes.append(stretch, off, recLen_);
            }
        }
        i = j;
    }
    // The new entries were added in order behind the old ones, which are in order too; merging
    // restores the one sorted list that fromBatch and the search above need.
    if (had > 0) std::inplace_merge(b.at.begin(), b.at.begin() + std::ptrdiff_t(had), b.at.end());
    if (!keep) b.serial = os::writeSerial();
}

// Batch records serve only a walk by skip or a pass opened by prefetch, and only while this
// process has written to no file since they were read. Any other read goes past the batch.
bool Table::fromBatch(std::uint32_t n, char* out) const {
    const RecordBatch& b = batch_;
    if (b.at.empty() || !(b.pinned || walking_) || b.serial != os::writeSerial()) return false;
    auto it = std::lower_bound(b.at.begin(), b.at.end(), n,
                               [](const std::pair<std::uint32_t, std::size_t>& e, std::uint32_t v) { return e.first < v; });
    if (it == b.at.end() || it->first != n) return false;
    std::memcpy(out, b.bytes.data() + it->second, recLen_);
    return true;
}

void Table::prefetch(std::vector<std::uint32_t> recnos) {
    // Held alone, the records come in stretches already (readRecord).
    if (closed_ || heldAlone()) return;
    // Within one list's pass the pages read add up, while nothing is written.
    const bool keep = batch_.pinned && batch_.serial == os::writeSerial();
    readBatch(std::move(recnos), keep);
    batch_.pinned = true;
}

void Table::endPrefetch() noexcept {
    if (batch_.pinned) dropBatch();
}

// Writes out what is held back before forgetting the block, so it must run while the file lock is
// still held.
void Table::dropRecordBlock() {
    writeOutBlock();
    block_.count = 0;
    block_.lastStretch = kNoStretch;
}

// Stands on the blank record past the end: with 10 records, recno_ is 11 and eof_ is set. It does
// not write pending changes, so callers settle first.
void Table::toPhantom() {
    recCount();
    buf_.assign(recLen_, ' ');
    committed_ = buf_;
    recno_ = count_ + 1;
    eof_ = true;
    pos_.reset();
}

// Tests the record in buf_, so it means something only after a load. The filter runs last and sees
// this table standing on that record.
bool Table::visible() const {
    if (eof_) return false;
    if (gDeletedHidden && buf_[0] == '*') return false;
    if (filter_ && !filter_(*this)) return false;
    return true;
}

// An order computes its key from the table's current record, so for another buffer the contents
// are swapped into buf_ and back again, also when the key expression throws. `included` tells
// whether the record belongs in the order at all.
std::string Table::keyFor(Order& o, const std::string& buffer, bool* included) const {
    if (included) *included = true;
    if (&buffer == &buf_) return o.keyOf(*this, included);
    // The other buffer stands in as the current record for a moment.
    std::string& other = const_cast<std::string&>(buffer);
    buf_.swap(other);
    try {
        std::string k = o.keyOf(*this, included);
        buf_.swap(other);
        return k;
    } catch (...) {
        buf_.swap(other);
        throw;
    }
}

// Brings the orders up to date with the edits of the current record. It runs before the record is
// left, so that several field changes cost one index update, and before locks are released, so
// that the entries move while the record is still guarded.
void Table::settle() {
    writePending();
    if (!dirty_ && !appended_) return;
    for (auto& o : orders_) {
        // Only an order whose entry moves is opened for writing.
        bool incNew = true, incOld = false;
        // A key changed from "ANA" to "BIA" removes the first and inserts the second. The same key
        // with the same membership touches nothing; a record that enters or leaves a conditional
        // order gets only the insert or only the remove; an appended record has no old entry.
        std::string newKey = keyFor(*o, buf_, &incNew), oldKey;
        if (!appended_) {
            incOld = true;
            oldKey = keyFor(*o, committed_, &incOld);
            if (oldKey == newKey && incOld == incNew) continue;
        }
        if (!incOld && !incNew) continue;
        o->beginWrite();
        try {
            if (incOld) o->remove(oldKey, recno_);
            if (incNew) o->insert(newKey, recno_);
        } catch (...) {
            o->endWrite();
            throw;
        }
        o->endWrite();
    }
    committed_ = buf_;
    dirty_ = appended_ = false;
    // The current record may now sort elsewhere, so the next step must start from its new key, not
    // from the one it was reached by.
    if (Order* o = controllingOrder()) pos_ = Pos{recno_, o->keyOf(*this)};
}

// Uses the key the record was reached by when it is known, and computes it from the record
// otherwise. Without an order the key is empty.
Table::Pos Table::currentPos() const {
    if (pos_ && pos_->recno == recno_) return *pos_;
    Pos p{recno_, {}};
    if (Order* o = controllingOrder()) p.key = o->keyOf(*this);
    return p;
}

// Only as many characters as the limit has are compared, so a limit works as a prefix: with top
// and bottom both "10", the key "1099" is inside and "11" is not. Without an active order scopes
// have no effect.
bool Table::inScopeLow(const std::string& key) const {
    if (current_ == 0 || !scopeTop_) return true;
    return key.compare(0, scopeTop_->size(), *scopeTop_) >= 0;
}

bool Table::inScopeHigh(const std::string& key) const {
    if (current_ == 0 || !scopeBottom_) return true;
    return key.compare(0, scopeBottom_->size(), *scopeBottom_) <= 0;
}

// With a scope the search starts at its top, but the entry found may already lie past its bottom,
// in which case the scope is empty.
std::optional<Table::Pos> Table::firstPos() {
    Order* o = controllingOrder();
    if (!o) return recCount() > 0 ? std::optional<Pos>(Pos{1, {}}) : std::nullopt;
    auto e = scopeTop_ ? o->seek(*scopeTop_) : o->first();
    if (!e || !inScopeHigh(e->key)) return std::nullopt;
    return Pos{e->recno, e->key};
}

std::optional<Table::Pos> Table::lastPos() {
    Order* o = controllingOrder();
    if (!o) return recCount() > 0 ? std::optional<Pos>(Pos{count_, {}}) : std::nullopt;
    auto e = scopeBottom_ ? o->seekLast(*scopeBottom_) : o->last();
    if (!e || !inScopeLow(e->key)) return std::nullopt;
    return Pos{e->recno, e->key};
}

// At the known end of a table in record order the count is read again, so records appended by
// others are reached by the same walk.
std::optional<Table::Pos> Table::nextPos(const Pos& p) {
    Order* o = controllingOrder();
    if (!o) {
        if (p.recno >= count_) recCount();
        return p.recno < count_ ? std::optional<Pos>(Pos{p.recno + 1, {}}) : std::nullopt;
    }
    auto e = stepOrder(*o, p, true);
    if (!e || !inScopeHigh(e->key)) return std::nullopt;
    return Pos{e->recno, e->key};
}

std::optional<Table::Pos> Table::prevPos(const Pos& p) {
    Order* o = controllingOrder();
    if (!o) {
        // From the blank record past the end this gives the last record; a position beyond that is
        // first brought back to count_ + 1.
        std::uint32_t from = std::min(p.recno, count_ + 1);
        return from > 1 ? std::optional<Pos>(Pos{from - 1, {}}) : std::nullopt;
    }
    auto e = stepOrder(*o, p, false);
    if (!e || !inScopeLow(e->key)) return std::nullopt;
    return Pos{e->recno, e->key};
}

// Gives the entry after or before p, from the entries read ahead when they still hold. They are
// used only if p is exactly the entry handed out last, the direction is the same, and nothing was
// written since the snapshot or the order reports itself unchanged.
std::optional<OrderEntry> Table::stepOrder(Order& o, const Pos& p, bool forward) {
    constexpr std::size_t kMostAhead = 256;
    ReadAhead& a = ahead_;
    if (a.order == &o && a.forward == forward && a.next > 0 && a.next < a.entries.size() &&
        a.entries[a.next - 1].recno == p.recno && a.entries[a.next - 1].key == p.key &&
        ((a.snapshot && a.serial == os::writeSerial()) || o.unchangedSince(a.token)))
        return a.entries[a.next++];
    // A scan that goes on reads further ahead each time; a new one starts small.
    bool goesOn = a.order == &o && a.forward == forward && a.next == a.entries.size() && a.next > 0 &&
                  a.entries.back().recno == p.recno && a.entries.back().key == p.key;
    // A steady walk reads 4, 8, 16 and so on up to 256 entries; a jump or a change of direction
    // falls back to 4, so a short walk does not fetch much for nothing.
    std::size_t want = goesOn ? std::min(kMostAhead, a.want * 2) : 4;
    // Marks the old entries unusable before the refill; if the read below throws, the next step
    // does not take a half-filled list for a good one.
    a.order = nullptr;
    dropBatch();
    // Shared, the entries and their records are read in one read bracket
    // of the order (one look at its change mark, records near one another
    // in one read): a commit of another workstation, applied under the
    // order's lock, is seen whole or not at all.
    const bool snapshot = !heldAlone();
    std::optional<OrderEntry> single;
    bool ahead = false;
    if (snapshot) o.beginRead();
    try {
        ahead = o.readAhead(OrderEntry{p.key, p.recno}, forward, want, a.entries, a.token);
        // An order that does not offer reading ahead is stepped one entry at a time, and nothing
        // is kept for the next call.
        if (!ahead) {
            a.entries.clear();
            single = forward ? o.next(OrderEntry{p.key, p.recno}) : o.prev(OrderEntry{p.key, p.recno});
        } else if (snapshot && !a.entries.empty()) {
            std::vector<std::uint32_t> recnos;
            recnos.reserve(a.entries.size());
            for (const OrderEntry& e : a.entries) recnos.push_back(e.recno);
            readBatch(std::move(recnos), false);
        }
    } catch (...) {
        dropBatch();
        if (snapshot) o.endRead();
        throw;
    }
    if (snapshot) o.endRead();
    if (!ahead) return single;
    if (a.entries.empty()) return std::nullopt;
    a.snapshot = snapshot;
    a.serial = batch_.serial;
    a.order = &o;
    a.forward = forward;
    a.want = want;
    // Entry 0 is returned now, so the next call continues at entry 1.
    a.next = 1;
    return a.entries[0];
}

// Compares the key of the record just loaded with the entry that led to it. They differ when the
// record changed after the entry was read; seek then moves on, so it does not report a match the
// record no longer has.
bool Table::standsAtItsKey(const Pos& p) const {
    Order* o = controllingOrder();
    if (!o) return true;
    bool included = true;
    std::string k = o->keyOf(*this, &included);
    return included && k == p.key;
}

// Walks from p to the first visible record and sets pos_ to it. On false the walk may have loaded
// hidden records on the way, so the caller must then call toPhantom or land somewhere else.
bool Table::land(std::optional<Pos> p, bool forward, bool keyed) {
    while (p) {
        const bool loaded = loadRecord(p->recno);
        // An entry past the last record even after the count was read again is an error of the
        // index, and is raised under the index file's name.
        if (!loaded && p->recno >= 1 && controllingOrder()) pastTheEnd(*controllingOrder(), p->recno);
        if (loaded && visible() && (!keyed || standsAtItsKey(*p))) {
            pos_ = *p;
            return true;
        }
        p = forward ? nextPos(*p) : prevPos(*p);
    }
    return false;
}

void Table::beginRead() {
    if (Order* o = controllingOrder()) o->beginRead();
}
void Table::endRead() {
    if (Order* o = controllingOrder()) o->endRead();
}

// Brackets a whole step between beginRead and endRead of the controlling order, and closes the
// bracket on each way out. The step must not change the active order, since endRead looks it up
// again.
void Table::readStep(const std::function<void()>& step, bool bracket) {
    if (!bracket) {
        step();
        return;
    }
    beginRead();
    try {
        step();
    } catch (const expr::ExprError& e) {
        // A filter written in the expression language that this table's
        // records cannot answer.
        endRead();
        fail(TableError::Kind::BadKey, "Filtro inválido ("_cp + e.what() + ")");
    } catch (...) {
        endRead();
        throw;
    }
    endRead();
}

void Table::goTop() { goEnd(true); }
void Table::goBottom() { goEnd(false); }

void Table::goEnd(bool top) {
    settle();
    found_ = false;
    readStep([&] {
        recCount();
        bof_ = false;
        if (!land(top ? firstPos() : lastPos(), top)) {
            // With no visible record both ends are true at once: the blank record for EOF, and BOF
            // set after toPhantom.
            toPhantom();
            bof_ = true;
        }
    });
}

void Table::skip(long n) {
    settle();
    found_ = false;
    // A walk lands on the records read with the entries ahead.
    struct Walking {
        bool& w;
        explicit Walking(bool& f, bool on) : w(f) { w = on; }
        ~Walking() { w = false; }
    } walking(walking_, n != 0);
    readStep([&] {
        if (n == 0) {
            if (!eof_ && !loadRecord(recno_)) toPhantom();
        } else if (n > 0) {
            bof_ = false;
            // At the end of the file a forward skip does not move; it only clears BOF.
            if (!eof_) {
                Pos cur = currentPos();
                for (long i = 0; i < n; ++i) {
                    if (!landForward(nextPos(cur))) {
                        toPhantom();
                        break;
                    }
                    cur = *pos_;
                }
            }
        } else {
            long steps = -n;
            bool done = false;
            // From the end, landing on the last visible record is the first of the steps: with 10
            // visible records, -1 stands on the tenth and -3 on the eighth.
            if (eof_) {
                if (!landBackward(lastPos())) {
                    toPhantom();
                    bof_ = true;
                    done = true;
                } else {
                    bof_ = false;
                    --steps;
                }
            }
            if (!done) {
                Pos cur = currentPos();
                for (long i = 0; i < steps; ++i) {
                    if (!landBackward(prevPos(cur))) {
                        // Before the first visible record: stand on it, with BOF.
                        if (!landForward(firstPos())) toPhantom();
                        bof_ = true;
                        break;
                    }
                    bof_ = false;
                    cur = *pos_;
                }
            }
        }
    }, /*bracket=*/false);
}

// Goes straight to a record number without regard to filter, scope or deletion mark; a number
// outside the table ends on the blank record.
void Table::goTo(std::uint32_t n) {
    settle();
    found_ = false;
    bof_ = false;
    // The count is read again only for a record past the one known
    // (loadRecord): a shared table only grows.
    if (!loadRecord(n)) {
        toPhantom();
        return;
    }
    pos_ = currentPos();
}

namespace {
// The index file of an order (its name when it has no file).
std::string orderFile(const Order& o) {
    if (auto* n = dynamic_cast<const NtxOrder*>(&o)) return n->path();
    return o.name();
}
}  // namespace

void Table::pastTheEnd(const Order& o, std::uint32_t recno) const {
    const std::string file = orderFile(o);
    throw TableError(TableError::Kind::DamagedIndex, file,
                     "Índice danificado (aponta o registro "_cp + std::to_string(recno) + " além do fim da tabela, "_cp +
                         std::to_string(count_) + " registros): "_cp + file);
}

// For landings that come from an index: a number the table lacks means a damaged index here, where
// a plain goTo would only report end of file.
void Table::goToEntry(const Order& o, std::uint32_t recno) {
    goTo(recno);
    if (eof_ && recno >= 1) pastTheEnd(o, recno);
}

void Table::refresh() {
    settle();
    // Drops the batch first so that the record is read again and not served from an older copy.
    dropBatch();
    recCount();
    if (eof_) {
        toPhantom();
        return;
    }
    if (!loadRecord(recno_)) {
        toPhantom();
        return;
    }
    // Another workstation may have changed the key: stand where it now sorts.
    pos_.reset();
    pos_ = currentPos();
}

void Table::setFilter(std::function<bool(const Table&)> filter) { filter_ = std::move(filter); }

// ---------------------------------------------------------------------------
// Appending, deleting, locks

void Table::writeHeaderCount() {
    // Date and count lie side by side at bytes 1 to 7 of the header and go out in one write. The
    // year is stored less 1900, so 2024 is 124.
    unsigned char h[7];
    HeaderDate d = today();
    h[0] = static_cast<unsigned char>(std::clamp(d.year - 1900, 0, 255));
    h[1] = static_cast<unsigned char>(d.month);
    h[2] = static_cast<unsigned char>(d.day);
    putU32(h + 3, count_);
    file_.writeAt(1, h, sizeof h);
    unsynced_ = true;
}

// Adds a blank record, locks it for this handle and makes it current. Returns false when the
// append byte or the new record's byte stays held by someone else; failures of the file itself are
// raised. The steps run in the order append lock, fresh count, record lock, record, header count.
bool Table::appendBlank() {
    if (closed_) fail(TableError::Kind::Usage, "Tabela fechada");
    std::string why;
    if (!writable(&why)) fail(TableError::Kind::ReadOnly, why);
    enlist();
    settle();
    bool shared = mode_ == OpenMode::Shared;
    if (shared) {
        // The header byte is held by a peer only while it appends: wait briefly.
        bool got = false;
        int tries = 0;
        for (; tries < 200 && !got; ++tries) {
            got = file_.tryLock(kLockBase, 1, true);
            if (!got) os::pause(1);
        }
        if (!got) return false;
        // More than one try means a peer held the byte meanwhile and may have died holding it, so
        // its unfinished commit is looked for before anything is read. The wait is 200 pauses of 1
        // ms at the longest.
        if (tries > 1) {
            try {
                afterLock();
            } catch (...) {
                file_.unlock(kLockBase, 1);
                throw;
            }
        }
    }
    try {
        // The number of the new record is fixed only under the append lock; a count read earlier
        // could give the same number to two workstations.
        recCount();
        std::uint32_t n = count_ + 1;
        if (shared && !fileLocked_) {
            if (!file_.tryLock(kLockBase + n, 1, true)) {
                file_.unlock(kLockBase, 1);
                return false;
            }
            // The plain record lock moves to the new record; a record that lockAlso also holds
            // keeps its byte.
            if (lockedRec_ && *lockedRec_ != n && !alsoHeld(*lockedRec_)) file_.unlock(kLockBase + *lockedRec_, 1);
            lockedRec_ = n;
        } else if (!fileLocked_) {
            lockedRec_ = n;
        }
        // The record and a new end-of-file mark go out in one write, over the old mark. The count
        // follows afterwards, so a reader never sees a count that includes a record not yet
        // written.
        std::string rec(recLen_, ' ');
        rec.push_back('\x1a');
        try {
            file_.writeAt(recordOffset(n), rec.data(), rec.size());
        } catch (...) {
            // A full disk may have taken part of the record: cut it off and
            // put the end byte back, so the file stays as the header says.
            try {
                file_.truncate(recordOffset(n));
                file_.writeAt(recordOffset(n), "\x1a", 1);
            } catch (...) {
            }
            throw;
        }
        count_ = n;
        writeHeaderCount();
        // Given up only once the new count is in the header, so that the next appender starts from
        // it; holdAppend keeps it until unlock.
        if (shared && !appendHeld_) file_.unlock(kLockBase, 1);
    } catch (...) {
        if (shared) {
            try {
                if (!appendHeld_) file_.unlock(kLockBase, 1);
                if (lockedRec_ && *lockedRec_ > count_ && !fileLocked_) {
                    file_.unlock(kLockBase + *lockedRec_, 1);
                    lockedRec_.reset();
                }
            } catch (...) {
            }
        }
        throw;
    }
    buf_.assign(recLen_, ' ');
    committed_ = buf_;
    recno_ = count_;
    eof_ = bof_ = found_ = false;
    // Tells settle that the record has no entry yet: it inserts the keys of whatever the fields
    // hold by then and removes nothing.
    appended_ = true;
    pos_.reset();
    return true;
}

// The mark goes into both buffers and dirty_ is left alone: deleting moves no index entry, and
// hiding the record is left to visible(). In exclusive use a record still pending is written later
// from buf_, with the mark in it.
void Table::deleteRecord() {
    checkWrite();
    buf_[0] = '*';
    committed_[0] = '*';
    unsynced_ = true;
    if (holdBack()) return;
    file_.writeAt(recordOffset(recno_), "*", 1);
    keepInBlock();
}

void Table::recall() {
    checkWrite();
    buf_[0] = ' ';
    committed_[0] = ' ';
    unsynced_ = true;
    if (holdBack()) return;
    file_.writeAt(recordOffset(recno_), " ", 1);
    keepInBlock();
}

bool Table::lockRecord() { return lockRecord(recno_); }

bool Table::lockRecord(std::uint32_t n) {
    if (closed_) fail(TableError::Kind::Usage, "Tabela fechada");
    if (mode_ == OpenMode::ReadOnly) fail(TableError::Kind::ReadOnly, "Tabela aberta somente para leitura");
    if (n == 0) return false;
    settle();
    if (fileLocked_) return true;
    if (lockedRec_ == n) return true;
    if (mode_ == OpenMode::Shared) {
        // The new lock is taken before the old one is released, so a refusal leaves the handle
        // holding what it held.
        if (!alsoHeld(n) && !file_.tryLock(kLockBase + n, 1, true)) return false;
        releaseRecordLock();
        lockedRec_ = n;
        afterLock();
    }
    lockedRec_ = n;
    if (n == recno_) rereadLocked();
    return true;
}

// A record shown before it was locked may have been changed by another
// workstation meanwhile: edit what is in the file, not the old copy.
void Table::rereadLocked() {
    dropBatch();
    if (mode_ != OpenMode::Shared || eof_) return;
    recCount();
    if (!loadRecord(recno_)) {
        toPhantom();
        return;
    }
    pos_.reset();
    pos_ = currentPos();
}

void Table::releaseRecordLock() {
    // Under the file lock the byte is part of the locked range, and a record from lockAlso must
    // stay held; in both cases only the note of the single lock is cleared.
    if (lockedRec_ && mode_ == OpenMode::Shared && !fileLocked_ && !alsoHeld(*lockedRec_))
        file_.unlock(kLockBase + *lockedRec_, 1);
    lockedRec_.reset();
}

// Locks the bytes of all records at once; the append byte at kLockBase lies outside the range.
// Appends by others still fail, because the new record's own byte is inside it. From here on
// count_ is trusted without reading the header, and readRecord may use blocks.
bool Table::lockFile() {
    if (closed_) fail(TableError::Kind::Usage, "Tabela fechada");
    if (mode_ == OpenMode::ReadOnly) fail(TableError::Kind::ReadOnly, "Tabela aberta somente para leitura");
    settle();
    if (fileLocked_) return true;
    if (mode_ == OpenMode::Shared) {
        if (!file_.tryLock(kLockBase + 1, kFileLockLength, true)) return false;
        fileLocked_ = true;
        try {
            afterLock();
        } catch (...) {
            fileLocked_ = false;
            file_.unlock(kLockBase + 1, kFileLockLength);
            throw;
        }
        // Cleared for a moment because recCount answers from memory while the flag is set, and the
        // count must come from the file once more now that others can no longer change it.
        fileLocked_ = false;
        recCount();
        dropRecordBlock();
    }
    lockedRec_.reset();  // covered by the file lock
    fileLocked_ = true;
    for (auto& o : orders_) o->setSoleWriter(mode_ == OpenMode::Shared);
    rereadLocked();
    return true;
}

// Holds further records beside the single one of lockRecord. They are not released by locking
// another record, only by unlock or close.
bool Table::lockAlso(std::uint32_t n) {
    if (closed_) fail(TableError::Kind::Usage, "Tabela fechada");
    if (mode_ == OpenMode::ReadOnly) fail(TableError::Kind::ReadOnly, "Tabela aberta somente para leitura");
    if (n == 0) return false;
    if (fileLocked_ || alsoHeld(n)) return true;
    if (mode_ == OpenMode::Shared && lockedRec_ != n && !file_.tryLock(kLockBase + n, 1, true)) return false;
    alsoLocked_.push_back(n);
    if (mode_ == OpenMode::Shared) afterLock();
    if (n == recno_) rereadLocked();
    return true;
}

// Keeps the append byte over several appendBlank calls, so that no other workstation can add
// records between them.
bool Table::holdAppend() {
    if (closed_) fail(TableError::Kind::Usage, "Tabela fechada");
    if (mode_ == OpenMode::ReadOnly) fail(TableError::Kind::ReadOnly, "Tabela aberta somente para leitura");
    if (appendHeld_ || mode_ != OpenMode::Shared) return true;
    if (!file_.tryLock(kLockBase, 1, true)) return false;
    appendHeld_ = true;
    afterLock();
    return true;
}

void Table::afterLock() {
    // What was read before the lock may be older than what it now guards:
    // records are read again, and entries read ahead checked again.
    dropBatch();
    ahead_.snapshot = false;
    // A lock may have become free because its holder died while applying a commit; the files are
    // put back before anything is read under the lock.
    os::checkJournals(folderPrefix(path_).empty() ? std::string(".") : folderPrefix(path_));
}

// Joins each outermost transaction once: the serial stays the same for nested ones, so further
// writes find the table already enlisted.
void Table::enlist() {
    if (!os::inTransaction()) return;
    const std::uint64_t serial = os::transactionSerial();
    if (txnSerial_ == serial) return;
    txnSerial_ = serial;
    os::joinTransaction(this);
}

// Only moves what is held in memory into the transaction's writes; syncing is left to the commit
// itself.
void Table::txnPrepare() {
    if (closed_) return;
    settle();
    writeOutBlock();
    for (auto& o : orders_) o->flush();
}

void Table::txnEnded(bool committed) noexcept {
    txnSerial_ = 0;
    if (committed) {
        unsynced_ = false;
        if (memo_) memo_->markSynced();
        for (auto& o : orders_) o->transactionEnded(true);
        return;
    }
    // Rolled back: nothing this handle wrote since the start is in the
    // files; read them again.
    dirty_ = appended_ = pendingWrite_ = false;
    unsynced_ = false;
    if (memo_) memo_->markSynced();
    block_.dirtyLo = block_.dirtyHi = 0;
    block_.count = 0;
    block_.lastStretch = kNoStretch;
    dropReadAhead();
    for (auto& o : orders_) o->transactionEnded(false);
    try {
        // The count is taken from the header directly, since recCount answers from memory in
        // exclusive use or under the file lock, and that number may include records that were
        // rolled back.
        unsigned char c[4];
        knownSize_ = file_.size();
        if (file_.readAt(4, c, 4) == 4) {
            const std::uint64_t fits = knownSize_ > headerLen_ ? (knownSize_ - headerLen_) / recLen_ : 0;
            count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(getU32(c), fits));
        }
        if (!eof_ && loadRecord(recno_)) {
            pos_.reset();
            pos_ = currentPos();
        } else {
            toPhantom();
        }
    } catch (...) {
        // Nothing may be thrown from here, so when the files cannot be read the table stands on
        // the blank record without touching them again.
        buf_.assign(recLen_, ' ');
        committed_ = buf_;
        recno_ = count_ + 1;
        eof_ = true;
        pos_.reset();
    }
}

bool Table::alsoHeld(std::uint32_t n) const {
    return std::find(alsoLocked_.begin(), alsoLocked_.end(), n) != alsoLocked_.end();
}

bool Table::isRecordLocked(std::uint32_t n) const { return fileLocked_ || lockedRec_ == n || alsoHeld(n); }

// Index entries and held-back records are written while the locks still guard them; the block is
// then emptied, because others may change its records from now on.
void Table::unlock() {
    if (closed_) return;
    settle();
    if (mode_ == OpenMode::Shared) {
        if (fileLocked_) {
            for (auto& o : orders_) o->setSoleWriter(false);
            dropRecordBlock();
        }
        if (fileLocked_) file_.unlock(kLockBase + 1, kFileLockLength);
        else if (lockedRec_) file_.unlock(kLockBase + *lockedRec_, 1);
        for (std::uint32_t n : alsoLocked_) file_.unlock(kLockBase + n, 1);
        if (appendHeld_) file_.unlock(kLockBase, 1);
    }
    fileLocked_ = false;
    lockedRec_.reset();
    alsoLocked_.clear();
    appendHeld_ = false;
}

// Everything in memory reaches the files before they are synced. This flushes the table but
// releases no lock and does not end a transaction.
void Table::commit() {
    if (closed_) return;
    settle();
    writeOutBlock();
    for (auto& o : orders_) o->flush();
    if (unsynced_) {
        file_.sync();
        unsynced_ = false;
    }
    if (memo_) memo_->sync();
}

// ---------------------------------------------------------------------------
// Orders

void Table::addOrder(std::unique_ptr<Order> order) {
    if (!order) fail(TableError::Kind::Usage, "Ordem vazia");
    if (orders_.size() >= std::size_t(kMaxOrders))
        fail(TableError::Kind::Usage, "Mais de " + std::to_string(kMaxOrders) + " ordens na tabela");
    settle();
    // lockFile told only the orders present at that time; one added later under the file lock has
    // to learn it here.
    order->setSoleWriter(fileLocked_ && mode_ == OpenMode::Shared);
    orders_.push_back(std::move(order));
}

void Table::clearOrders() {
    settle();
    // The entries read ahead remember their order by its address, so they must go before the order
    // does.
    dropReadAhead();
    for (auto& o : orders_) o->flush();
    orders_.clear();
    current_ = 0;
    scopeTop_.reset();
    scopeBottom_.reset();
    if (!eof_) pos_ = Pos{recno_, {}};
}

bool Table::removeOrder(std::string_view name) {
    const std::string want = asciiUpper(alltrim(name));
    for (int i = 1; i <= orderCount(); ++i) {
        if (asciiUpper(alltrim(orders_[std::size_t(i - 1)]->name())) != want) continue;
        settle();
        dropReadAhead();
        orders_[std::size_t(i - 1)]->flush();
        // Removing the active order returns to record order and clears its scopes; removing one
        // before it shifts the number: with order 3 active, taking away order 1 makes it order 2.
        if (current_ == i) {
            current_ = 0;
            scopeTop_.reset();
            scopeBottom_.reset();
        } else if (current_ > i) {
            --current_;
        }
        orders_.erase(orders_.begin() + (i - 1));
        pos_.reset();
        if (!eof_) pos_ = currentPos();
        return true;
    }
    return false;
}

Order* Table::orderAt(int n) const {
    if (n < 1 || n > orderCount()) return nullptr;
    return orders_[std::size_t(n - 1)].get();
}

void Table::setOrder(int n) {
    if (n < 0 || n > orderCount())
        fail(TableError::Kind::Usage, "Ordem " + std::to_string(n) + " inexistente");
    settle();
    // Scopes are keys of one order and mean nothing in another; choosing the same order again
    // keeps them. Order 0 is plain record order.
    if (n != current_) {
        current_ = n;
        scopeTop_.reset();
        scopeBottom_.reset();
    }
    pos_.reset();
    if (!eof_) pos_ = currentPos();
}

bool Table::setOrder(std::string_view name) {
    std::string want = asciiUpper(alltrim(name));
    // A blank name selects record order. An unknown name returns false and changes nothing, where
    // an unknown number raises an error.
    if (want.empty()) {
        setOrder(0);
        return true;
    }
    for (int i = 1; i <= orderCount(); ++i)
        if (asciiUpper(alltrim(orders_[std::size_t(i - 1)]->name())) == want) {
            setOrder(i);
            return true;
        }
    return false;
}

std::string Table::currentKey() const {
    Order* o = controllingOrder();
    return o ? o->keyOf(*this) : std::string();
}

// Does not move the table: the limits take effect at the next move or seek. An empty optional
// leaves that side open.
void Table::setScope(std::optional<std::string> top, std::optional<std::string> bottom) {
    scopeTop_ = std::move(top);
    scopeBottom_ = std::move(bottom);
}

// Looks a key up in the active order, as its first or its last match. When none is found, a soft
// seek stands on the next visible entry after the key and a hard one on the blank record. With
// keys 10, 20 and 30, seeking 25 soft stands on 30 with found_ false.
bool Table::seek(const std::string& keyIn, std::optional<bool> softIn, bool last) {
    Order* o = controllingOrder();
    if (!o) fail(TableError::Kind::Usage, "Busca sem índice ativo"_cp);
    bool soft = softIn.value_or(gSoftSeek);
    settle();
    // The count is read again only when an entry points past the records
    // known (loadRecord), or at a landing past the end (toPhantom).
    readStep([&] {
        bof_ = false;
        found_ = false;
        std::string key = keyIn.substr(0, std::size_t(std::max(0, o->keySize())));
        // A shorter key matches as a prefix: "SIL" finds "SILVA". This is asked after land,
        // because skipping hidden records may have walked past the last match.
        auto matches = [&] { return pos_ && pos_->key.compare(0, key.size(), key) == 0; };
        if (!last) {
            std::optional<Pos> p;
            if (auto e = o->seek(key)) p = Pos{e->recno, e->key};
            if (p && !inScopeHigh(p->key)) p.reset();
            // A key below the scope starts at the first entry inside it; a key above the scope has
            // no place at all.
            if (p && !inScopeLow(p->key)) p = firstPos();
            bool landed = land(p, true, true);
            if (landed && matches()) found_ = true;
            else if (!(landed && soft)) toPhantom();
        } else {
            std::optional<Pos> p;
            if (auto e = o->seekLast(key)) p = Pos{e->recno, e->key};
            if (p && !inScopeLow(p->key)) p.reset();
            if (p && !inScopeHigh(p->key)) p = lastPos();
            bool landed = land(p, false, true);
            if (landed && matches()) found_ = true;
            else if (soft) {
                // The landing lies before the key here, so the soft position is the next visible
                // entry; when nothing was landed on, it is the first one in scope.
                if (!land(landed ? nextPos(*pos_) : firstPos(), true, true)) toPhantom();
            } else {
                toPhantom();
            }
        }
    });
    return found_;
}

// Empties each order and fills it again from the records. The records are loaded through the
// current buffers, so the caller must have settled before and must choose a position afterwards,
// as zap and pack do.
void Table::rebuildOrders() {
    if (orders_.empty()) return;
    for (auto& o : orders_) {
        o->beginWrite();
        try {
            // The entries are gathered before any is removed, so that the walk does not run over
            // an index that changes beneath it.
            std::vector<OrderEntry> all;
            for (auto e = o->first(); e; e = o->next(*e)) all.push_back(*e);
            for (const auto& e : all) o->remove(e.key, e.recno);
            for (std::uint32_t n = 1; n <= count_; ++n) {
                loadRecord(n);
                bool inc = true;
                std::string k = o->keyOf(*this, &inc);
                if (inc) o->insert(k, n);
            }
        } catch (...) {
            o->endWrite();
            throw;
        }
        o->endWrite();
        o->flush();
    }
}

// ---------------------------------------------------------------------------
// Whole-file operations

void Table::zap() {
    if (mode_ != OpenMode::Exclusive) fail(TableError::Kind::Usage, "Limpar a tabela exige uso exclusivo");
    std::string why;
    if (!writable(&why)) fail(TableError::Kind::ReadOnly, why);
    settle();
    // The header says "no records" on disk before the records go, so a
    // stop half way never leaves it counting records the file lacks.
    count_ = 0;
    writeHeaderCount();
    file_.sync();
    // Forgets the records kept in memory, which would otherwise still be served after the file is
    // cut.
    dropRecordBlock();
    file_.truncate(headerLen_);
    file_.writeAt(headerLen_, "\x1a", 1);
    if (memo_) memo_->clear();
    rebuildOrders();
    commit();
    toPhantom();
    bof_ = true;
}

// Copies the records not marked deleted into a work file and renames it over the table, so until
// then a failure leaves the old table in place. Records get new numbers, hence the rebuild of the
// orders. The memo file is not touched, so blocks of dropped records stay in it.
void Table::pack() {
    if (mode_ != OpenMode::Exclusive) fail(TableError::Kind::Usage, "Compactar a tabela exige uso exclusivo");
    std::string why;
    if (!writable(&why)) fail(TableError::Kind::ReadOnly, why);
    settle();
    // A work file of its own name beside the table, renamed over it at the end.
    os::File tmp = os::File::createTemp(folderPrefix(path_).empty() ? std::string(".") : folderPrefix(path_), "." + nameOf(path_) + ".");
    const std::string tmpPath = tmp.path();
    try {
        // Locked before the rename, so the file is already held exclusively when it appears under
        // the table's name and nobody can open it in between.
        if (!tmp.tryLock(kExclusiveByte, 1, true))
            fail(TableError::Kind::InUse, "Arquivo temporário em uso: "_cp + tmpPath);
        std::string hdr(headerLen_, '\0');
        if (file_.readAt(0, hdr.data(), hdr.size()) != hdr.size())
            fail(TableError::Kind::Corrupt, "Tabela danificada (cabeçalho incompleto)"_cp);
        std::uint64_t out = headerLen_;
        std::uint32_t kept = 0;
        std::string chunk;
        std::string rec(recLen_, ' ');
        for (std::uint32_t n = 1; n <= count_; ++n) {
            if (file_.readAt(recordOffset(n), rec.data(), rec.size()) != rec.size())
                fail(TableError::Kind::Corrupt, "Registro "_cp + std::to_string(n) + " incompleto");
            if (rec[0] == '*') continue;
            chunk += rec;
            ++kept;
            // Records gather in memory and go out about 1 MiB at a time instead of one write each.
            if (chunk.size() >= 1 << 20) {
                tmp.writeAt(out, chunk.data(), chunk.size());
                out += chunk.size();
                chunk.clear();
            }
        }
        chunk.push_back('\x1a');
        tmp.writeAt(out, chunk.data(), chunk.size());
        auto* u = reinterpret_cast<unsigned char*>(hdr.data());
        HeaderDate d = today();
        u[1] = static_cast<unsigned char>(std::clamp(d.year - 1900, 0, 255));
        u[2] = static_cast<unsigned char>(d.month);
        u[3] = static_cast<unsigned char>(d.day);
        putU32(u + 4, kept);
        tmp.writeAt(0, hdr.data(), hdr.size());
        // Flushed before the rename, so the table's name never stands for contents that have not
        // reached the disk.
        tmp.sync();
        os::replaceFile(tmpPath, path_);
        count_ = kept;
    } catch (...) {
        tmp = os::File();
        try {
            os::removeFile(tmpPath);
        } catch (...) {
        }
        throw;
    }
    // The new file is in place and already held exclusively through `tmp`.
    file_ = std::move(tmp);
    // Blocks read from the old file no longer match: the same record number may now be another
    // record.
    dropRecordBlock();
    unsynced_ = false;
    lockedRec_.reset();
    rebuildOrders();
    goTop();
}

namespace {

// Copies one field between tables of possibly different structure.
void copyField(const Table& src, int si, Table& dst, int di) {
    const FieldDef& a = src.field(si);
    const FieldDef& b = dst.field(di);
    // Equal types and lengths copy the bytes as they are. Memos cannot, since the pointer belongs
    // to the other table's memo file, and numbers may differ in decimals, so both are converted
    // below.
    if (a.type == b.type && a.type != 'M' && a.type != 'N' && a.length == b.length) {
        dst.setRaw(di, src.raw(si));
        return;
    }
    switch (b.type) {
        case 'C': {
            std::string t = a.type == 'N' ? alltrim(src.raw(si)) : src.getText(si);
            dst.setText(di, t);
            return;
        }
        case 'M': {
            std::string t = src.getText(si);
            // Trailing blanks of a fixed-length field are padding, not text. For an all-blank
            // field find_last_not_of gives npos, npos + 1 is 0, and the memo is empty.
            if (a.type != 'M') t = t.substr(0, t.find_last_not_of(' ') + 1);
            dst.setMemo(di, t);
            return;
        }
        case 'N':
            // Text that is no number leaves the field as it stands, blank in a record just
            // appended; a number too large for the field still raises an error.
            if (a.type == 'N') dst.setScaled(di, src.getScaled(si, a.decimals), a.decimals);
            else if (a.type == 'C') {
                try {
                    dst.setScaled(di, parseScaled(src.raw(si), b.decimals), b.decimals);
                } catch (const NumberFormatError&) {
                }
            }
            return;
        case 'D':
            if (a.type == 'C' && isValidDate(alltrim(src.raw(si)))) dst.setDate(di, alltrim(src.raw(si)));
            return;
        case 'L':
            if (a.type == 'C') {
                // Text coming from elsewhere may also say S for true, which getLogical does not
                // accept in a logical field.
                char c = src.raw(si)[0];
                dst.setLogical(di, c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'S' || c == 's');
            }
            return;
        default:
            return;
    }
}

}  // namespace

// Copies the records a walk shows, in the active order and within filter and scope, into a new
// table with all fields or the named ones. The table of that name, if any, is replaced.
void Table::copyTo(const std::string& path, const std::vector<std::string>& names) {
    settle();
    FieldList defs;
    if (names.empty()) defs = fields_;
    else
        for (const auto& n : names) defs.push_back(fieldDef(need(n)));
    std::string made = Table::create(path, defs);
    auto dst = Table::open(made, OpenMode::Exclusive);
    std::vector<std::pair<int, int>> map;
    for (int i = 0; i < dst->fieldCount(); ++i) map.emplace_back(need(dst->field(i).name), i);

    bool wasEof = eof_, wasBof = bof_;
    std::uint32_t was = recno_;
    goTop();
    while (!eof_) {
        // Needed besides visible(), which lets deleted records through when they are not being
        // hidden.
        if (!deleted()) {
            dst->appendBlank();
            for (auto [si, di] : map) copyField(*this, si, *dst, di);
        }
        skip(1);
    }
    // Closed here and not by the destructor, so that an error while writing the last records is
    // raised.
    dst->close();
    goTo(was);
    // If another workstation appended meanwhile, goTo may have found a real record where the blank
    // one stood; this restores the end of file.
    if (wasEof) toPhantom();
    bof_ = wasBof;
}

void Table::appendFrom(const std::string& path) {
    auto src = Table::open(path, OpenMode::ReadOnly);
    appendFrom(*src);
    src->close();
}

// Appends the records of `src` by number, without regard to its order, filter or scope, matching
// fields by name. `keep` chooses records, and `each` runs on the new record after its fields are
// copied and before its deletion mark is set.
void Table::appendFrom(Table& src, const std::function<void(const Table& src, Table& dst)>& each,
                       const std::function<bool(const Table& src)>& keep) {
    settle();
    std::vector<std::pair<int, int>> map;
    for (int i = 0; i < fieldCount(); ++i) {
        int si = src.fieldIndex(fields_[std::size_t(i)].name);
        if (si >= 0) map.emplace_back(si, i);
    }
    // The count is fixed at the start, so records added to the source during the copy are not
    // taken.
    std::uint32_t n = src.recCount();
    for (std::uint32_t r = 1; r <= n; ++r) {
        src.goTo(r);
        if (src.eof()) break;
        if (keep && !keep(src)) continue;
        // A refusal stops the copy with an error; the records appended so far remain in the table.
        if (!appendBlank())
            fail(TableError::Kind::Locked, "Inclusão bloqueada por outro usuário"_cp);
        for (auto [si, di] : map) copyField(src, si, *this, di);
        if (each) each(src, *this);
        if (src.deleted()) deleteRecord();
    }
    // Each appendBlank settles the record before it; the last one has no successor and is entered
    // in the orders here.
    settle();
}

}  // namespace rv::dbf
