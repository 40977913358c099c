#include "framework/codes.h"

#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

void tellFull(const std::string& what, const std::string& last) {
    QV_ENTER(2, "Não há mais códigos livres para "_cp + what + " (o último é "_cp + last + ").");
}

// A parameter table found empty (a new folder, a table the shared product
// made without its record) gets its record: under the append lock, once
// more found empty, a blank record is appended and left locked and current.
// False when the user gave up the lock or the record could not be written.
bool appendParameterRecord(dbf::Table& t, const std::string& lockAlias) {
    if (!LOCK_WITH([&t] { return t.holdAppend(); }, lockAlias)) return false;
    t.goTop();
    if (!t.eof()) {  // another workstation wrote it meanwhile
        t.unlock();
        return true;
    }
    if (!t.appendBlank()) {
        t.unlock();
        return false;
    }
    try {
        t.commit();
    } catch (const std::exception& e) {
        t.unlock();
        QV_ENTER(2, "Não foi possível gravar o registro de parâmetros ("_cp + trim(lockAlias) + ").\r" + e.what());
        return false;
    }
    t.unlock();
    return true;
}

// The first record of `lockAlias`, locked and read again; nullptr when the
// user gave up the lock or an empty table could not get its record.
dbf::Table* lockFirst(const std::string& lockAlias) {
    dbf::Table* t = rt().areas.byAlias(lockAlias);
    if (!t) return nullptr;
    rt().areas.select(lockAlias);
    t->goTop();
    if (t->eof()) {
        if (!appendParameterRecord(*t, lockAlias)) return nullptr;
        t->goTop();
        if (t->eof()) return nullptr;
    }
    if (!LOCK_REG()) return nullptr;
    t->refresh();
    return t;
}

}  // namespace

std::vector<std::uint32_t> recordsWithKey(dbf::Table& t, const std::string& key) {
    std::vector<std::uint32_t> recs;
    if (!t.seek(key, false)) return recs;
    for (; !t.eof() && t.currentKey().compare(0, key.size(), key) == 0; t.skip()) recs.push_back(t.recNo());
    return recs;
}

bool keyHeldByOther(dbf::Table& t, const std::string& key, std::uint32_t self) {
    for (std::uint32_t n : recordsWithKey(t, key))
        if (n != self) return true;
    return false;
}

std::string appendWithDrawnCode(const std::string& alias, const std::string& codeOrder,
                                const std::function<std::optional<std::string>(dbf::Table&)>& draw,
                                const std::function<void(dbf::Table&, const std::string&)>& setCode,
                                const std::function<void(dbf::Table&)>& fill, const std::string& fullMessage,
                                const std::string& lockAlias) {
    dbf::Table* tp = rt().areas.byAlias(alias);
    if (!tp) return "";
    dbf::Table& t = *tp;
    if (lockAlias.empty()) {
        rt().areas.select(alias);
        if (!LOCK_WITH([&t] { return t.lockFile(); }, alias)) return "";
    } else if (!lockFirst(lockAlias)) {
        return "";
    }
    rt().areas.select(alias);
    if (!t.setOrder(codeOrder)) {
        LIB_REG();
        return "";
    }
    std::optional<std::string> code = draw(t);
    if (!code) {
        LIB_REG();
        QV_ENTER(2, fullMessage);
        return "";
    }
    if (!APPE_REG()) {
        LIB_REG();
        return "";
    }
    const std::uint32_t self = t.recNo();
    fill(t);
    for (int tries = 0;; ++tries) {
        t.goTo(self);
        setCode(t, *code);
        t.commit();
        t.goTo(self);
        if (!keyHeldByOther(t, t.currentKey(), self)) break;
        code = tries < 20 ? draw(t) : std::nullopt;
        if (!code) {
            t.goTo(self);
            t.deleteRecord();
            LIB_REG();
            QV_ENTER(2, fullMessage);
            return "";
        }
    }
    t.goTo(self);
    if (!LIB_REG()) return "";  // told; the record may not hold its code
    return *code;
}

std::string appendWithNextCode(const std::string& alias, const std::string& codeOrder, int width,
                               const std::string& what, const std::function<void(dbf::Table&)>& fill,
                               const std::string& codeField, const std::string& lockAlias) {
    long limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    --limit;
    const std::string last(size_t(width), '9');
    auto draw = [&](dbf::Table& t) -> std::optional<std::string> {
        t.goBottom();
        const long next = (t.eof() ? 0 : long(val(t.getText(codeField)))) + 1;
        if (next > limit) return std::nullopt;
        return strzero(next, width);
    };
    // A numeric code field (the shared product's COD N 6) gets the number.
    auto setCode = [&](dbf::Table& t, const std::string& code) {
        if (t.field(t.fieldIndex(codeField)).type == 'N') t.setInt(codeField, std::stoll(code));
        else t.setText(codeField, code);
    };
    return appendWithDrawnCode(alias, codeOrder, draw, setCode, fill,
                               "Não há mais códigos livres para "_cp + what + " (o último é "_cp + last + ").",
                               lockAlias);
}

std::optional<std::int64_t> advanceCounter(const std::string& field, std::int64_t limit, const std::string& what,
                                           const std::string& lockAlias) {
    dbf::Table* t = lockFirst(lockAlias);
    if (!t) return std::nullopt;
    const std::int64_t n = t->getInt(field);
    if (n >= limit) {
        LIB_REG();
        tellFull(what, std::to_string(limit));
        return std::nullopt;
    }
    t->setInt(field, n + 1);
    if (!LIB_REG()) return std::nullopt;  // told; the number was not taken
    return n + 1;
}

}  // namespace rv
