#pragma once
// The columns of a list: each an expression over the list's table (through
// the restricted evaluator, platform/expr) or a callable, turned into the
// text shown for the table's current record; and the row colour.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/runtime.h"

namespace rv {

namespace dbf {
class Table;
}

// Another work area by alias, for expressions that name their table
// ("X->FIELD"); nullptr when there is none.
using AliasResolver = std::function<const dbf::Table*(std::string_view alias)>;

// One column of a list: an expression over the list's table, or a callable.
struct QvColumn {
    using Fn = std::function<std::string(const dbf::Table&)>;
    QvColumn() = default;
    QvColumn(std::string e, std::string h = {}, int w = 0, int j = 0)
        : expr(std::move(e)), header(std::move(h)), width(w), justify(j) {}
    QvColumn(Fn f, std::string h, int w = 0, int j = 0)
        : header(std::move(h)), width(w), justify(j), fn(std::move(f)) {}

    std::string expr;    // "DES", "str(COD,6)", "BAN+' '+AGE", "X->NOM", "IF(...)"
    std::string header;
    int width = 0;       // characters; 0: the column's own
    int justify = 0;     // 0 left, 1 right, 2 centred
    Fn fn;  // used instead of expr when set
};

// The column's text for the table's current record: a text as it is, a
// number by STR (the field's width and decimals, else 10 wide), a date as
// "dd/mm/yyyy", a logical ".T."/".F.". An expression that cannot be
// evaluated gives an empty text.
class ColumnText {
public:
    ColumnText(const QvColumn& c, std::string alias = {}, AliasResolver others = {});
    std::string operator()(const dbf::Table& t) const;
    // Whether the expression compiled (callables always).
    bool ok() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d_;
};

// The row colour: an expression giving a Windows colour number
// (r + g * 256 + b * 65536), or a callable; 0 or nothing keeps the zebra.
using RowColourFn = std::function<std::optional<Rgb>(const dbf::Table&)>;
RowColourFn rowColourOf(const std::string& expression, std::string alias = {}, AliasResolver others = {});

}  // namespace rv
