#include "platform/dbf/ntx_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/dbf/error.h"
#include "platform/dbf/osfile.h"
#include "platform/text/cp1252.h"

namespace rv::dbf {

namespace {

constexpr std::uint64_t kLockByte = 1000000000;
constexpr size_t kCacheLimit = 16384;  // pages kept between operations
constexpr int kSigClipper87 = 3;
constexpr int kSigClipper5 = 6;
constexpr int kOffUnique = 278;
constexpr int kOffDescending = 280;
// Deeper than any sound tree: even half-empty pages of two children each
// hold more than 2^32 entries at this depth.
constexpr int kMaxDepth = 40;

std::uint16_t rd16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t rd32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
void wr16(unsigned char* p, std::uint32_t v) { p[0] = (unsigned char)(v & 0xFF); p[1] = (unsigned char)((v >> 8) & 0xFF); }
void wr32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)((v >> (8 * i)) & 0xFF);
}

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw TableError(TableError::Kind::DamagedIndex, path,
                     "Índice "_cp + std::filesystem::path(path).filename().string() + ": " + what);
}

// Reads exactly n bytes at off; a short read means the file was cut.
void readExact(const os::File& f, void* buf, size_t n, std::uint64_t off) {
    if (f.readAt(off, buf, n) != n)
        fail(f.path(), "arquivo truncado (página na posição "_cp + std::to_string(off) + ")");
}

// Header fields from a page-0 image, refusing what this engine does not know.
NtxHeader parseHeader(const unsigned char* b, std::uint64_t fileSize, const std::string& path) {
    NtxHeader h;
    h.signature = rd16(b);
    if (h.signature != kSigClipper5 && h.signature != kSigClipper87)
        fail(path, "assinatura desconhecida (" + std::to_string(h.signature) +
                       "); índices condicionais ou de outro formato não são aceitos"_cp);
    h.counter = rd16(b + 2);
    h.root = rd32(b + 4);
    h.freeList = rd32(b + 8);
    h.itemSize = rd16(b + 12);
    h.keySize = rd16(b + 14);
    h.decimals = rd16(b + 16);
    h.maxItem = rd16(b + 18);
    h.halfPage = rd16(b + 20);
    const char* e = reinterpret_cast<const char*>(b + 22);
    h.expression.assign(e, strnlen(e, 256));
    while (!h.expression.empty() && h.expression.back() == ' ') h.expression.pop_back();
    unsigned u = b[kOffUnique], d = b[kOffDescending];
    if (u > 1 || d > 1)
        fail(path, "marcas desconhecidas no cabeçalho (único "_cp + std::to_string(u) + ", decrescente " +
                       std::to_string(d) + ")");
    h.unique = u == 1;
    h.descending = d == 1;
    if (h.keySize < 1 || h.keySize > kNtxMaxKey)
        fail(path, "tamanho de chave inválido ("_cp + std::to_string(h.keySize) + ")");
    if (h.itemSize != h.keySize + 8)
        fail(path, "tamanho de item inválido ("_cp + std::to_string(h.itemSize) + " para chave de "_cp +
                       std::to_string(h.keySize) + ")");
    // Files of other writers are read whatever maximum they hold, even or odd.
    if (h.maxItem < 2 || 2 + (int(h.maxItem) + 1) * (h.keySize + 10) > kNtxPage)
        fail(path, "número de itens por página inválido ("_cp + std::to_string(h.maxItem) + ")");
    if (h.halfPage < 1 || h.halfPage > h.maxItem / 2 + 1)
        fail(path, "metade de página inválida ("_cp + std::to_string(h.halfPage) + " para máximo de "_cp +
                       std::to_string(h.maxItem) + ")");
    if (h.root == 0)
        fail(path, "arquivo danificado (uma atualização foi interrompida); reconstrua os índices"_cp);
    if (fileSize % kNtxPage != 0 || h.root < kNtxPage || h.root % kNtxPage != 0 || h.root >= fileSize)
        fail(path, "cabeçalho danificado (raiz "_cp + std::to_string(h.root) + ", tamanho " +
                       std::to_string(fileSize) + ")");
    // A free-list head outside the file, off a page boundary or on the root
    // would hand a live page out as free.
    if (h.freeList % kNtxPage != 0 || h.freeList >= fileSize || h.freeList == h.root)
        fail(path, "arquivo danificado: lista de páginas livres inválida ("_cp + std::to_string(h.freeList) + ")");
    return h;
}

void headerImage(const NtxHeader& h, unsigned char* b) {
    std::memset(b, 0, kNtxPage);
    wr16(b, h.signature);
    wr16(b + 2, h.counter);
    wr32(b + 4, h.root);
    wr32(b + 8, h.freeList);
    wr16(b + 12, h.itemSize);
    wr16(b + 14, h.keySize);
    wr16(b + 16, h.decimals);
    wr16(b + 18, h.maxItem);
    wr16(b + 20, h.halfPage);
    std::memcpy(b + 22, h.expression.data(), std::min<size_t>(h.expression.size(), 255));
    b[kOffUnique] = h.unique ? 1 : 0;
    b[kOffDescending] = h.descending ? 1 : 0;
}

// Page image of a node given as keys/recs/kids (the engine's own layout:
// item offsets in slot order, unused slots and the last slot's record number
// and key zero). With `order`, the page's i-th entry is entry order[i] of
// keys/recs; without, entry i.
void pageImage(const NtxHeader& h, int n, const char* keys, const std::uint32_t* recs, const std::uint32_t* order,
               const std::uint32_t* kids, unsigned char* b) {
    std::memset(b, 0, kNtxPage);
    int ks = h.keySize, item = h.itemSize;
    int base = 2 + 2 * (h.maxItem + 1);
    wr16(b, std::uint32_t(n));
    for (int i = 0; i <= h.maxItem; ++i) wr16(b + 2 + 2 * i, std::uint32_t(base + i * item));
    for (int i = 0; i < n; ++i) {
        unsigned char* it = b + base + i * item;
        size_t e = order ? order[i] : size_t(i);
        wr32(it, kids ? kids[i] : 0);
        wr32(it + 4, recs[e]);
        std::memcpy(it + 8, keys + e * size_t(ks), size_t(ks));
    }
    wr32(b + base + n * item, kids ? kids[n] : 0);
}

