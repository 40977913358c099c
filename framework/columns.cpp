/*
 * Turns list columns and row colour rules into callables run against a table's current record. An
 * expression is compiled once, when the ColumnText or colour function is built, then evaluated on
 * every call with its fields found through the table, the alias and the resolver. Errors of the
 * expression engine end here as an empty text or no colour, so a bad expression does not stop the
 * caller.
 */
#include "framework/columns.h"

#include <algorithm>

#include "platform/dbf/index_keys.h"
#include "platform/dbf/table.h"
#include "platform/expr/expr.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

std::string textOf(const expr::Value& v) {
    switch (v.type) {
        case expr::Type::Number:
            if (v.width > 0) return expr::strOf(v, v.width, std::max(v.decimals, 0));
            // Without a field width, 12 shows no decimals and 12.5 shows as 12.50.
            return expr::strOf(v, 10, v.number == static_cast<long long>(v.number) ? 0 : 2);
        case expr::Type::Date: {
            const std::string& k = v.text;
            // The key is yyyymmdd, so "20240305" gives "05/03/2024"; a blank or odd-length key
            // gives an empty mask of the same ten characters.
            if (k.size() != 8 || k == "        ") return "  /  /    ";
            return k.substr(6, 2) + "/" + k.substr(4, 2) + "/" + k.substr(0, 4);
        }
        case expr::Type::Logical: return v.logical ? ".T." : ".F.";
        default: return v.text;
    }
}

}  // namespace

// --- column texts ------------------------------------------------------------------

struct ColumnText::Impl {
    std::optional<expr::Expression> e;
    std::function<std::string(const dbf::Table&)> fn;
    std::string alias;
    AliasResolver others;
};

ColumnText::ColumnText(const QvColumn& c, std::string alias, AliasResolver others) : d_(std::make_shared<Impl>()) {
    d_->fn = c.fn;
    d_->alias = std::move(alias);
    d_->others = std::move(others);
    // A callable wins over the expression, which is then not even compiled.
    if (!c.fn) {
        try {
            d_->e = expr::Expression::compile(c.expr);
        } catch (const expr::ExprError&) {
        }
    }
}

bool ColumnText::ok() const { return d_->fn || d_->e; }

std::string ColumnText::operator()(const dbf::Table& t) const {
    if (d_->fn) return d_->fn(t);
    if (!d_->e) return {};
    try {
        dbf::TableFields f(t, d_->alias, d_->others);
        return textOf(d_->e->eval(f));
    } catch (const expr::ExprError&) {
        return {};
    }
}

RowColourFn rowColourOf(const std::string& expression, std::string alias, AliasResolver others) {
    if (alltrim(expression).empty()) return {};
    std::shared_ptr<expr::Expression> e;
    try {
        e = std::make_shared<expr::Expression>(expr::Expression::compile(expression));
    } catch (const expr::ExprError&) {
        return {};
    }
    // The shared pointer lets copies of this function use one compiled expression.
    return [e, alias, others](const dbf::Table& t) -> std::optional<Rgb> {
        try {
            dbf::TableFields f(t, alias, others);
            expr::Value v = e->eval(f);
            // Zero means no colour, so black cannot be asked for.
            if (v.type != expr::Type::Number || v.number <= 0) return std::nullopt;
            auto n = static_cast<long long>(v.number);
            // Red is the lowest byte: 65280 gives 0, 255, 0.
            return Rgb{int(n & 255), int((n >> 8) & 255), int((n >> 16) & 255)};
        } catch (const expr::ExprError&) {
            return std::nullopt;
        }
    };
}

}  // namespace rv
