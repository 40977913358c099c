#include "platform/expr/expr.h"

#include "platform/text/date.h"
#include "platform/text/xbase.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rv::expr {

namespace {

// The longest string the runtime makes; a width beyond it comes only from a
// damaged or hostile expression and is refused before anything is built.
constexpr int kMaxText = 65535;

enum class Op {
    Literal, Field, Neg, Not, Add, Sub, Mul, Div, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, In, And, Or, Call
};

enum class Fn {
    Substr, Left, Right, Upper, Lower, Trim, Ltrim, Alltrim, Len, Val, Str, Strzero, Padr, Padl,
    Padc, Dtos, Iif, Descend, Abs, Int, Round, Empty
};

struct FnInfo {
    const char* name;
    Fn fn;
    int minArgs, maxArgs;
};

const FnInfo kFunctions[] = {
    {"SUBS", Fn::Substr, 2, 3},    {"SUBSTR", Fn::Substr, 2, 3}, {"LEFT", Fn::Left, 2, 2},
    {"RIGHT", Fn::Right, 2, 2},    {"UPPER", Fn::Upper, 1, 1},   {"LOWER", Fn::Lower, 1, 1},
    {"TRIM", Fn::Trim, 1, 1},      {"RTRIM", Fn::Trim, 1, 1},    {"LTRIM", Fn::Ltrim, 1, 1},
    {"ALLTRIM", Fn::Alltrim, 1, 1}, {"LEN", Fn::Len, 1, 1},      {"VAL", Fn::Val, 1, 1},
    {"STR", Fn::Str, 1, 3},        {"STRZERO", Fn::Strzero, 1, 3}, {"PADR", Fn::Padr, 2, 3},
    {"PADL", Fn::Padl, 2, 3},      {"PADC", Fn::Padc, 2, 3},     {"DTOS", Fn::Dtos, 1, 1},
    {"IIF", Fn::Iif, 3, 3},        {"IF", Fn::Iif, 3, 3},        {"DESCEND", Fn::Descend, 1, 1},
    {"ABS", Fn::Abs, 1, 1},        {"INT", Fn::Int, 1, 1},       {"ROUND", Fn::Round, 2, 2},
    {"EMPTY", Fn::Empty, 1, 1},
};

}  // namespace

struct Node {
    Op op = Op::Literal;
    Value literal;
    std::string alias, name;  // Field
    Fn fn = Fn::Substr;       // Call
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using NodeP = std::shared_ptr<const Node>;

const char* typeName(Type t) {
    switch (t) {
        case Type::Text: return "texto";
        case Type::Number: return "numero";
        case Type::Logical: return "logico";
        case Type::Date: return "data";
    }
    return "?";
}

// ---------------------------------------------------------------- parser

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    NodeP parseAll() {
        NodeP n = parseOr();
        skipSpace();
        if (pos_ < s_.size()) fail("texto inesperado");
        return n;
    }

private:
    std::string_view s_;
    size_t pos_ = 0;

    [[noreturn]] void fail(const std::string& what) const {
        throw ExprError("Expressao invalida (" + what + " na posicao " + std::to_string(pos_ + 1) +
                        "): " + std::string(s_));
    }

