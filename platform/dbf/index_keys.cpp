/*
 * Turns a key expression into index keys of one fixed width, by two routes. The general route
 * evaluates the compiled expression against a field source, which is either an open table or the
 * raw bytes of one record. The short route copies slices of the record straight into the key, once
 * plan() has found that the expression allows it. measure() has to come before both, because it
 * sets the width and decimals they use, and plan() refuses while the width is unset. Errors of the
 * evaluator leave here as TableError of kind BadKey.
 */
#include "platform/dbf/index_keys.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv::dbf {

expr::Value fieldValue(const Table& t, int index) {
    const FieldDef& f = t.field(index);
    switch (f.type) {
        case 'N':
        case 'F': return expr::Value::ofNumberText(t.raw(index), f.length, f.decimals);
        case 'D': return expr::Value::ofDate(t.raw(index));
        case 'L': return expr::Value::ofLogical(t.getLogical(index));
        case 'M': return expr::Value::ofText(t.getMemo(index));
        default: return expr::Value::ofText(t.raw(index));
    }
}

TableFields::TableFields(const Table& t, std::string alias, std::function<const Table*(std::string_view)> others)
    : t_(t), alias_(std::move(alias)), others_(std::move(others)) {}

std::optional<expr::Value> TableFields::field(std::string_view alias, std::string_view name) const {
    const Table* t = &t_;
    // A name qualified with another table's alias is looked up afresh on each call; the remembered
    // slots hold positions in this table only.
    if (!alias.empty() && !iequals(alias, alias_)) {
        if (!others_) return std::nullopt;
        t = others_(alias);
        if (!t) return std::nullopt;
        int i = t->fieldIndex(name);
        if (i < 0) return std::nullopt;
        return fieldValue(*t, i);
    }
    // Names come from the compiled expression and stay put: remember where
    // each one is in the record.
    auto it = slots_.find(name.data());
    // Slots are keyed by the address of the name's characters, not by their text, so a remembered
    // position is used only after its range and the field's name are checked again. A name that
    // was not found is stored as -1 and searched for again next time.
    int i;
    if (it != slots_.end() && it->second >= 0 && it->second < t->fieldCount() &&
        iequals(t->field(it->second).name, name)) {
        i = it->second;
    } else {
        i = t->fieldIndex(name);
        slots_[name.data()] = i;
    }
    if (i < 0) return std::nullopt;
    return fieldValue(*t, i);
}

RecordFields::RecordFields(const FieldList& fields, std::string alias) : fields_(fields), alias_(std::move(alias)) {
    // Byte 0 of a record is the deletion mark, so fields start at 1: lengths 6 and 10 give offsets
    // 1 and 7.
    int off = 1;
    for (auto& f : fields_) {
        offsets_.push_back(off);
        off += f.length;
    }
}

std::optional<expr::Value> RecordFields::field(std::string_view alias, std::string_view name) const {
    if (!alias.empty() && !iequals(alias, alias_)) return std::nullopt;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& f = fields_[i];
        if (!iequals(f.name, name)) continue;
        // A record too short for the field gives no value instead of a read past its end.
        if (size_t(offsets_[i] + f.length) > rec_.size()) return std::nullopt;
        std::string_view b = rec_.substr(size_t(offsets_[i]), size_t(f.length));
        switch (f.type) {
            case 'N':
            case 'F': return expr::Value::ofNumberText(b, f.length, f.decimals);
            case 'D': return expr::Value::ofDate(std::string(b));
            case 'L': return expr::Value::ofLogical(!b.empty() && (b[0] == 'T' || b[0] == 't' || b[0] == 'Y' || b[0] == 'y'));
            // The record holds only a pointer to the memo's block; the text is in another file, so
            // a key needing it must go through the table.
            case 'M': return std::nullopt;
            default: return expr::Value::ofText(std::string(b));
        }
    }
    return std::nullopt;
}

