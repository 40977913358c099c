#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/expr/expr.h"
#include "platform/text/cp1252.h"

using namespace rv::expr;

namespace {

// Fields of a payable-like record; alias CLI holds a second area.
class Fields : public FieldSource {
public:
    std::map<std::string, Value> cur, cli;
    Fields() {
        cur["DAT"] = Value::ofText("07/03/2024");
        cur["DES"] = Value::ofText("ALUGUEL             ");
        cur["DOC"] = Value::ofText("NF123 ");
        cur["LOC"] = Value::ofText("01");
        cur["FOR"] = Value::ofNumber(42, 6, 0);
        cur["VAL"] = Value::ofNumber(-1234.5, 12, 2);
        cur["EMI"] = Value::ofDate("20240229");
        cur["LAN"] = Value::ofLogical(true);
        cli["NOM"] = Value::ofText("JOSE");
    }
    std::optional<Value> field(std::string_view alias, std::string_view name) const override {
        const auto& m = alias.empty() ? cur : alias == "CLI" ? cli : empty;
        auto it = m.find(std::string(name));
        if (it == m.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, Value> empty;
};

std::string textOf(const std::string& src) {
    Fields f;
    Value v = Expression::compile(src).eval(f);
    EXPECT_EQ(v.type, Type::Text) << src;
    return v.text;
}

}  // namespace

TEST(Expr, TextResultsTable) {
    struct Case { const char* src; const char* want; } cases[] = {
        {"subs(DAT,7,4)+subs(DAT,4,2)+subs(DAT,1,2)+DES", "20240307ALUGUEL             "},
        {"SUBSTR(dat, 4, 2)", "03"},
        {"subs(DAT,7)", "2024"},
        {"subs(DAT,-4,2)", "20"},
        {"subs(DAT,20,2)", ""},
        {"str(FOR,6)+LOC", "    4201"},
        {"str(FOR)", "    42"},              // the field's own width
        {"str(VAL)", "    -1234.50"},
        {"str(VAL,8,1)", " -1234.5"},
        {"str(2.675,5,2)", " 2.68"},          // half away from zero on decimal digits
        {"str(-2.5,3)", " -3"},
        {"str(12345,3)", "***"},
        {"str(7)", "         7"},
        {"strzero(FOR,6)", "000042"},
        {"strzero(-5,4)", "-005"},
        {"upper('abc x')", "ABC X"},
        {"left(DES,3)+right(DOC,3)", "ALU23 "},
        {"trim(DOC)+'|'", "NF123|"},
        {"rtrim(DOC)+alltrim('  a  ')+ltrim(' b')", "NF123ab"},
        {"padr('ab',4)+padl('c',3,'0')+padc('x',3)", "ab  00c x "},
        {"padr(FOR,4)", "42  "},
        {"dtos(EMI)", "20240229"},
        {"dtos(EMI+1)", "20240301"},
        {"iif(LAN, 'S', 'N')", "S"},
        {"iif(FOR > 100 .or. LOC = '0', 'a', 'b')", "a"},
        {"DES - DOC", "ALUGUELNF123              "},
        {"CLI->NOM + [!]", "JOSE!"},
        {"cli -> nom", "JOSE"},
        {"descend('AB')", "\xBF\xBE"},
        {"\"it's\"", "it's"},
    };
    for (auto& c : cases) EXPECT_EQ(textOf(c.src), std::string(c.want)) << c.src;
    EXPECT_EQ(textOf("upper('" + "ação"_cp + "')"), "AÇÃO"_cp);
    // Every Windows-1252 letter with a capital, both ways, as the text routines do.
    const std::string small = "ação šœžÿ ÷ ß"_cp, capital = "AÇÃO ŠŒŽŸ ÷ ß"_cp;
    EXPECT_EQ(textOf("upper('" + small + "')"), capital);
    EXPECT_EQ(textOf("lower('" + capital + "')"), small);
    EXPECT_EQ(textOf("lower('ABC x')"), "abc x");
}

TEST(Expr, FieldsNamedLikeFunctions) {
    Fields f;
    // FOR and VAL are fields here; VAL( is the function.
    EXPECT_EQ(Expression::compile("FOR").eval(f).number, 42);
    EXPECT_EQ(Expression::compile("VAL").eval(f).number, -1234.5);
    EXPECT_EQ(Expression::compile("val('  12.5xyz')").eval(f).number, 12.5);
    EXPECT_EQ(Expression::compile("VAL + val(LOC)").eval(f).number, -1233.5);
    EXPECT_EQ(Expression::compile("FOR - 2*3/2").eval(f).number, 39);
    EXPECT_EQ(Expression::compile("FOR/0").eval(f).number, 0);
}

TEST(Expr, ConditionsAndPrefixRule) {
    Fields f;
    struct Case { const char* src; bool want; } cases[] = {
        {"DES = 'ALU'", true},               // begins with
        {"DES = ''", true},
        {"'ALU' = DES", false},
        {"DES == 'ALU'", false},
        {"trim(DES) == 'ALUGUEL'", true},
        {"DES != 'ALU'", false},
        {"DES <> 'X' .and. .not. LOC # '01'", true},
        {"FOR >= 42 .and. FOR <= 42 .and. !(FOR < 42)", true},
        {"'UGU' $ DES", true},
        {"EMI > EMI - 1", true},
        {"empty(subs(DES,10,5)) .and. !empty(DOC)", true},
        {".F. .or. .T.", true},
        {"LAN .and. .n.", false},
    };
    for (auto& c : cases) EXPECT_EQ(Expression::compile(c.src).test(f), c.want) << c.src;
}

TEST(Expr, RefusesWhatItCannotHandle) {
    Fields f;
    for (const char* bad : {"", "subs(DAT,1", "DAT +", "&macro", "system('ls')", "DAT,", "'open",
                            "subs(DAT)", "str(1,2,3,4)", "CLI->", "a b"})
        EXPECT_THROW(Expression::compile(bad), ExprError) << bad;
    for (const char* bad : {"NOPE", "X->DAT", "DAT + FOR", "subs(FOR,1,2)", "dtos(DAT)",
                            "DAT .and. LAN", "str(1,0)", "str(1,3,555555555)", "padr(0,90245221)",
                            "padl('a',65536)", "EMI-3333333333333333333333333337", "EMI+9999999",
                            "EMI-740000"})
        EXPECT_THROW(Expression::compile(bad).eval(f), ExprError) << bad;
    EXPECT_THROW(Expression::compile("DES").test(f), ExprError);
    try {
        Expression::compile("subs(DAT,1,2)+NOPE").eval(f);
        FAIL();
    } catch (const ExprError& e) {
        EXPECT_NE(std::string(e.what()).find("NOPE"), std::string::npos);
    }
}

TEST(Expr, NumericKeysSortAsNumbers) {
    std::vector<double> nums = {-1000.5, -999.99, -12, -1.5, -0.25, 0, 0.25, 3, 12.5, 999.99, 1000};
    std::vector<std::string> keys;
    for (double n : nums) keys.push_back(keyOf(Value::ofNumber(n), 10, 2));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << keys.front();
    EXPECT_EQ(keyOf(Value::ofNumber(42), 6, 0), "000042");
    EXPECT_EQ(keyOf(Value::ofNumber(-42), 6, 0), ",,,,(*");  // each byte 0x5C - c
    EXPECT_EQ(keyOf(Value::ofText("AB"), 4, 0), "AB  ");
    EXPECT_EQ(keyOf(Value::ofText("ABCDEF"), 4, 0), "ABCD");
    EXPECT_EQ(keyOf(Value::ofDate("        "), 8, 0), "        ");
    EXPECT_EQ(keyOf(Value::ofLogical(true), 1, 0), "T");
    EXPECT_EQ(keySizeOf(Value::ofNumber(1, 6, 0)), 6);
    EXPECT_EQ(keySizeOf(Value::ofDate("20240101")), 8);
}

TEST(Expr, DateArithmetic) {
    Fields f;
    struct { const char* src; const char* want; } cases[] = {
        {"dtos(EMI + 1)", "20240301"},    // 29/02 of a leap year
        {"dtos(EMI - 60)", "20231231"},
        {"dtos(EMI + 366)", "20250301"},
    };
    for (auto& c : cases) EXPECT_EQ(Expression::compile(c.src).eval(f).text, c.want) << c.src;
    EXPECT_EQ(Expression::compile("(EMI + 10) - EMI").eval(f).number, 10);
}
