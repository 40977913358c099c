#include "schema/registry.h"

#include <algorithm>
#include <cctype>

#include "schema/tables_data.h"
#include "platform/text/xbase.h"

namespace rv::schema {

namespace {

std::string padr(std::string_view s, size_t n) {
    std::string r(s.substr(0, std::min(s.size(), n)));
    r.resize(n, ' ');
    return r;
}

// Base name without folder and ".DBF", upper case.
std::string baseName(std::string_view file) {
    std::string f = asciiUpper(alltrim(file));
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".DBF") == 0) f.resize(f.size() - 4);
    return f;
}

struct Lists {
    std::vector<TableDef> tables;  // own, then shared
    std::vector<TableDef> work;
    std::vector<DictionaryRow> dictionary;
};

const Lists& lists() {
    static const Lists l = [] {
        Lists r;
        r.tables = detail::ownTables();
        auto s = detail::sharedTables();
        r.tables.insert(r.tables.end(), s.begin(), s.end());
        r.work = detail::workLayouts();
        r.dictionary = detail::dictionaryRows();
        return r;
    }();
    return l;
}

}  // namespace

const dbf::FieldDef* TableDef::field(std::string_view name) const {
    const std::string n = asciiUpper(alltrim(name));
    for (const auto& f : fields)
        if (f.name == n) return &f;
    for (const auto& f : optionalFields)
        if (f.name == n) return &f;
    return nullptr;
}

const IndexDef* TableDef::index(std::string_view tag) const {
    const std::string n = asciiUpper(alltrim(tag));
    for (const auto& i : indexes)
        if (i.tag == n) return &i;
    return nullptr;
}

bool TableDef::hasMemo() const {
    return std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f.type == 'M'; });
}

const std::vector<TableDef>& allTables() { return lists().tables; }

std::vector<const TableDef*> setupTables() {
    std::vector<const TableDef*> r;
    for (const auto& t : allTables())
        if (t.createdBySetup()) r.push_back(&t);
    return r;
}

std::vector<const TableDef*> newFolderTables() {
    std::vector<const TableDef*> r = setupTables();
    for (const auto& t : allTables())
        if (t.origin == Origin::SharedProduct) r.push_back(&t);
    return r;
}

const TableDef* findTable(std::string_view file) {
    const std::string n = baseName(file);
    for (const auto& t : allTables())
        if (t.file == n) return &t;
    return nullptr;
}

const TableDef* findByAlias(std::string_view alias) {
    const std::string a = asciiUpper(alltrim(alias));
    for (const auto& t : allTables())
        if (t.alias == a) return &t;  // own tables come first in the list
    for (const auto& t : lists().work)
        if (t.alias == a) return &t;
    return nullptr;
}

const TableDef* findWorkLayout(std::string_view name) {
    const std::string n = asciiUpper(alltrim(name));
    for (const auto& t : lists().work)
        if (t.file == n) return &t;
    return nullptr;
}

const std::vector<DictionaryRow>& indexDictionary() { return lists().dictionary; }

std::string DictionaryRow::text() const {
    std::string r = padr(file, 8) + padr(alias, 8) + padr(description, 20) + padr(tag, 8);
    if (key.size() <= 69) {
        // Column 114 stays blank: 70 characters of key, the condition from 115.
        r += padr(key, 70) + padr(condition, 20);
    } else {
        r += padr(key, 90) + padr(condition, 20);
    }
    if (r.size() < 135) r.resize(135, ' ');
    return r;
}

DictionaryRow DictionaryRow::parse(std::string_view text) {
    std::string s(text);
    if (s.size() < 135) s.resize(135, ' ');
    auto col = [&](size_t first, size_t len) {
        return first - 1 < s.size() ? alltrim(std::string_view(s).substr(first - 1, len)) : "";
    };
    DictionaryRow r;
    r.file = col(1, 8);
    r.alias = col(9, 8);
    r.description = col(17, 20);
    r.tag = col(37, 8);
    if (s[113] == ' ') {
        r.key = col(45, 70);
        r.condition = col(115, 20);
    } else {
        r.key = col(45, 90);
        r.condition = col(135, 20);
    }
    return r;
}

std::string descriptor(const TableDef& t, char mode) {
    std::string d = padr(t.file, 8) + padr(t.alias, 8) + std::string(1, mode);
    const size_t n = t.indexes.size();
    for (size_t i = 0; i < n && i < 8; ++i) d += padr(t.indexes[i].tag, 8);
    if (n > 8) {
        d.resize(81, ' ');
        d += "*";
        for (size_t i = 8; i < n && i < 10; ++i) d += padr(t.indexes[i].tag, 8);
    }
    return d;
}

std::vector<FieldDifference> compareFields(const TableDef& t, const dbf::FieldList& actual) {
    std::vector<FieldDifference> out;
    for (const auto& a : actual) {
        const dbf::FieldDef* e = t.field(a.name);
        if (!e)
            out.push_back({FieldDifference::Kind::Extra, asciiUpper(a.name), {}, a});
        else if (e->type != a.type || e->length != a.length || e->decimals != a.decimals)
            out.push_back({FieldDifference::Kind::Different, e->name, *e, a});
    }
    for (const auto& e : t.fields) {
        bool found = false;
        for (const auto& a : actual) found |= asciiUpper(a.name) == e.name;
        if (!found) out.push_back({FieldDifference::Kind::Missing, e.name, e, {}});
    }
    return out;
}

std::vector<std::string> keyFields(std::string_view key) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < key.size()) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (c == '"' || c == '\'') {  // quoted literal
            const char q = key[i];
            ++i;
            while (i < key.size() && key[i] != q) ++i;
            ++i;
            continue;
        }
        if (std::isalpha(c) || c == '_') {
            size_t j = i;
            while (j < key.size() &&
                   (std::isalnum(static_cast<unsigned char>(key[j])) || key[j] == '_'))
                ++j;
            std::string word = asciiUpper(key.substr(i, j - i));
            size_t k = j;
            while (k < key.size() && key[k] == ' ') ++k;
            const bool isCall = k < key.size() && key[k] == '(';
            if (!isCall && std::find(out.begin(), out.end(), word) == out.end())
                out.push_back(word);
            i = j;
            continue;
        }
        if (std::isdigit(c)) {
            while (i < key.size() && (std::isdigit(static_cast<unsigned char>(key[i])) || key[i] == '.'))
                ++i;
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace rv::schema