namespace {
// A key the evaluator refuses, as the engine reports it.
[[noreturn]] void badKey(const std::string& file, const std::string& expression, const std::string& why) {
    throw TableError(TableError::Kind::BadKey, file,
                     "Expressão de chave inválida ("_cp + expression + ")" + (file.empty() ? "" : " em " + file) +
                         ": " + why);
}
}  // namespace

KeyExpr::KeyExpr(const std::string& expression, const std::string& condition, std::string file)
    : file_(std::move(file)) {
    try {
        expr_ = expr::Expression::compile(expression);
        // A condition of nothing but blanks counts as none, which leaves the key open to plan().
        if (condition.find_first_not_of(' ') != std::string::npos) {
            cond_ = expr::Expression::compile(condition);
            condSource_ = condition;
        }
    } catch (const expr::ExprError& e) {
        badKey(file_, expression, e.what());
    }
}

const TableFields& KeyExpr::fieldsOf(const Table& t) const {
    // The source is kept between calls so its remembered slots stay useful, and is replaced when
    // another table is passed; a reference returned earlier is then no longer valid.
    if (!fields_ || &fields_->table() != &t) {
        // "COMDXO->DAT" in a key of COMDXO names the table itself.
        std::string alias = std::filesystem::path(t.path()).stem().string();
        fields_ = std::make_shared<TableFields>(t, alias);
    }
    return *fields_;
}

void KeyExpr::measure(const Table& t) {
    const TableFields& f = fieldsOf(t);
    const std::string& file = file_.empty() ? t.path() : file_;
    try {
        // The width comes from the value on the current record, so the caller positions the table
        // first, as measureKey does.
        expr::Value v = expr_.eval(f);
        size_ = expr::keySizeOf(v);
        decimals_ = expr::keyDecimalsOf(v);
        // The result is dropped: the condition is run here so that one which cannot be evaluated
        // fails before any key is built.
        if (cond_) (void)cond_->test(f);
    } catch (const expr::ExprError& e) {
        badKey(file, expression(), e.what());
    }
    if (size_ < 1 || size_ > 256) badKey(file, expression(), "tamanho " + std::to_string(size_));
}

std::string KeyExpr::key(const expr::FieldSource& f, bool* included) const { return keyFor(f, included, file_); }

std::string KeyExpr::keyFor(const expr::FieldSource& f, bool* included, const std::string& file) const {
    try {
        if (included) *included = cond_ ? cond_->test(f) : true;
        // The key is computed even when the condition is false; the caller has to look at
        // `included` and discard it.
        return expr::keyOf(expr_.eval(f), size_, decimals_);
    } catch (const expr::ExprError& e) {
        badKey(file, expression(), e.what());
    }
}

namespace {
// Right-aligned "[-]digits[.decimals]" with exactly `decimals` decimals and
// no superfluous leading zero: what STR() of the value gives.
bool canonicalNumber(std::string_view b, int decimals) {
    // With 2 decimals, "  12.50" passes, while "012.50", ".50", "12.5", "-0.00" and an all-blank
    // field fail and take the slower path through strOf.
    size_t i = 0;
    while (i < b.size() && b[i] == ' ') ++i;
    if (i == b.size()) return false;
    bool neg = b[i] == '-';
    if (neg) ++i;
    size_t intStart = i;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;
    size_t intLen = i - intStart;
    if (intLen == 0 || (intLen > 1 && b[intStart] == '0')) return false;
    if (decimals > 0) {
        if (i >= b.size() || b[i] != '.') return false;
        ++i;
        size_t d = 0;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') { ++i; ++d; }
        if (d != size_t(decimals)) return false;
    }
    if (i != b.size()) return false;
    if (neg) {
        // "-0" and "-0.00" are written without the sign.
        for (size_t j = intStart; j < b.size(); ++j)
            if (b[j] >= '1' && b[j] <= '9') return true;
        return false;
    }
    return true;
}
}  // namespace