// The pages of a bulk build, handed out in file order (after the header's)
// and written to the file through one buffer.
class PageWriter {
public:
    PageWriter(os::File& f, const std::string& path) : f_(f), path_(path), buf_(kPages * kNtxPage) {}
    // Room for the next page; `off` gets its place in the file.
    unsigned char* next(std::uint32_t& off) {
        if (used_ == kPages) flush();
        std::uint64_t at = at_ + std::uint64_t(used_) * kNtxPage;
        if (at > 0xFFFFFFFFu - kNtxPage) fail(path_, "índice grande demais"_cp);
        off = std::uint32_t(at);
        return buf_.data() + used_++ * kNtxPage;
    }
    void flush() {
        if (used_ == 0) return;
        f_.writeAt(at_, buf_.data(), used_ * kNtxPage);
        at_ += std::uint64_t(used_) * kNtxPage;
        used_ = 0;
    }

private:
    static constexpr size_t kPages = 128;
    os::File& f_;
    const std::string& path_;
    std::vector<unsigned char> buf_;
    std::uint64_t at_ = kNtxPage;
    size_t used_ = 0;
};

}  // namespace

// The largest even count that fits: other programs refuse a maximum that is
// not twice the half page.
int ntxMaxItem(int keySize) {
    int fits = (kNtxPage - 2) / (keySize + 10) - 1;
    return fits & ~1;
}

// ---------------------------------------------------------------- open/create

std::unique_ptr<NtxFile> NtxFile::open(const std::string& path, bool readOnly) {
    std::unique_ptr<NtxFile> f(new NtxFile);
    f->path_ = path;
    f->readOnly_ = readOnly;
    f->file_ = os::File::open(path, !readOnly);
    static std::atomic<std::uint64_t> openings{0};
    f->serial_ = ++openings;
    f->enter(false);
    f->leave(false);
    return f;
}

std::unique_ptr<NtxFile> NtxFile::create(const std::string& path, const std::string& expression,
                                         const Options& opts) {
    buildNtx(path, expression, opts, {});
    return open(path);
}

