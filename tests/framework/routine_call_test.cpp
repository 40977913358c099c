/*
 * Checks that text counts as a routine call only when it is one name, with or without literal
 * arguments, and nothing after it. parseRoutineCall gives a name and string arguments, or no
 * value; runRoutineText hands those strings to the routine registered under that name.
 */
#include "framework/routine_call.h"

#include <gtest/gtest.h>

#include "framework/runtime.h"
#include "tests/support/scriptedui.h"

using namespace rv;

TEST(RoutineCall, ParsesOnlyARoutineWithLiterals) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        // Literals end up as text: quotes are dropped, 12 and -3.5 keep their spelling, and .t.
        // becomes .T.
        std::vector<std::string> args;
    } cases[] = {
        {"DXO350", true, "DXO350", {}},
        {"  dxo350()  ", true, "DXO350", {}},
        {"VAQ030(\"*\")", true, "VAQ030", {"*"}},
        {"TELA('A', 12, -3.5, .t.)", true, "TELA", {"A", "12", "-3.5", ".T."}},
        {"TELA( 'a b' ,\"c,d\" )", true, "TELA", {"a b", "c,d"}},
        {"DXO350();ERASE('X')", false, "", {}},
        {"DXO350() + 1", false, "", {}},
        {"ACAO('x') + 1", false, "", {}},
        {"ACAO(FERASE('x'))", false, "", {}},
        {"ACAO('x', 2)", true, "ACAO", {"x", "2"}},
        {"TELA(X)", false, "", {}},
        {"TELA('aberto", false, "", {}},
        {"TELA(1", false, "", {}},
        {"TELA(1,)", false, "", {}},
        {"&MACRO", false, "", {}},
        {"RUN('rm -rf /')x", false, "", {}},
        {"", false, "", {}},
        {"1ABC", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto a = parseRoutineCall(c.text);
        // Stops the test on a mismatch, so that a is not read below without a value.
        ASSERT_EQ(a.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(a->name, c.name);
        EXPECT_EQ(a->args, c.args);
    }
}

TEST(RoutineCall, RunsOnlyRegisteredRoutinesWithLiterals) {
    rv::test::ScriptedRuntime s;
    std::vector<std::string> got;
    rt().routines.add("ACAO", [&](const std::vector<std::string>& a) { got = a; });
    EXPECT_TRUE(runRoutineText("ACAO('x', 2)"));
    EXPECT_EQ(got, (std::vector<std::string>{"x", "2"}));
    // Emptied so that the last check can tell whether a refused text still ran ACAO.
    got.clear();
    // Well formed, but no routine of this name was added.
    EXPECT_FALSE(runRoutineText("OUTRA()"));
    EXPECT_FALSE(runRoutineText("ACAO(FERASE('x'))"));
    EXPECT_FALSE(runRoutineText("ACAO('x') + 1"));
    EXPECT_TRUE(got.empty());
}