    void skipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }

    // Matches a dotted word such as .AND. (case-insensitive).
    bool acceptDotWord(const char* word) {
        skipSpace();
        size_t n = std::strlen(word);
        if (!iequals(std::string_view(s_).substr(pos_, n), word)) return false;
        pos_ += n;
        return true;
    }

    bool accept(const char* tok) {
        skipSpace();
        size_t n = std::strlen(tok);
        if (s_.substr(pos_, n) != tok) return false;
        pos_ += n;
        return true;
    }

    static NodeP make(Op op, std::vector<NodeP> args) {
        auto n = std::make_shared<Node>();
        n->op = op;
        n->args = std::move(args);
        return n;
    }

    NodeP parseOr() {
        NodeP l = parseAnd();
        while (acceptDotWord(".OR.")) l = make(Op::Or, {l, parseAnd()});
        return l;
    }
    NodeP parseAnd() {
        NodeP l = parseNot();
        while (acceptDotWord(".AND.")) l = make(Op::And, {l, parseNot()});
        return l;
    }
    NodeP parseNot() {
        if (acceptDotWord(".NOT.")) return make(Op::Not, {parseNot()});
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '!' && s_.substr(pos_, 2) != "!=") {
            ++pos_;
            return make(Op::Not, {parseNot()});
        }
        return parseCompare();
    }
    NodeP parseCompare() {
        NodeP l = parseAdd();
        struct { const char* tok; Op op; } ops[] = {
            {"==", Op::ExactEq}, {"!=", Op::Ne}, {"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
            {"=", Op::Eq},       {"#", Op::Ne},  {"<", Op::Lt},  {">", Op::Gt},  {"$", Op::In},
        };
        for (auto& o : ops)
            if (accept(o.tok)) return make(o.op, {l, parseAdd()});
        return l;
    }
    NodeP parseAdd() {
        NodeP l = parseMul();
        for (;;) {
            if (accept("+")) l = make(Op::Add, {l, parseMul()});
            else if (peekMinus()) { ++pos_; l = make(Op::Sub, {l, parseMul()}); }
            else return l;
        }
    }
    bool peekMinus() {
        skipSpace();
        // "->" belongs to an alias, never to a subtraction.
        return pos_ < s_.size() && s_[pos_] == '-' && s_.substr(pos_, 2) != "->";
    }
    NodeP parseMul() {
        NodeP l = parseUnary();
        for (;;) {
            if (accept("*")) l = make(Op::Mul, {l, parseUnary()});
            else if (accept("/")) l = make(Op::Div, {l, parseUnary()});
            else return l;
        }
    }
    NodeP parseUnary() {
        if (peekMinus()) { ++pos_; return make(Op::Neg, {parseUnary()}); }
        if (accept("+")) return parseUnary();
        return parsePrimary();
    }

    NodeP literal(Value v) {
        auto n = std::make_shared<Node>();
        n->op = Op::Literal;
        n->literal = std::move(v);
        return n;
    }

    NodeP parsePrimary() {
        skipSpace();
        if (pos_ >= s_.size()) fail("fim inesperado");
        char c = s_[pos_];
        if (c == '(') {
            ++pos_;
            NodeP n = parseOr();
            if (!accept(")")) fail("falta \")\"");
            return n;
        }
        if (c == '"' || c == '\'' || c == '[') {
            char close = c == '[' ? ']' : c;
            size_t end = s_.find(close, pos_ + 1);
            if (end == std::string_view::npos) fail("texto sem fim");
            std::string text(s_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = end + 1;
            return literal(Value::ofText(std::move(text)));
        }
        if (acceptDotWord(".T.") || acceptDotWord(".Y.")) return literal(Value::ofLogical(true));
        if (acceptDotWord(".F.") || acceptDotWord(".N.")) return literal(Value::ofLogical(false));
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && pos_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
            size_t start = pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            int decimals = 0;
            if (pos_ < s_.size() && s_[pos_] == '.' && pos_ + 1 < s_.size() &&
                std::isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
                ++pos_;
                while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) { ++pos_; ++decimals; }
            }
            return literal(Value::ofNumberText(s_.substr(start, pos_ - start), -1, decimals ? decimals : -1));
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::string word = identifier();
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == '(') {
                ++pos_;
                return call(word);
            }
            if (s_.substr(pos_, 2) == "->") {
                pos_ += 2;
                skipSpace();
                if (pos_ >= s_.size() || !(std::isalpha(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
                    fail("falta o campo depois de \"->\"");
                auto n = std::make_shared<Node>();
                n->op = Op::Field;
                n->alias = asciiUpper(word);
                n->name = asciiUpper(identifier());
                return n;
            }
            auto n = std::make_shared<Node>();
            n->op = Op::Field;
            n->name = asciiUpper(word);
            return n;
        }
        fail(std::string("caractere \"") + c + "\"");
    }

    std::string identifier() {
        size_t start = pos_;
        while (pos_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
            ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }

    NodeP call(const std::string& word) {
        std::string up = asciiUpper(word);
        const FnInfo* info = nullptr;
        for (auto& f : kFunctions)
            if (up == f.name) info = &f;
        if (!info) fail("funcao desconhecida " + up + "()");
        auto n = std::make_shared<Node>();
        n->op = Op::Call;
        n->fn = info->fn;
        n->name = up;
        if (!accept(")")) {
            for (;;) {
                n->args.push_back(parseOr());
                if (accept(")")) break;
                if (!accept(",")) fail("falta \",\" ou \")\"");
            }
        }
        int argc = int(n->args.size());
        if (argc < info->minArgs || argc > info->maxArgs) fail("numero de argumentos de " + up + "()");
        return n;
    }
};

// ---------------------------------------------------------------- evaluation

struct Evaluator {
    const FieldSource& fields;
    const std::string& source;

    [[noreturn]] void fail(const std::string& what) const {
        throw ExprError(what + " em: " + source);
    }

    void need(const Value& v, Type t, const char* where) const {
        if (v.type != t)
            fail(std::string("Tipo ") + typeName(v.type) + " onde se espera " + typeName(t) + " (" + where + ")");
    }

    double num(const NodeP& n, const char* where) const {
        Value v = eval(n);
        need(v, Type::Number, where);
        return v.number;
    }
    Value numberValue(const NodeP& n, const char* where) const {
        Value v = eval(n);
        need(v, Type::Number, where);
        return v;
    }

    // A result of `op` on two exact operands, exact while it stays in the
    // decimal range; `near` otherwise.
    template <class Op>
    static Value exactOr(const Value& a, const Value& b, Op op, double near) {
        if (a.exact && b.exact) {
            try {
                return Value::ofDecimal(op(*a.exact, *b.exact));
            } catch (const std::exception&) {
            }
        }
        return Value::ofNumber(near);
    }
    int integer(const NodeP& n, const char* where) const {
        double d = num(n, where);
        if (!(d > -1e9 && d < 1e9)) fail(std::string("Numero fora da faixa (") + where + ")");
        return int(d >= 0 ? std::floor(d) : std::ceil(d));
    }
    std::string text(const NodeP& n, const char* where) const {
        Value v = eval(n);
        need(v, Type::Text, where);
        return std::move(v.text);
    }

    static int compareBytes(std::string_view a, std::string_view b) {
        size_t n = std::min(a.size(), b.size());
        int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
        if (c != 0) return c < 0 ? -1 : 1;
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    }

    // Comparison of two values; text follows the prefix rule when `prefix`
    // (the left side equals a shorter right side that it begins with).
    int compare(const Value& a, const Value& b, bool prefix) const {
        if (a.type != b.type)
            fail(std::string("Comparacao de ") + typeName(a.type) + " com " + typeName(b.type));
        switch (a.type) {
            case Type::Text:
            case Type::Date: {
                std::string_view l = a.text, r = b.text;
                if (prefix && a.type == Type::Text && l.size() > r.size()) l = l.substr(0, r.size());
                return compareBytes(l, r);
            }
            case Type::Number:
                if (a.exact && b.exact) return *a.exact < *b.exact ? -1 : *a.exact > *b.exact ? 1 : 0;
                return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
            case Type::Logical: return int(a.logical) - int(b.logical);
        }
        return 0;
    }

    static Value negated(const Value& v) {
        Value r = Value::ofNumber(-v.number, v.width, v.decimals);
        if (v.exact) r.exact = -*v.exact;
        return r;
    }

    Value eval(const NodeP& n) const {
        switch (n->op) {
            case Op::Literal: return n->literal;
            case Op::Field: {
                auto v = fields.field(n->alias, n->name);
                if (!v) fail("Campo inexistente " + (n->alias.empty() ? "" : n->alias + "->") + n->name);
                return std::move(*v);
            }
            case Op::Neg: {
                Value v = eval(n->args[0]);
                need(v, Type::Number, "-");
                return negated(v);
            }
            case Op::Not: {
                Value v = eval(n->args[0]);
                need(v, Type::Logical, ".NOT.");
                return Value::ofLogical(!v.logical);
            }
            case Op::And: {
                Value a = eval(n->args[0]);
                need(a, Type::Logical, ".AND.");
                if (!a.logical) return a;
                Value b = eval(n->args[1]);
                need(b, Type::Logical, ".AND.");
                return b;
            }
            case Op::Or: {
                Value a = eval(n->args[0]);
                need(a, Type::Logical, ".OR.");
                if (a.logical) return a;
                Value b = eval(n->args[1]);
                need(b, Type::Logical, ".OR.");
                return b;
            }
            case Op::Add: return add(eval(n->args[0]), eval(n->args[1]));
            case Op::Sub: return sub(eval(n->args[0]), eval(n->args[1]));
            case Op::Mul: {
                Value a = numberValue(n->args[0], "*"), b = numberValue(n->args[1], "*");
                return exactOr(a, b, [](const Decimal& x, const Decimal& y) { return x * y; }, a.number * b.number);
            }
            case Op::Div: {
                double a = num(n->args[0], "/"), b = num(n->args[1], "/");
                // A division by zero gives 0, as the error handler answers it.
                return Value::ofNumber(b == 0 ? 0 : a / b);
            }
            case Op::Eq: return Value::ofLogical(compare(eval(n->args[0]), eval(n->args[1]), true) == 0);
            case Op::ExactEq: return Value::ofLogical(compare(eval(n->args[0]), eval(n->args[1]), false) == 0);
            case Op::Ne: return Value::ofLogical(compare(eval(n->args[0]), eval(n->args[1]), true) != 0);
            case Op::Lt: return Value::ofLogical(compare(eval(n->args[0]), eval(n->args[1]), true) < 0);
            case Op::Le: return Value::ofLogical(compare(eval(n->args[0]), eval(n->args[1]), true) <= 0);
            case Op::Gt: return Value::ofLogical(compare(eval(n->args[0]), eval(n->args[1]), true) > 0);
            case Op::Ge: return Value::ofLogical(compare(eval(n->args[0]), eval(n->args[1]), true) >= 0);
            case Op::In: {
                std::string a = text(n->args[0], "$"), b = text(n->args[1], "$");
                return Value::ofLogical(b.find(a) != std::string::npos);
            }
            case Op::Call: return call(*n);
        }
        fail("Expressao invalida");
    }

    Value add(const Value& a, const Value& b) const {
        if (a.type == Type::Text && b.type == Type::Text) return Value::ofText(a.text + b.text);
        if (a.type == Type::Number && b.type == Type::Number)
            return exactOr(a, b, [](const Decimal& x, const Decimal& y) { return x + y; }, a.number + b.number);
        if (a.type == Type::Date && b.type == Type::Number) return addDays(a, b.number);
        if (a.type == Type::Number && b.type == Type::Date) return addDays(b, a.number);
        fail(std::string("Soma de ") + typeName(a.type) + " com " + typeName(b.type));
    }

    Value sub(const Value& a, const Value& b) const {
        if (a.type == Type::Text && b.type == Type::Text) {
            // xBase "-": the left side's trailing blanks move to the end.
            size_t end = a.text.find_last_not_of(' ');
            std::string head = end == std::string::npos ? std::string() : a.text.substr(0, end + 1);
            std::string r = head + b.text;
            r.resize(a.text.size() + b.text.size(), ' ');
            return Value::ofText(std::move(r));
        }
        if (a.type == Type::Number && b.type == Type::Number)
            return exactOr(a, b, [](const Decimal& x, const Decimal& y) { return x - y; }, a.number - b.number);
        if (a.type == Type::Date && b.type == Type::Number) return addDays(a, -b.number);
        if (a.type == Type::Date && b.type == Type::Date) {
            long da = serial(a.text), db = serial(b.text);
            return Value::ofDecimal(Decimal::fromInt(da - db));
        }
        fail(std::string("Subtracao de ") + typeName(a.type) + " com " + typeName(b.type));
    }

    static long serial(const std::string& ymd) {
        if (ymd.size() != 8 || ymd.find_first_not_of("0123456789") != std::string::npos) return 0;
        return toSerial(Ymd{std::stoi(ymd.substr(0, 4)), std::stoi(ymd.substr(4, 2)), std::stoi(ymd.substr(6, 2))});
    }
    static std::string fromSerial(long z) { return ymdToKey(rv::fromSerial(z)); }
    Value addDays(const Value& date, double days) const {
        if (date.text.find_first_not_of(' ') == std::string::npos) return date;
        // A date holds the years 1 to 9999: a day count beyond their span
        // (or no number at all) cannot give one.
        constexpr double kSpan = 3660000.0;
        if (!(std::fabs(days) <= kSpan)) fail("Data fora do intervalo");
        Ymd d = rv::fromSerial(serial(date.text) + long(days));
        if (d.year < 1 || d.year > 9999) fail("Data fora do intervalo");
        return Value::ofDate(ymdToKey(d));
    }

    static std::string pad(std::string s, int n, char fill, int side) {
        if (n <= 0) return {};
        size_t w = size_t(n);
        if (s.size() >= w) return side == 1 ? s.substr(s.size() - w) : s.substr(0, w);
        size_t missing = w - s.size();
        if (side == 0) return s + std::string(missing, fill);
        if (side == 1) return std::string(missing, fill) + s;
        size_t left = missing / 2;
        return std::string(left, fill) + s + std::string(missing - left, fill);
    }

    // A value as PADR/PADL see it: numbers through STR, dates as yyyymmdd.
    std::string asText(const Value& v) const {
        switch (v.type) {
            case Type::Text: return v.text;
            case Type::Number: {
                std::string s = strOf(v, v.width > 0 ? v.width : 10, v.decimals > 0 ? v.decimals : 0);
                size_t b = s.find_first_not_of(' ');
                return b == std::string::npos ? std::string() : s.substr(b);
            }
            case Type::Date: return v.text;
            case Type::Logical: return v.logical ? "T" : "F";
        }
        return {};
    }

    Value call(const Node& n) const {
        const auto& a = n.args;
        const char* w = n.name.c_str();
        switch (n.fn) {
            case Fn::Substr: {
                std::string s = text(a[0], w);
                int start = integer(a[1], w);
                long len = a.size() > 2 ? integer(a[2], w) : long(s.size());
                long size = long(s.size());
                long from = start > 0 ? start - 1 : start < 0 ? std::max(0L, size + start) : 0;
                if (from >= size || len <= 0) return Value::ofText("");
                return Value::ofText(s.substr(size_t(from), size_t(std::min(len, size - from))));
            }
            case Fn::Left: {
                std::string s = text(a[0], w);
                int k = integer(a[1], w);
                return Value::ofText(k <= 0 ? "" : s.substr(0, size_t(k)));
            }
            case Fn::Right: {
                std::string s = text(a[0], w);
                int k = integer(a[1], w);
                if (k <= 0) return Value::ofText("");
                return Value::ofText(size_t(k) >= s.size() ? s : s.substr(s.size() - size_t(k)));
            }
            case Fn::Upper: return Value::ofText(rv::upper(text(a[0], w)));
            case Fn::Lower: return Value::ofText(rv::lower(text(a[0], w)));
            case Fn::Trim: {
                std::string s = text(a[0], w);
                size_t e = s.find_last_not_of(' ');
                return Value::ofText(e == std::string::npos ? "" : s.substr(0, e + 1));
            }
            case Fn::Ltrim: {
                std::string s = text(a[0], w);
                size_t b = s.find_first_not_of(' ');
                return Value::ofText(b == std::string::npos ? "" : s.substr(b));
            }
            case Fn::Alltrim: {
                std::string s = text(a[0], w);
                size_t b = s.find_first_not_of(' ');
                if (b == std::string::npos) return Value::ofText("");
                return Value::ofText(s.substr(b, s.find_last_not_of(' ') - b + 1));
            }
            case Fn::Len: {
                Value v = eval(a[0]);
                if (v.type != Type::Text && v.type != Type::Date) need(v, Type::Text, w);
                return Value::ofDecimal(Decimal::fromInt(std::int64_t(v.text.size())));
            }
            case Fn::Val: {
                std::string s = text(a[0], w);
                // The leading number only, as VAL reads it ("12.5abc" is 12.5).
                size_t i = s.find_first_not_of(' ');
                if (i == std::string::npos) return Value::ofDecimal(Decimal());
                size_t e = i;
                if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
                int decimals = 0;
                while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) ++e;
                if (e < s.size() && s[e] == '.') {
                    ++e;
                    while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) { ++e; ++decimals; }
                }
                return Value::ofNumberText(std::string_view(s).substr(i, e - i), -1, decimals ? decimals : -1);
            }
            case Fn::Str:
            case Fn::Strzero: {
                Value v = eval(a[0]);
                need(v, Type::Number, w);
                int width = a.size() > 1 ? integer(a[1], w) : (v.width > 0 ? v.width : 10);
                int dec = a.size() > 2 ? integer(a[2], w) : (a.size() > 1 ? 0 : std::max(v.decimals, 0));
                if (width <= 0 || width > 255 || dec < 0 || dec > 255)
                    fail(std::string("Tamanho invalido em ") + w + "()");
                std::string s = strOf(v, width, dec);
                if (n.fn == Fn::Strzero && s[0] != '*') {
                    bool negative = s.find('-') != std::string::npos;
                    for (auto& c : s)
                        if (c == ' ' || c == '-') c = '0';
                    if (negative) s[0] = '-';
                }
                return Value::ofText(s);
            }
            case Fn::Padr:
            case Fn::Padl:
            case Fn::Padc: {
                std::string s = asText(eval(a[0]));
                int k = integer(a[1], w);
                if (k > kMaxText) fail(std::string("Tamanho invalido em ") + w + "()");
                char fill = ' ';
                if (a.size() > 2) {
                    std::string f = text(a[2], w);
                    if (!f.empty()) fill = f[0];
                }
                return Value::ofText(pad(std::move(s), k, fill, n.fn == Fn::Padr ? 0 : n.fn == Fn::Padl ? 1 : 2));
            }
            case Fn::Dtos: {
                Value v = eval(a[0]);
                need(v, Type::Date, w);
                return Value::ofText(v.text.find_first_not_of(' ') == std::string::npos ? std::string(8, ' ') : v.text);
            }
            case Fn::Iif: {
                Value c = eval(a[0]);
                need(c, Type::Logical, w);
                return eval(c.logical ? a[1] : a[2]);
            }
            case Fn::Descend: {
                Value v = eval(a[0]);
                switch (v.type) {
                    case Type::Text:
                        for (auto& c : v.text) c = char((256 - static_cast<unsigned char>(c)) & 0xFF);
                        return v;
                    case Type::Number: return negated(v);
                    case Type::Date: return Value::ofDecimal(Decimal::fromInt(-serial(v.text)));
                    case Type::Logical: return Value::ofLogical(!v.logical);
                }
                return v;
            }
            case Fn::Abs: {
                Value v = numberValue(a[0], w);
                return v.number < 0 || (v.exact && v.exact->isNegative()) ? negated(v) : v;
            }
            case Fn::Int: {
                Value v = numberValue(a[0], w);
                if (v.exact) {
                    std::int64_t p = 1;
                    for (int i = 0; i < v.exact->scale(); ++i) p *= 10;
                    return Value::ofDecimal(Decimal::fromInt(v.exact->units() / p));
                }
                return Value::ofNumber(std::trunc(v.number));
            }
            case Fn::Round: {
                Value v = numberValue(a[0], w);
                double x = v.number;
                int d = integer(a[1], w);
                if (v.exact && d >= 0 && d <= Decimal::kMaxScale) {
                    try {
                        return Value::ofDecimal(v.exact->rescaled(d), -1, d > 0 ? d : -1);
                    } catch (const std::exception&) {
                    }
                }
                double f = std::pow(10.0, d);
                double r = std::round(x * f * (1 + 1e-15 * (x < 0 ? -1 : 1))) / f;
                return Value::ofNumber(r, -1, d > 0 ? d : -1);
            }
            case Fn::Empty: {
                Value v = eval(a[0]);
                switch (v.type) {
                    case Type::Text:
                    case Type::Date: return Value::ofLogical(v.text.find_first_not_of(" \t\r\n") == std::string::npos);
                    case Type::Number: return Value::ofLogical(v.exact ? v.exact->isZero() : v.number == 0);
                    case Type::Logical: return Value::ofLogical(!v.logical);
                }
                return Value::ofLogical(false);
            }
        }
        fail("Funcao invalida");
    }
};

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression Expression::compile(std::string_view source) {
    Expression e;
    e.source_ = std::string(source);
    if (source.find_first_not_of(" \t") == std::string_view::npos) throw ExprError("Expressao vazia");
    e.root_ = Parser(source).parseAll();
    return e;
}

