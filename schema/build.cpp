#include "schema/build.h"


#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_file.h"
#include "platform/files/paths.h"

namespace rv::schema {

namespace {

// A blank record of the table's structure, for the key's size and decimals.
class BlankFields : public expr::FieldSource {
public:
    explicit BlankFields(const dbf::Table& t) : t_(t) {}
    std::optional<expr::Value> field(std::string_view alias, std::string_view name) const override {
        if (!alias.empty()) return std::nullopt;
        const int i = t_.fieldIndex(name);
        if (i < 0) return std::nullopt;
        const auto& f = t_.field(i);
        switch (f.type) {
        case 'N': return expr::Value::ofNumber(0, f.length, f.decimals);
        case 'L': return expr::Value::ofLogical(false);
        case 'D': return expr::Value::ofDate(std::string(8, ' '));
        case 'M': return expr::Value::ofText("");
        default: return expr::Value::ofText(std::string(size_t(f.length), ' '));
        }
    }

private:
    const dbf::Table& t_;
};

}  // namespace

std::optional<KeyProblem> checkKey(const dbf::Table& t, const std::string& key) {
    for (const auto& f : keyFields(key))
        if (!t.hasField(f)) return KeyProblem{f, "campo " + f + " inexistente"};
    try {
        const auto v = expr::Expression::compile(key).eval(BlankFields(t));
        const int size = expr::keySizeOf(v);
        if (size < 1 || size > dbf::kNtxMaxKey)
            return KeyProblem{"", "tamanho de chave " + std::to_string(size)};
    } catch (const expr::ExprError& e) {
        return KeyProblem{"", e.what()};
    }
    return std::nullopt;
}

std::optional<KeyProblem> buildIndexFile(dbf::Table& t, const std::string& ntxPath, const std::string& key) {
    if (auto p = checkKey(t, key)) return p;
    try {
        dbf::indexOn(t, key, ntxPath);
    } catch (const dbf::TableError& e) {
        if (e.kind() != dbf::TableError::Kind::BadKey) throw;
        return KeyProblem{"", e.what()};
    }
    return std::nullopt;
}

std::string fileIn(const std::string& folder, const std::string& name, const std::string& ext) {
    std::string f = folder;
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return hostPath(f + name + ext).string();
}

std::string createTable(const TableDef& layout, const std::string& folder) {
    const std::string path = dbf::Table::create(fileIn(folder, layout.file, ".DBF"), layout.fields);
    if (layout.indexes.empty()) return path;
    auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    for (const auto& i : layout.indexes) {
        if (auto p = buildIndexFile(*t, fileIn(folder, i.tag, ".NTX"), i.key))
            throw dbf::TableError(dbf::TableError::Kind::Usage, layout.file,
                                  "Chave " + i.key + " de " + i.tag + ": " + p->message);
    }
    t->close();
    return path;
}

}  // namespace rv::schema
