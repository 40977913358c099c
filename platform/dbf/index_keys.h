#pragma once
// Key expressions over a table: the table's current record as a field source
// for the expression evaluator, and a compiled key (expression, optional
// condition, key size and decimals) that turns the record into its key.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/dbf/field.h"
#include "platform/expr/expr.h"

namespace rv::dbf {

class Table;

// The current record buffer of a table as seen by expressions. `alias` is the
// table's alias (alias->field with it reads this table); `others` resolves
// other aliases (work areas), when given.
class TableFields : public expr::FieldSource {
public:
    explicit TableFields(const Table& t, std::string alias = {},
                         std::function<const Table*(std::string_view)> others = {});
    std::optional<expr::Value> field(std::string_view alias, std::string_view name) const override;
    const Table& table() const { return t_; }

private:
    const Table& t_;
    std::string alias_;
    std::function<const Table*(std::string_view)> others_;
    mutable std::unordered_map<const void*, int> slots_;  // field name text -> index
};

// Fields of a raw record (delete flag first) laid out as `fields`; memo
// fields are not available here.
class RecordFields : public expr::FieldSource {
public:
    // `alias`: the table's own name, accepted in alias->field.
    explicit RecordFields(const FieldList& fields, std::string alias = {});
    void setRecord(std::string_view rec) { rec_ = rec; }
    std::optional<expr::Value> field(std::string_view alias, std::string_view name) const override;

private:
    const FieldList& fields_;
    std::string alias_;
    std::vector<int> offsets_;
    std::string_view rec_;
};

// The value of field `index` of a table's current record.
expr::Value fieldValue(const Table& t, int index);

class KeyExpr {
public:
    // Errors are TableErrors of kind BadKey naming `file` (the index file;
    // the table's, when empty and a table is at hand): a text that is not an
    // expression of the language here, one the record cannot evaluate later.
    explicit KeyExpr(const std::string& expression, const std::string& condition = {}, std::string file = {});

    const std::string& expression() const { return expr_.source(); }
    const std::string& condition() const { return condSource_; }

    // Evaluates the key on the table's current record and finds its size and
    // decimals (field widths decide, so a blank record serves as well).
    void measure(const Table& t);
    void setSize(int size, int decimals) { size_ = size; decimals_ = decimals; }
    int size() const { return size_; }
    int decimals() const { return decimals_; }

    // The key of the current record, padded or cut to size(); `included`
    // (when given) is false when the condition excludes the record.
    std::string key(const Table& t, bool* included = nullptr) const;
    std::string key(const expr::FieldSource& f, bool* included = nullptr) const;

    // Binds a key made only of field slices (see expr::KeySegment) and without
    // a condition to a record layout, so that its keys come straight from the
    // record's bytes; false when the key is of another kind.
    bool plan(const FieldList& fields);
    bool planned() const { return !plan_.empty(); }
    // The key of a raw record (delete flag first), after plan().
    std::string keyOfRecord(std::string_view rec) const;
    // The same, appended to `out` (exactly size() bytes).
    void appendKeyOfRecord(std::string_view rec, std::string& out) const;
    // The same, written to `out` (exactly size() bytes).
    void writeKeyOfRecord(std::string_view rec, char* out) const;

private:
    std::string file_;
    expr::Expression expr_;
    std::optional<expr::Expression> cond_;
    std::string condSource_;
    int size_ = 0, decimals_ = 0;
    struct Slice {
        int offset, length;  // the field in the record
        expr::KeySegment seg;
        int fieldWidth, fieldDecimals;
    };
    std::vector<Slice> plan_;
    const TableFields& fieldsOf(const Table& t) const;
    std::string keyFor(const expr::FieldSource& f, bool* included, const std::string& file) const;
    mutable std::shared_ptr<TableFields> fields_;  // of the last table asked
};

}  // namespace rv::dbf