Value Expression::eval(const FieldSource& fields) const {
    if (!root_) throw ExprError("Expressao vazia");
    return Evaluator{fields, source_}.eval(root_);
}

namespace {
bool collectSegments(const Node& n, std::vector<KeySegment>& out) {
    auto literalInt = [](const Node& a, int& v) {
        bool neg = a.op == Op::Neg && !a.args.empty();
        const Node& lit = neg ? *a.args[0] : a;
        if (lit.op != Op::Literal || lit.literal.type != Type::Number) return false;
        double d = neg ? -lit.literal.number : lit.literal.number;
        if (d != std::floor(d) || d < -100000 || d > 100000) return false;
        v = int(d);
        return true;
    };
    switch (n.op) {
        case Op::Add: return collectSegments(*n.args[0], out) && collectSegments(*n.args[1], out);
        case Op::Field: {
            KeySegment s;
            s.alias = n.alias;
            s.field = n.name;
            out.push_back(s);
            return true;
        }
        case Op::Call: {
            if (n.args.empty() || n.args[0]->op != Op::Field) return false;
            KeySegment s;
            s.alias = n.args[0]->alias;
            s.field = n.args[0]->name;
            if (n.fn == Fn::Substr) {
                s.kind = KeySegment::Part;
                if (!literalInt(*n.args[1], s.start)) return false;
                if (n.args.size() > 2 && !literalInt(*n.args[2], s.length)) return false;
                if (n.args.size() > 2 && s.length < 0) return false;
            } else if (n.fn == Fn::Str) {
                s.kind = KeySegment::Str;
                s.width = -1;
                s.decimals = -1;
                if (n.args.size() > 1 && !literalInt(*n.args[1], s.width)) return false;
                if (n.args.size() > 2 && !literalInt(*n.args[2], s.decimals)) return false;
                if (n.args.size() == 2) s.decimals = 0;
                if (n.args.size() > 1 && (s.width <= 0 || s.width > 255)) return false;
                if (s.decimals < -1 || s.decimals > 255) return false;
            } else {
                return false;
            }
            out.push_back(s);
            return true;
        }
        default: return false;
    }
}
}  // namespace

