#pragma once
// The restricted xBase expression language of index keys, browse columns and
// filter conditions. It is not a macro engine: an expression is parsed once
// into a tree and evaluated against a field source; nothing in the text can
// reach anything but the record's fields and the functions listed below.
//
//   field names (case-insensitive), alias->field
//   "text" 'text' [text], numbers (12, 3.5), .T. .F.
//   + - (text and numbers; dates plus/minus days), * / (numbers; /0 gives 0)
//   = == != <> # < <= > >= $, .AND. .OR. .NOT. !
//   SUBS/SUBSTR LEFT RIGHT UPPER LOWER TRIM RTRIM LTRIM ALLTRIM LEN VAL
//   STR(n[,w[,d]]) STRZERO(n[,w[,d]]) PADR PADL PADC DTOS IIF/IF DESCEND
//   ABS INT ROUND EMPTY
//
// An identifier is a function only when "(" follows it, so FOR, VAL or STR
// alone are field names.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/decimal.h"

namespace rv::expr {

// A text that is not an expression of the language, an unknown function, a
// field the source does not have, or operands of the wrong type.
class ExprError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Type { Text, Number, Logical, Date };

struct Value {
    Type type = Type::Text;
    std::string text;      // Text; Date as "yyyymmdd" (8 blanks when empty)
    double number = 0;     // Number (near value)
    // A number's exact decimal value, when it has one: read from a field or
    // written as a literal, and kept by + - * and the functions that keep
    // it; comparisons, STR() and keys use it, so 0.1 + 0.2 = 0.3 and sums of
    // N fields round as the decimals say. Empty after a division or a value
    // beyond the decimal range (then `number` is all there is).
    std::optional<Decimal> exact;
    bool logical = false;  // Logical
    // Width and decimals of a number read from a field (STR with one argument
    // and numeric keys use them); -1 when the number was computed.
    int width = -1;
    int decimals = -1;

    static Value ofText(std::string s) { Value v; v.text = std::move(s); return v; }
    static Value ofNumber(double n, int width = -1, int decimals = -1) {
        Value v; v.type = Type::Number; v.number = n; v.width = width; v.decimals = decimals; return v;
    }
    static Value ofDecimal(const Decimal& d, int width = -1, int decimals = -1) {
        Value v = ofNumber(d.toDouble(), width, decimals); v.exact = d; return v;
    }
    // The number written in `text` ("  -12.50", blanks = 0), exact when it
    // reads as a decimal; otherwise as VAL() reads it.
    static Value ofNumberText(std::string_view text, int width = -1, int decimals = -1);
    static Value ofLogical(bool b) { Value v; v.type = Type::Logical; v.logical = b; return v; }
    static Value ofDate(std::string yyyymmdd) { Value v; v.type = Type::Date; v.text = std::move(yyyymmdd); return v; }
};

// Where field values come from: the current record of a work area. `alias`
// is empty for the current area; names arrive as written (any case).
// Returns nullopt when there is no such field (or alias).
class FieldSource {
public:
    virtual ~FieldSource() = default;
    virtual std::optional<Value> field(std::string_view alias, std::string_view name) const = 0;
};

struct Node;

// One piece of a key made only of field slices: the field whole, a part of
// it (SUBS with literal numbers; start 1-based), or STR of a numeric field
// with literal width and decimals.
struct KeySegment {
    std::string alias, field;  // field name upper case
    enum Kind { Whole, Part, Str } kind = Whole;
    int start = 1, length = -1;  // Part; length -1 = to the end
    int width = 10, decimals = 0;  // Str; width -1 = the field's own
};

class Expression {
public:
    // Throws ExprError when `source` is not an expression of the language.
    static Expression compile(std::string_view source);

    Expression();
    ~Expression();
    Expression(const Expression&);
    Expression& operator=(const Expression&);
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Throws ExprError for a missing field or mistyped operands.
    Value eval(const FieldSource& fields) const;
    // eval() that must give a logical value (filter conditions).
    bool test(const FieldSource& fields) const;
    const std::string& source() const { return source_; }
    // The expression as field slices joined by "+", when it is only that
    // (most index keys are); nullopt otherwise.
    std::optional<std::vector<KeySegment>> segments() const;

private:
    std::string source_;
    std::shared_ptr<const Node> root_;
};

// Text forms shared with the rest of the engine.
// STR(): right-aligned in `width`, `decimals` decimals, rounded half away from
// zero; asterisks when it does not fit.
std::string strOf(double n, int width, int decimals);
// The same for a number value, from its exact decimal when it has one.
std::string strOf(const Value& number, int width, int decimals);
// VAL(): the number at the start of the text (blanks skipped), 0 when none.
double valOf(std::string_view s);

// The index key of a value, `size` bytes long: text padded with blanks or
// cut; dates as yyyymmdd; logicals "T"/"F"; numbers in the family's sortable
// form: STR() in `size` columns with leading blanks as zeros, and for a
// negative number every character c turned into 0x5C - c, so that negative
// numbers sort below positive ones and larger magnitudes lower.
std::string keyOf(const Value& v, int size, int decimals);
// The key size an expression's value needs (text length, 8 for dates, 1 for
// logicals, the field's width or 10 plus decimals for numbers).
int keySizeOf(const Value& v);
int keyDecimalsOf(const Value& v);

}  // namespace rv::expr