NtxFile::~NtxFile() {
    if (file_.isOpen()) {
        try {
            flush();
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------- locking and cache

void NtxFile::lock(bool exclusive) {
    file_.lock(kLockByte, 1, exclusive);
    locked_ = true;
}

void NtxFile::unlock() {
    if (!locked_) return;
    locked_ = false;
    try {
        file_.unlock(kLockByte, 1);
    } catch (...) {
        // Closing the file drops the lock in any case.
    }
}

void NtxFile::dropCache() {
    cache_.clear();
    dirty_.clear();
    freed_.clear();
    cursorValid_ = false;
    freeListChecked_ = false;
    // Another workstation changed the file: a walk may meet moved entries
    // again, which is no sign of a damaged tree.
    steps_ = 0;
}

void NtxFile::damaged(const std::string& what) const {
    fail(path_, "arquivo danificado (" + what + "); reconstrua os índices"_cp);
}

std::int64_t NtxFile::capacity() const {
    return std::int64_t(fileEnd_ / kNtxPage) * std::int64_t(hdr_.maxItem + 1);
}

void NtxFile::countStep(int direction) {
    steps_ += direction;
    if (steps_ > capacity() || -steps_ > capacity()) {
        steps_ = 0;
        damaged("páginas alcançadas mais de uma vez"_cp);
    }
}

void NtxFile::readHeader() {
    std::uint64_t size = file_.size();
    if (size < std::uint64_t(kNtxPage)) fail(path_, "arquivo vazio ou truncado");
    if (size > 0xFFFFFC00ULL) fail(path_, "arquivo grande demais (" + std::to_string(size) + " bytes)");
    unsigned char b[kNtxPage];
    readExact(file_, b, kNtxPage, 0);
    if (rd32(b + 4) == 0) {
        // A change being applied when its writer died: the writer's
        // journal puts the file back.
        std::string folder = std::filesystem::path(path_).parent_path().string();
        if (os::recoverJournals(folder.empty() ? "." : folder) > 0) {
            size = file_.size();
            if (size < std::uint64_t(kNtxPage)) fail(path_, "arquivo vazio ou truncado");
            readExact(file_, b, kNtxPage, 0);
        }
    }
    hdr_ = parseHeader(b, size, path_);
    fileEnd_ = std::uint32_t((size + kNtxPage - 1) / kNtxPage * kNtxPage);
    headerValid_ = true;
    onDisk_ = hdr_;
}

// After taking the lock: another handle may have changed the file.
void NtxFile::refresh() {
    if (!headerValid_) {
        readHeader();
        dropCache();
        return;
    }
    unsigned char b[12];
    readExact(file_, b, sizeof b, 0);
    if (rd16(b + 2) != hdr_.counter || rd32(b + 4) != hdr_.root || rd32(b + 8) != hdr_.freeList) {
        readHeader();
        dropCache();
    }
}

void NtxFile::enter(bool write) {
    if (write && readOnly_)
        throw TableError(TableError::Kind::ReadOnly, path_, "Índice aberto somente para leitura: "_cp + path_);
    bool outer = readDepth_ + writeDepth_ == 0;
    if (write) ++writeDepth_; else ++readDepth_;
    try {
        if (outer) {
            // While the update counter stands still nobody else has written,
            // so the pages in memory and the file's end are still good.
            if (shared_ && (write || !soleWriter_)) lock(write);
            if (!soleWriter_ || !checkedAlone_ || !headerValid_) {
                refresh();
                checkedAlone_ = soleWriter_;
            }
        } else if (write && writeDepth_ == 1 && shared_) {
            // A write inside a read bracket: let go of the shared lock and
            // take the exclusive one (two readers upgrading in place would
            // wait for each other forever), then look at the counter again.
            unlock();
            lock(true);
            if (!soleWriter_) refresh();
        }
    } catch (...) {
        if (write) --writeDepth_; else --readDepth_;
        if (readDepth_ + writeDepth_ == 0) unlock();
        throw;
    }
}

void NtxFile::leave(bool write) {
    if (write) --writeDepth_; else --readDepth_;
    if (readDepth_ + writeDepth_ > 0) return;
    try {
        if (changed_) {
            hdr_.counter = std::uint16_t(hdr_.counter + 1);
            unsynced_ = true;
            // A change of several pages outside a transaction goes in one
            // of its own: a writer killed half way leaves its journal, never
            // a tree with part of the change.
            std::size_t pages = freed_.size();
            for (std::uint32_t off : dirty_) {
                auto it = cache_.find(off);
                if (it != cache_.end() && it->second->dirty) ++pages;
            }
            pagesWritten_ = 0;
            const bool own = pages > 1 && !os::inTransaction();
            if (own) os::beginTransaction(std::filesystem::path(path_).parent_path().string(), false);
            try {
                writeDirty();
                writeHeader();
                if (own) os::commitTransaction();
            } catch (...) {
                if (own && os::inTransaction()) os::rollbackTransaction();
                throw;
            }
            changed_ = false;
        }
    } catch (...) {
        // The pages in memory no longer match the file: read again next time.
        changed_ = false;
        headerValid_ = false;
        dropCache();
        unlock();
        throw;
    }
    unlock();
    if (cache_.size() > kCacheLimit) {
        cache_.clear();  // nothing is pending now; the free list stays checked
        cursorValid_ = false;
    }
}

void NtxFile::transactionEnded(bool committed) noexcept {
    if (committed) {
        unsynced_ = false;
        return;
    }
    changed_ = false;
    unsynced_ = false;
    headerValid_ = false;
    checkedAlone_ = false;
    dropCache();
}

void NtxFile::abandonWrite() {
    --writeDepth_;
    changed_ = false;
    headerValid_ = false;
    dropCache();
    if (readDepth_ + writeDepth_ == 0) unlock();
}

void NtxFile::setSoleWriter(bool sole) {
    soleWriter_ = sole;
    checkedAlone_ = false;
}

void NtxFile::beginWrite() { enter(true); }
void NtxFile::endWrite() { leave(true); }
void NtxFile::beginRead() { enter(false); }
void NtxFile::endRead() { leave(false); }

void NtxFile::flush() {
    if (readDepth_ + writeDepth_ != 0) return;
    if (changed_) {
        enter(true);
        leave(true);
    }
    // A commit reaches the disk for the index as for the table.
    if (unsynced_) {
        file_.sync();
        unsynced_ = false;
    }
}

namespace {
// Brackets one public operation.
struct Op {
    NtxFile* f;
    bool write;
    void (NtxFile::*end)();
    ~Op() noexcept(false) {
        if (std::uncaught_exceptions() == 0) (f->*end)();
        else if (write) f->abandonWrite();  // a change cut short is not written
        else {
            try { (f->*end)(); } catch (...) {}
        }
    }
};
}  // namespace

#define NTX_OP(w)                                          \
    if (w) beginWrite(); else beginRead();                 \
    Op op_{this, w, (w) ? &NtxFile::endWrite : &NtxFile::endRead}

void NtxFile::writeHeader() {
    // Only counter, root and free list change; the rest of page 0 stays.
    unsigned char b[10];
    wr16(b, hdr_.counter);
    wr32(b + 2, hdr_.root);
    wr32(b + 6, hdr_.freeList);
    file_.writeAt(2, b, sizeof b);
    onDisk_ = hdr_;
}

void NtxFile::writeDirty() {
    // Highest offsets first: pages that grow the file are written before any
    // page already in the tree, so a full disk fails before the tree on disk
    // points at a page that is not there. Freed pages go last, once nothing
    // written refers to them any more.
    std::sort(dirty_.begin(), dirty_.end(), std::greater<>());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    unsigned char b[kNtxPage];
    for (std::uint32_t off : dirty_) {
        auto it = cache_.find(off);
        if (it == cache_.end() || !it->second->dirty) continue;  // freed since
        serialize(*it->second, b);
        file_.writeAt(off, b, kNtxPage);
        ++pagesWritten_;
        it->second->dirty = false;
    }
    dirty_.clear();
    for (auto [off, nextFree] : freed_) {
        std::memset(b, 0, sizeof b);
        wr32(b, nextFree);
        file_.writeAt(off, b, kNtxPage);
        ++pagesWritten_;
    }
    freed_.clear();
}

void NtxFile::parse(const unsigned char* b, Node& nd) const {
    int n = rd16(b);
    if (n > hdr_.maxItem)
        fail(path_, "página "_cp + std::to_string(nd.off / kNtxPage) + " danificada (" + std::to_string(n) + " itens)");
    int ks = hdr_.keySize;
    int minOff = 2 + 2 * (hdr_.maxItem + 1);
    nd.n = n;
    nd.keys.resize(size_t(n) * size_t(ks));
    nd.recs.resize(size_t(n));
    nd.kids.resize(size_t(n) + 1);
    // A leaf's pointers are all zero; its last slot (item n) may hold
    // anything another writer left there, so it is read only in branches.
    bool leaf = true;
    for (int i = 0; i <= n; ++i) {
        int io = rd16(b + 2 + 2 * i);
        if (io < minOff || io + hdr_.itemSize > kNtxPage)
            fail(path_, "página "_cp + std::to_string(nd.off / kNtxPage) + " danificada (posição de item)"_cp);
        std::uint32_t kid = rd32(b + io);
        if (i == 0) leaf = kid == 0;
        if (leaf) kid = 0;
        if (kid % kNtxPage != 0 || (kid != 0 && kid < std::uint32_t(kNtxPage)) || (!leaf && kid == 0))
            fail(path_, "página "_cp + std::to_string(nd.off / kNtxPage) + " danificada (ponteiro)");
        nd.kids[size_t(i)] = kid;
        if (i < n) {
            nd.recs[size_t(i)] = rd32(b + io + 4);
            std::memcpy(nd.keys.data() + size_t(i) * size_t(ks), b + io + 8, size_t(ks));
        }
    }
    // A branch holds at least one key between two children; one without
    // keys cannot be merged or borrowed through.
    if (!leaf && n == 0)
        fail(path_, "página "_cp + std::to_string(nd.off / kNtxPage) + " danificada (ramo sem chaves)");
}

void NtxFile::serialize(const Node& nd, unsigned char* b) const {
    pageImage(hdr_, nd.n, nd.keys.data(), nd.recs.data(), nullptr, nd.leaf() ? nullptr : nd.kids.data(), b);
}

NtxFile::Node& NtxFile::node(std::uint32_t off) {
    auto it = cache_.find(off);
    if (it != cache_.end()) return *it->second;
    if (off < std::uint32_t(kNtxPage) || off % kNtxPage != 0)
        fail(path_, "ponteiro de página inválido ("_cp + std::to_string(off) + ")");
    unsigned char b[kNtxPage];
    readExact(file_, b, kNtxPage, off);
    auto nd = std::make_unique<Node>();
    nd->off = off;
    parse(b, *nd);
    Node& ref = *nd;
    cache_.emplace(off, std::move(nd));
    return ref;
}

std::uint32_t NtxFile::allocPage() {
    std::uint32_t off;
    if (hdr_.freeList != 0) {
        verifyFreeList();
        off = hdr_.freeList;
        std::uint32_t nextFree;
        if (auto pending = freed_.find(off); pending != freed_.end()) {
            nextFree = pending->second;  // freed in this change, not yet written
            freed_.erase(pending);
        } else {
            unsigned char b[4];
            readExact(file_, b, 4, off);
            nextFree = rd32(b);
        }
        hdr_.freeList = nextFree;
    } else {
        off = fileEnd_;
        fileEnd_ += kNtxPage;
    }
    cache_.erase(off);
    cursorValid_ = false;
    auto nd = std::make_unique<Node>();
    nd->off = off;
    nd->kids.assign(1, 0);
    nd->dirty = true;
    dirty_.push_back(off);
    cache_.emplace(off, std::move(nd));
    changed_ = true;
    return off;
}

void NtxFile::freePage(std::uint32_t off) {
    cache_.erase(off);
    cursorValid_ = false;
    freed_[off] = hdr_.freeList;  // written with the other pages
    hdr_.freeList = off;
    changed_ = true;
}

void NtxFile::verifyFreeList() {
    if (freeListChecked_) return;
    const std::uint32_t pages = fileEnd_ / kNtxPage;
    std::vector<char> seen(pages, 0);
    // The tree as this handle sees it (pages changed in this operation included).
    std::vector<std::pair<std::uint32_t, int>> stack{{hdr_.root, 0}};
    while (!stack.empty()) {
        auto [off, depth] = stack.back();
        stack.pop_back();
        if (off % kNtxPage != 0 || off / kNtxPage == 0 || off / kNtxPage >= pages)
            damaged("ponteiro de página inválido ("_cp + std::to_string(off) + ")");
        if (seen[off / kNtxPage]) damaged("página "_cp + std::to_string(off / kNtxPage) + " alcançada duas vezes"_cp);
        if (depth >= kMaxDepth) damaged("árvore com profundidade excessiva (ciclo de páginas)"_cp);
        seen[off / kNtxPage] = 1;
        const Node& nd = node(off);
        if (!nd.leaf())
            for (int i = 0; i <= nd.n; ++i) stack.push_back({nd.kids[size_t(i)], depth + 1});
    }
    for (std::uint32_t f = hdr_.freeList; f != 0;) {
        if (f % kNtxPage != 0 || f / kNtxPage == 0 || f / kNtxPage >= pages)
            damaged("lista de páginas livres aponta para fora do arquivo ("_cp + std::to_string(f) + ")");
        if (seen[f / kNtxPage] == 1)
            damaged("lista de páginas livres inclui a página "_cp + std::to_string(f / kNtxPage) + ", que está em uso"_cp);
        if (seen[f / kNtxPage] == 2)
            damaged("lista de páginas livres em ciclo (página "_cp + std::to_string(f / kNtxPage) + ")");
        seen[f / kNtxPage] = 2;
        if (auto pending = freed_.find(f); pending != freed_.end()) {
            f = pending->second;
        } else {
            unsigned char b[4];
            readExact(file_, b, 4, f);
            f = rd32(b);
        }
    }
    freeListChecked_ = true;
}

// ---------------------------------------------------------------- comparisons

int NtxFile::cmpKey(const char* a, const char* b, size_t len) const {
    int c = std::memcmp(a, b, len);
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    return hdr_.descending ? -c : c;
}

int NtxFile::cmpEntry(const Node& nd, int i, const std::string& key, std::uint32_t recno) const {
    int c = cmpKey(nd.key(i, hdr_.keySize), key.data(), size_t(hdr_.keySize));
    if (c != 0) return c;
    std::uint32_t r = nd.recs[size_t(i)];
    return r < recno ? -1 : r > recno ? 1 : 0;
}

std::string NtxFile::padKey(const std::string& key) const {
    std::string k = key;
    k.resize(size_t(hdr_.keySize), ' ');
    return k;
}

// ---------------------------------------------------------------- cursor steps

OrderEntry NtxFile::entryAt(const Path& path) {
    const Node& nd = node(path.back().page);
    int i = path.back().idx;
    return OrderEntry{std::string(nd.key(i, hdr_.keySize), size_t(hdr_.keySize)), nd.recs[size_t(i)]};
}

bool NtxFile::leftmost(std::uint32_t page, Path& path) {
    for (;;) {
        if (path.size() >= size_t(kMaxDepth)) damaged("árvore com profundidade excessiva (ciclo de páginas)"_cp);
        Node& nd = node(page);
        path.push_back({page, 0});
        if (nd.leaf()) {
            if (nd.n > 0) return true;
            path.pop_back();
            return stepNextFromEnd(path);
        }
        page = nd.kids[0];
    }
}

bool NtxFile::rightmost(std::uint32_t page, Path& path) {
    for (;;) {
        if (path.size() >= size_t(kMaxDepth)) damaged("árvore com profundidade excessiva (ciclo de páginas)"_cp);
        Node& nd = node(page);
        if (nd.leaf()) {
            if (nd.n > 0) {
                path.push_back({page, nd.n - 1});
                return true;
            }
            // An empty leaf (only in an empty tree, or a foreign file): go up.
            return stepPrevFromStart(path);
        }
        path.push_back({page, nd.n});
        page = nd.kids[size_t(nd.n)];
    }
}

// Path at a child subtree that is used up: climb to the next entry.
bool NtxFile::stepNextFromEnd(Path& path) {
    while (!path.empty()) {
        Level& up = path.back();
        if (up.idx < node(up.page).n) return true;
        path.pop_back();
    }
    return false;
}

bool NtxFile::stepNext(Path& path) {
    Level& top = path.back();
    Node& nd = node(top.page);
    if (!nd.leaf()) {
        ++top.idx;
        return leftmost(nd.kids[size_t(top.idx)], path);
    }
    ++top.idx;
    if (top.idx < nd.n) return true;
    path.pop_back();
    return stepNextFromEnd(path);
}

bool NtxFile::stepPrev(Path& path) {
    Level& top = path.back();
    Node& nd = node(top.page);
    if (!nd.leaf()) return rightmost(nd.kids[size_t(top.idx)], path);
    if (top.idx > 0) {
        --top.idx;
        return true;
    }
    path.pop_back();
    return stepPrevFromStart(path);
}

// Path at a child subtree that is used up going backwards: climb to the
// entry before it.
bool NtxFile::stepPrevFromStart(Path& path) {
    while (!path.empty()) {
        Level& up = path.back();
        if (up.idx > 0) {
            --up.idx;
            return true;
        }
        path.pop_back();
    }
    return false;
}

// First entry not before the target: the tuple (key, recno), or with
// `byPrefix` the first key.size() bytes of the key against `key` (upper: the
// first entry after them).
bool NtxFile::lowerBound(const std::string& key, std::uint32_t recno, bool byPrefix, Path& path) {
    return bound(key, recno, byPrefix, false, path);
}

bool NtxFile::bound(const std::string& key, std::uint32_t recno, bool byPrefix, bool upper, Path& path) {
    path.clear();
    std::uint32_t page = hdr_.root;
    size_t len = std::min(key.size(), size_t(hdr_.keySize));
    for (int guard = 0; guard < kMaxDepth; ++guard) {
        Node& nd = node(page);
        int lo = 0, hi = nd.n;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int c = byPrefix ? cmpKey(nd.key(mid, hdr_.keySize), key.data(), len) : cmpEntry(nd, mid, key, recno);
            bool before = upper ? c <= 0 : c < 0;
            if (before) lo = mid + 1; else hi = mid;
        }
        path.push_back({page, lo});
        if (nd.leaf()) {
            if (lo < nd.n) return true;
            path.pop_back();
            return stepNextFromEnd(path);
        }
        page = nd.kids[size_t(lo)];
    }
    damaged("árvore com profundidade excessiva (ciclo de páginas)"_cp);
}

bool NtxFile::locate(const std::string& key, std::uint32_t recno, Path& path, bool& exact) {
    exact = false;
    bool found = lowerBound(key, recno, false, path);
    if (found) {
        OrderEntry e = entryAt(path);
        if (e.recno == recno && e.key == key) {
            exact = true;
            return true;
        }
    }
    // Another writer may keep equal keys out of record order: look among them.
    Path scan;
    bool more = bound(key, 0, true, false, scan);
    while (more) {
        OrderEntry e = entryAt(scan);
        if (e.key != key) break;
        if (e.recno == recno) {
            path = scan;
            exact = true;
            return true;
        }
        more = stepNext(scan);
    }
    if (!found) path.clear();
    return found;
}

// ---------------------------------------------------------------- navigation

// The position of the last entry handed out is kept while no page changes,
// so that stepping through the file does not search from the root each time.
std::optional<OrderEntry> NtxFile::remember(const Path& p) {
    cursor_ = p;
    cursorEntry_ = entryAt(p);
    cursorValid_ = true;
    return cursorEntry_;
}

bool NtxFile::atCursor(const std::string& key, std::uint32_t recno, Path& p) {
    if (!cursorValid_ || cursorEntry_.recno != recno || cursorEntry_.key != key) return false;
    p = cursor_;
    return true;
}

std::optional<OrderEntry> NtxFile::first() {
    NTX_OP(false);
    steps_ = 0;
    Path p;
    if (!leftmost(hdr_.root, p)) return std::nullopt;
    return remember(p);
}

std::optional<OrderEntry> NtxFile::last() {
    NTX_OP(false);
    steps_ = 0;
    Path p;
    if (!rightmost(hdr_.root, p)) return std::nullopt;
    return remember(p);
}

std::optional<OrderEntry> NtxFile::next(const OrderEntry& at) {
    NTX_OP(false);
    Path p;
    bool exact = true;
    std::string k = padKey(at.key);
    // A step from anywhere but the cursor is sought from the root: a new
    // walk, whose steps are counted from there.
    const bool walking = atCursor(k, at.recno, p);
    if (!walking) steps_ = 0;
    countStep(1);
    if (!walking && !locate(k, at.recno, p, exact)) return std::nullopt;
    if (exact && !stepNext(p)) return std::nullopt;
    return remember(p);
}

std::optional<OrderEntry> NtxFile::prev(const OrderEntry& at) {
    NTX_OP(false);
    Path p;
    bool exact = true;
    std::string k = padKey(at.key);
    const bool walking = atCursor(k, at.recno, p);
    if (!walking) steps_ = 0;
    countStep(-1);
    if (!walking && !locate(k, at.recno, p, exact)) {
        if (!rightmost(hdr_.root, p)) return std::nullopt;
        return remember(p);
    }
    if (!stepPrev(p)) return std::nullopt;
    return remember(p);
}

std::optional<OrderEntry> NtxFile::seek(const std::string& value) {
    NTX_OP(false);
    steps_ = 0;
    Path p;
    if (!bound(value, 0, true, false, p)) return std::nullopt;
    return remember(p);
}

std::optional<OrderEntry> NtxFile::seekLast(const std::string& value) {
    NTX_OP(false);
    steps_ = 0;
    Path p;
    if (!bound(value, 0, true, true, p)) {
        if (!rightmost(hdr_.root, p)) return std::nullopt;
        return remember(p);
    }
    if (!stepPrev(p)) return std::nullopt;
    return remember(p);
}

std::uint64_t NtxFile::stateToken() const {
    // Counter, root and free list folded into one number; the low bit marks
    // a token as given.
    std::uint64_t h = serial_;
    h = h * 0x9E3779B97F4A7C15ULL ^ hdr_.counter;
    h = h * 0x9E3779B97F4A7C15ULL ^ hdr_.root;
    h = h * 0x9E3779B97F4A7C15ULL ^ hdr_.freeList;
    return h | 1;
}

bool NtxFile::readAhead(const OrderEntry& at, bool forward, std::size_t n, std::vector<OrderEntry>& out,
                        std::uint64_t& token) {
    NTX_OP(false);
    out.clear();
    Path p;
    bool exact = true, more;
    std::string k = padKey(at.key);
    // As next(): read ahead from anywhere but the cursor is a new walk,
    // whose steps are counted from there.
    const bool walking = atCursor(k, at.recno, p);
    if (!walking) steps_ = 0;
    if (walking || locate(k, at.recno, p, exact)) {
        // p is at `at`, or (not exact) at the first entry after it.
        more = forward ? (!exact || stepNext(p)) : stepPrev(p);
    } else {
        // Nothing at or after `at`: going back, the last entry comes first.
        more = !forward && rightmost(hdr_.root, p);
    }
    while (more) {
        countStep(forward ? 1 : -1);
        out.push_back(entryAt(p));
        if (out.size() >= n) {
            remember(p);  // the next read ahead goes on from here
            break;
        }
        more = forward ? stepNext(p) : stepPrev(p);
    }
    token = stateToken();
    return true;
}

bool NtxFile::unchangedSince(std::uint64_t token) {
    if (changed_ || !headerValid_ || token != stateToken()) return false;
    // Nobody else writes, or the header was read under the lock still held.
    if (!shared_ || readDepth_ + writeDepth_ != 0) return true;
    if (soleWriter_ && checkedAlone_) return true;
    unsigned char b[12];
    readExact(file_, b, sizeof b, 0);
    bool same = rd16(b + 2) == hdr_.counter && rd32(b + 4) == hdr_.root && rd32(b + 8) == hdr_.freeList;
    // Read while nobody else can write: it stays true until the lock goes.
    if (same && soleWriter_) checkedAlone_ = true;
    return same;
}

std::vector<OrderEntry> NtxFile::entries() {
    NTX_OP(false);
    std::vector<OrderEntry> out;
    Path p;
    bool more = leftmost(hdr_.root, p);
    const std::int64_t most = capacity();
    while (more) {
        if (std::int64_t(out.size()) >= most) damaged("páginas alcançadas mais de uma vez"_cp);
        out.push_back(entryAt(p));
        more = stepNext(p);
    }
    return out;
}

// ---------------------------------------------------------------- changes

bool NtxFile::insert(const std::string& key, std::uint32_t recno) {
    NTX_OP(true);
    return insertLocked(padKey(key), recno);
}

bool NtxFile::remove(const std::string& key, std::uint32_t recno) {
    NTX_OP(true);
    return removeLocked(padKey(key), recno);
}

bool NtxFile::insertLocked(const std::string& key, std::uint32_t recno) {
    const int ks = hdr_.keySize;
    Path path;
    if (hdr_.unique) {
        if (bound(key, 0, true, false, path) && entryAt(path).key == key) return false;
    }
    // Descend to the leaf where the entry belongs.
    path.clear();
    std::uint32_t page = hdr_.root;
    for (int guard = 0;; ++guard) {
        if (guard >= kMaxDepth) damaged("árvore com profundidade excessiva (ciclo de páginas)"_cp);
        Node& nd = node(page);
        int lo = 0, hi = nd.n;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int c = cmpEntry(nd, mid, key, recno);
            if (c == 0) return false;  // already there
            if (c < 0) lo = mid + 1; else hi = mid;
        }
        path.push_back({page, lo});
        if (nd.leaf()) break;
        page = nd.kids[size_t(lo)];
    }
    // Insert into the leaf, then split upwards while a page overflows.
    std::string upKey = key;
    std::uint32_t upRec = recno, upRight = 0;
    for (int level = int(path.size()) - 1;; --level) {
        Node& nd = node(path[size_t(level)].page);
        int i = path[size_t(level)].idx;
        nd.keys.insert(size_t(i) * size_t(ks), upKey);
        nd.recs.insert(nd.recs.begin() + i, upRec);
        nd.kids.insert(nd.kids.begin() + i + 1, upRight);
        ++nd.n;
        markDirty(nd);
        if (nd.n <= hdr_.maxItem) return true;
        // Split: the middle entry goes up, the upper half to a new page.
        int mid = nd.n / 2;
        std::uint32_t rightOff = allocPage();
        Node& left = node(path[size_t(level)].page);
        Node& right = node(rightOff);
        right.n = left.n - mid - 1;
        right.keys.assign(left.keys, size_t(mid + 1) * size_t(ks), std::string::npos);
        right.recs.assign(left.recs.begin() + mid + 1, left.recs.end());
        right.kids.assign(left.kids.begin() + mid + 1, left.kids.end());
        upKey.assign(left.keys, size_t(mid) * size_t(ks), size_t(ks));
        upRec = left.recs[size_t(mid)];
        upRight = rightOff;
        left.n = mid;
        left.keys.resize(size_t(mid) * size_t(ks));
        left.recs.resize(size_t(mid));
        left.kids.resize(size_t(mid) + 1);
        markDirty(right);
        if (level == 0) {
            std::uint32_t rootOff = allocPage();
            Node& root = node(rootOff);
            root.n = 1;
            root.keys = upKey;
            root.recs = {upRec};
            root.kids = {path[0].page, rightOff};
            markDirty(root);
            hdr_.root = rootOff;
            return true;
        }
    }
}

bool NtxFile::removeLocked(const std::string& key, std::uint32_t recno) {
    const int ks = hdr_.keySize;
    Path path;
    bool exact;
    locate(key, recno, path, exact);
    if (!exact) return false;
    Node& at = node(path.back().page);
    int i = path.back().idx;
    if (!at.leaf()) {
        // Replace by the predecessor, the last entry of the left subtree.
        std::uint32_t branchOff = at.off;
        if (!rightmost(at.kids[size_t(i)], path)) fail(path_, "subárvore vazia"_cp);
        Node& leaf = node(path.back().page);
        Node& b = node(branchOff);
        int li = leaf.n - 1;
        std::memcpy(b.keys.data() + size_t(i) * size_t(ks), leaf.key(li, ks), size_t(ks));
        b.recs[size_t(i)] = leaf.recs[size_t(li)];
        markDirty(b);
        leaf.keys.resize(size_t(li) * size_t(ks));
        leaf.recs.resize(size_t(li));
        leaf.kids.resize(size_t(li) + 1);
        leaf.n = li;
        markDirty(leaf);
    } else {
        at.keys.erase(size_t(i) * size_t(ks), size_t(ks));
        at.recs.erase(at.recs.begin() + i);
        at.kids.pop_back();
        --at.n;
        markDirty(at);
    }
    fixUnderflow(path);
    return true;
}

void NtxFile::fixUnderflow(Path& path) {
    const int ks = hdr_.keySize;
    const size_t kss = size_t(ks);
    while (!path.empty()) {
        Node& t = node(path.back().page);
        if (path.size() == 1) {
            // The root: a branch left without entries gives way to its child.
            if (t.n == 0 && !t.leaf()) {
                hdr_.root = t.kids[0];
                freePage(t.off);
            }
            return;
        }
        if (t.n >= hdr_.halfPage) return;
        Level& pl = path[path.size() - 2];
        Node& p = node(pl.page);
        int j = pl.idx;
        if (p.n < 1 || j > p.n) fail(path_, "página "_cp + std::to_string(p.off / kNtxPage) + " danificada (ramo sem chaves)");
        if (j > 0) {
            Node& l = node(p.kids[size_t(j - 1)]);
            if (l.n > hdr_.halfPage) {
                // Borrow through the parent from the left sibling.
                t.keys.insert(0, p.keys, size_t(j - 1) * kss, kss);
                t.recs.insert(t.recs.begin(), p.recs[size_t(j - 1)]);
                t.kids.insert(t.kids.begin(), l.kids.back());
                ++t.n;
                std::memcpy(p.keys.data() + size_t(j - 1) * kss, l.key(l.n - 1, ks), kss);
                p.recs[size_t(j - 1)] = l.recs.back();
                l.keys.resize(size_t(l.n - 1) * kss);
                l.recs.pop_back();
                l.kids.pop_back();
                --l.n;
                markDirty(t); markDirty(p); markDirty(l);
                return;
            }
            // Merge into the left sibling.
            l.keys.append(p.keys, size_t(j - 1) * kss, kss);
            l.recs.push_back(p.recs[size_t(j - 1)]);
            l.keys += t.keys;
            l.recs.insert(l.recs.end(), t.recs.begin(), t.recs.end());
            l.kids.insert(l.kids.end(), t.kids.begin(), t.kids.end());
            l.n += 1 + t.n;
            p.keys.erase(size_t(j - 1) * kss, kss);
            p.recs.erase(p.recs.begin() + (j - 1));
            p.kids.erase(p.kids.begin() + j);
            --p.n;
            markDirty(l); markDirty(p);
            freePage(t.off);
        } else {
            Node& r = node(p.kids[1]);
            if (r.n > hdr_.halfPage) {
                t.keys.append(p.keys, 0, kss);
                t.recs.push_back(p.recs[0]);
                t.kids.push_back(r.kids.front());
                ++t.n;
                std::memcpy(p.keys.data(), r.key(0, ks), kss);
                p.recs[0] = r.recs[0];
                r.keys.erase(0, kss);
                r.recs.erase(r.recs.begin());
                r.kids.erase(r.kids.begin());
                --r.n;
                markDirty(t); markDirty(p); markDirty(r);
                return;
            }
            t.keys.append(p.keys, 0, kss);
            t.recs.push_back(p.recs[0]);
            t.keys += r.keys;
            t.recs.insert(t.recs.end(), r.recs.begin(), r.recs.end());
            t.kids.insert(t.kids.end(), r.kids.begin(), r.kids.end());
            t.n += 1 + r.n;
            p.keys.erase(0, kss);
            p.recs.erase(p.recs.begin());
            p.kids.erase(p.kids.begin() + 1);
            --p.n;
            markDirty(t); markDirty(p);
            freePage(r.off);
        }
        path.pop_back();
    }
}

// ---------------------------------------------------------------- bulk build

void buildNtxSorted(const std::string& path, const std::string& expression, const NtxFile::Options& opts,
                    const char* keys, const std::uint32_t* recs, const std::uint32_t* order, std::size_t count) {
    if (opts.keySize < 1 || opts.keySize > kNtxMaxKey)
        fail(path, "tamanho de chave inválido ("_cp + std::to_string(opts.keySize) + ")");
    if (expression.size() > 255) fail(path, "expressão de chave longa demais"_cp);
    NtxHeader h;
    h.signature = kSigClipper5;
    h.keySize = std::uint16_t(opts.keySize);
    h.itemSize = std::uint16_t(opts.keySize + 8);
    h.decimals = std::uint16_t(opts.decimals);
    h.maxItem = std::uint16_t(ntxMaxItem(opts.keySize));
    h.halfPage = std::uint16_t(h.maxItem / 2);
    h.expression = expression;
    h.unique = opts.unique;
    h.descending = opts.descending;
    const size_t maxItem = h.maxItem;
    const size_t ks = size_t(opts.keySize);

    std::filesystem::path target(path);
    // Named after its target, as the file layer's copies are: a build
    // stopped half way leaves a file its owner can tell as its own.
    os::File tmp = os::File::createTemp(target.has_parent_path() ? target.parent_path().string() : ".",
                                        "." + target.filename().string() + ".");
    const std::string tmpPath = tmp.path();
    try {
        // Level by level from the leaves up, each level's pages after the
        // one's below; a level's separators make the entries of the next.
        PageWriter out(tmp, path);
        std::string levelKeys, upKeys;
        std::vector<std::uint32_t> levelRecs, upRecs, kids, upKids;
        for (;;) {
            size_t pages = std::max<size_t>(1, (count + 1 + maxItem) / (maxItem + 1));
            size_t fill = count - (pages - 1);
            size_t base = fill / pages, extra = fill % pages;
            upKeys.clear();
            upRecs.clear();
            upKids.clear();
            size_t ipos = 0, cpos = 0;
            for (size_t p = 0; p < pages; ++p) {
                size_t n = base + (p < extra ? 1 : 0);
                std::uint32_t off;
                unsigned char* b = out.next(off);
                const std::uint32_t* pk = kids.empty() ? nullptr : kids.data() + cpos;
                if (order) pageImage(h, int(n), keys, recs, order + ipos, pk, b);
                else pageImage(h, int(n), keys + ipos * ks, recs + ipos, nullptr, pk, b);
                upKids.push_back(off);
                ipos += n;
                cpos += n + 1;
                if (p + 1 < pages) {
                    size_t e = order ? order[ipos] : ipos;
                    upKeys.append(keys + e * ks, ks);
                    upRecs.push_back(recs[e]);
                    ++ipos;
                }
            }
            if (pages == 1) {
                h.root = upKids[0];
                break;
            }
            levelKeys.swap(upKeys);
            levelRecs.swap(upRecs);
            kids.swap(upKids);
            keys = levelKeys.data();
            recs = levelRecs.data();
            order = nullptr;
            count = levelRecs.size();
        }
        out.flush();
        unsigned char head[kNtxPage];
        headerImage(h, head);
        tmp.writeAt(0, head, kNtxPage);
        // On disk before the rename, so a crash leaves the old file or the
        // whole new one, never a named but empty file.
        tmp.sync();
        tmp.close();
        os::replaceFile(tmpPath, path);  // renames and flushes the folder
    } catch (...) {
        os::discardTemp(tmp, tmpPath);
        throw;
    }
}

void buildNtxPacked(const std::string& path, const std::string& expression, const NtxFile::Options& opts,
                    std::string keys, std::vector<std::uint32_t> recs) {
    if (opts.keySize >= 1 && keys.size() != recs.size() * size_t(opts.keySize))
        fail(path, "chaves e registros não conferem"_cp);
    buildNtxSorted(path, expression, opts, keys.data(), recs.data(), nullptr, recs.size());
}

void buildNtx(const std::string& path, const std::string& expression, const NtxFile::Options& opts,
              std::vector<OrderEntry> sorted) {
    if (opts.keySize < 1 || opts.keySize > kNtxMaxKey)
        fail(path, "tamanho de chave inválido ("_cp + std::to_string(opts.keySize) + ")");
    const size_t ks = size_t(opts.keySize);
    std::string keys;
    std::vector<std::uint32_t> recs;
    keys.reserve(sorted.size() * ks);
    recs.reserve(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        const std::string& k = sorted[i].key;
        size_t n = std::min(k.size(), ks);
        if (opts.unique && !recs.empty() && keys.compare(keys.size() - ks, n, k, 0, n) == 0 &&
            keys.find_first_not_of(' ', keys.size() - ks + n) == std::string::npos)
            continue;
        keys.append(k, 0, n);
        if (n < ks) keys.append(ks - n, ' ');
        recs.push_back(sorted[i].recno);
    }
    sorted.clear();
    sorted.shrink_to_fit();

    buildNtxPacked(path, expression, opts, std::move(keys), std::move(recs));
}

}  // namespace rv::dbf