std::optional<std::vector<KeySegment>> Expression::segments() const {
    std::vector<KeySegment> out;
    if (!root_ || !collectSegments(*root_, out)) return std::nullopt;
    return out;
}

bool Expression::test(const FieldSource& fields) const {
    Value v = eval(fields);
    if (v.type != Type::Logical) throw ExprError("A condicao nao e logica: " + source_);
    return v.logical;
}

std::string strOf(double n, int width, int decimals) {
    if (width <= 0) return {};
    if (decimals < 0) decimals = 0;
    // Round half away from zero on the decimal digits, not on the binary value
    // (2.675 is stored a hair below and must still round up).
    double scale = std::pow(10.0, decimals);
    double scaled = std::fabs(n) * scale;
    double rounded = std::floor(scaled + 0.5 + scaled * 1e-15);
    char buf[400];
    if (rounded >= 1e300) return std::string(size_t(width), '*');
    std::snprintf(buf, sizeof buf, "%.0f", rounded);
    std::string digits = buf;
    if (decimals > 0) {
        if (digits.size() <= size_t(decimals)) digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - size_t(decimals), ".");
    }
    if (n < 0 && rounded != 0) digits.insert(0, "-");
    if (digits.size() > size_t(width)) return std::string(size_t(width), '*');
    return std::string(size_t(width) - digits.size(), ' ') + digits;
}