bool KeyExpr::plan(const FieldList& fields) {
    // The old plan goes first and the new one is stored only at the end, so a refusal leaves no
    // slices behind. A condition rules planning out because slices have no means to skip a record.
    plan_.clear();
    if (cond_ || size_ <= 0) return false;
    auto segs = expr_.segments();
    if (!segs || segs->empty()) return false;
    std::vector<Slice> out;
    for (auto& s : *segs) {
        if (!s.alias.empty()) return false;
        int off = 1;
        const FieldDef* f = nullptr;
        for (auto& x : fields) {
            if (iequals(x.name, s.field)) {
                f = &x;
                break;
            }
            off += x.length;
        }
        if (!f) return false;
        // A date's stored bytes are used only when the date is the whole key, and Str takes type N
        // but not F; other combinations are left to the evaluator.
        bool ok = (s.kind == expr::KeySegment::Whole && (f->type == 'C' || (f->type == 'D' && segs->size() == 1))) ||
                  (s.kind == expr::KeySegment::Part && f->type == 'C') ||
                  (s.kind == expr::KeySegment::Str && f->type == 'N');
        if (!ok) return false;
        out.push_back({off, f->length, s, f->length, f->decimals});
    }
    plan_ = std::move(out);
    return true;
}

std::string KeyExpr::keyOfRecord(std::string_view rec) const {
    std::string k;
    k.reserve(size_t(size_));
    appendKeyOfRecord(rec, k);
    return k;
}

void KeyExpr::appendKeyOfRecord(std::string_view rec, std::string& k) const {
    const size_t start = k.size();
    k.resize(start + size_t(size_));
    writeKeyOfRecord(rec, k.data() + start);
}

// `out` must have room for size_ bytes; all of them are written, with no terminator.
void KeyExpr::writeKeyOfRecord(std::string_view rec, char* out) const {
    const size_t size = size_t(size_);
    size_t at = 0;
    auto put = [&](std::string_view b) {
        // Pieces are cut at the key's width: with 8 of 10 bytes filled, a 5-byte piece adds 2.
        size_t n = std::min(b.size(), size - at);
        std::memcpy(out + at, b.data(), n);
        at += n;
    };
    for (const Slice& s : plan_) {
        if (size_t(s.offset + s.length) > rec.size()) break;
        std::string_view b = rec.substr(size_t(s.offset), size_t(s.length));
        switch (s.seg.kind) {
            case expr::KeySegment::Whole: put(b); break;
            case expr::KeySegment::Part: {
                long size = long(b.size());
                // Starts count from 1, and negative ones from the field's end. In a 10-byte field,
                // start 4 with length 20 copies 7 bytes from index 3, and start -3 begins at index
                // 7. A start of 0 acts as 1, and a negative length means the rest of the field.
                long from = s.seg.start > 0 ? s.seg.start - 1 : s.seg.start < 0 ? std::max(0L, size + s.seg.start) : 0;
                long len = s.seg.length < 0 ? size : s.seg.length;
                if (from < size && len > 0) put(b.substr(size_t(from), size_t(std::min(len, size - from))));
                break;
            }
            case expr::KeySegment::Str: {
                int w = s.seg.width > 0 ? s.seg.width : s.fieldWidth;
                int d = s.seg.decimals >= 0 ? s.seg.decimals : std::max(s.fieldDecimals, 0);
                // A field stored in its canonical form already is STR() of
                // itself at its own width and decimals.
                if (w == s.fieldWidth && d == std::max(s.fieldDecimals, 0) && canonicalNumber(b, d)) put(b);
                else put(expr::strOf(expr::Value::ofNumberText(b, s.fieldWidth, s.fieldDecimals), w, d));
                break;
            }
        }
    }
    // Blanks fill what the pieces left, also after a short record ended the loop, because sorting
    // compares keys over their full width.
    std::memset(out + at, ' ', size - at);
}

std::string KeyExpr::key(const Table& t, bool* included) const {
    // With no index file named, errors name the table's own file.
    return keyFor(fieldsOf(t), included, file_.empty() ? t.path() : file_);
}

}  // namespace rv::dbf
