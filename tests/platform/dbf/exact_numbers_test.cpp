// Numbers read from N fields stay exact decimals through the expressions of
// keys, columns and conditions: sums round as their decimals say.
#include <gtest/gtest.h>

#include "platform/dbf/index_build.h"
#include "platform/dbf/index_keys.h"
#include "platform/dbf/table.h"
#include "tests/support/tempdir.h"

using namespace rv;
using namespace rv::dbf;

namespace {

struct Pair {
    rv::test::TempDir dir{"exact"};
    std::unique_ptr<Table> t;
    Pair(std::initializer_list<std::pair<const char*, const char*>> rows) {
        std::string p = Table::create((dir / "PAR").string(), {{"A", 'N', 8, 3}, {"B", 'N', 8, 3}});
        t = Table::open(p, OpenMode::Exclusive);
        for (auto [a, b] : rows) {
            t->appendBlank();
            t->setNumber("A", a);
            t->setNumber("B", b);
            t->commit();
        }
        t->goTop();
    }
    std::string eval(const std::string& expression) {
        expr::Value v = expr::Expression::compile(expression).eval(TableFields(*t));
        if (v.type == expr::Type::Logical) return v.logical ? ".T." : ".F.";
        return v.text;
    }
};

}  // namespace

// Each pair's sum lies on a half cent that binary fractions miss by a hair
// (0.018 + 0.007 is 0.024999... in double).
TEST(ExactNumbers, FieldSumsRoundAsTheirDecimalsSay) {
    struct Case { const char* a; const char* b; const char* expression; const char* want; } cases[] = {
        {"0.018", "0.007", "STR(A+B,10,2)", "      0.03"},
        {"0.075", "0.010", "STR(A+B,10,2)", "      0.09"},
        {"0.105", "0.010", "STR(A+B,6,2)", "  0.12"},
        {"0.100", "0.200", "A+B = 0.3", ".T."},
        {"0.100", "0.200", "A+B == 0.3", ".T."},
        {"0.300", "0.100", "A-B = 0.2", ".T."},
        {"1.005", "2.000", "STR(A*B,10,2)", "      2.01"},
        {"0.018", "0.007", "STR(ROUND(A+B,2),10,2)", "      0.03"},
        {"0.018", "0.007", "STRZERO(A+B,8,2)", "00000.03"},
        {"-0.018", "-0.007", "STR(A+B,10,2)", "     -0.03"},
        {"0.001", "-0.001", "EMPTY(A+B)", ".T."},
        {"0.500", "0.000", "STR(VAL('0.018')+VAL('0.007'),6,2)", "  0.03"},
    };
    for (const auto& c : cases) {
        Pair p({{c.a, c.b}});
        EXPECT_EQ(p.eval(c.expression), c.want) << c.a << " " << c.b << " " << c.expression;
    }
}

// An index over a computed sum keys each record by its exact value, so the
// records sort and seek as their decimals say.
TEST(ExactNumbers, ComputedNumericKeysAreExact) {
    Pair p({{"0.018", "0.007"}, {"0.020", "0.004"}, {"0.010", "0.016"}});
    const std::string path = (p.dir / "PARSUM.NTX").string();
    p.t->addOrder(indexOn(*p.t, "STR(A+B,10,2)", path));
    p.t->setOrder(1);
    std::vector<std::uint32_t> order;
    for (p.t->goTop(); !p.t->eof(); p.t->skip()) order.push_back(p.t->recNo());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 3}));  // 0.02, 0.03, 0.03
    EXPECT_TRUE(p.t->seek("      0.03"));
    EXPECT_EQ(p.t->recNo(), 1u);
}