std::string strOf(const Value& v, int width, int decimals) {
    if (!v.exact) return strOf(v.number, width, decimals);
    if (width <= 0) return {};
    return rv::str(*v.exact, width, decimals < 0 ? 0 : decimals);
}

Value Value::ofNumberText(std::string_view text, int width, int decimals) {
    // Every decimal written is kept (a field may hold more than it declares).
    int scale = decimals > 0 ? decimals : 0;
    if (auto dot = text.find('.'); dot != std::string_view::npos) {
        auto end = text.find_last_not_of(' ');
        scale = std::max(scale, int(end - dot));
    }
    if (scale <= Decimal::kMaxScale) {
        try {
            return ofDecimal(Decimal::parse(text, scale), width, decimals);
        } catch (const std::exception&) {
        }
    }
    return ofNumber(valOf(text), width, decimals);
}

double valOf(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool any = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; any = true; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { ++i; any = true; }
    }
    if (!any) return 0;
    return std::strtod(std::string(s.substr(start, i - start)).c_str(), nullptr);
}

int keySizeOf(const Value& v) {
    switch (v.type) {
        case Type::Text: return int(v.text.size());
        case Type::Date: return 8;
        case Type::Logical: return 1;
        case Type::Number:
            if (v.width > 0) return v.width;
            return v.decimals > 0 ? 11 + v.decimals : 10;
    }
    return 0;
}

int keyDecimalsOf(const Value& v) {
    return v.type == Type::Number && v.decimals > 0 ? v.decimals : 0;
}

std::string keyOf(const Value& v, int size, int decimals) {
    if (size <= 0) return {};
    std::string k;
    switch (v.type) {
        case Type::Text: k = v.text; break;
        case Type::Date:
            k = v.text.find_first_not_of(' ') == std::string::npos ? std::string(8, ' ') : v.text;
            break;
        case Type::Logical: k = v.logical ? "T" : "F"; break;
        case Type::Number: {
            const bool below = v.exact ? v.exact->isNegative() : v.number < 0;
            Value magnitude = v;
            if (below) {
                magnitude.number = -v.number;
                if (v.exact) magnitude.exact = -*v.exact;
            }
            k = strOf(magnitude, size, decimals);
            for (auto& c : k)
                if (c == ' ') c = '0';
            bool negative = below && k.find_first_not_of("0.") != std::string::npos;
            if (negative)
                for (auto& c : k) c = char(0x5C - static_cast<unsigned char>(c));
            return k;
        }
    }
    k.resize(size_t(size), ' ');
    return k;
}

}  // namespace rv::expr
