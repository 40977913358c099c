// The memo line store (load and save of texts kept as line records), the
// re-flow and justification of texts, and the editor end to end.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/memo.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/framework/fixture.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

namespace rv {
namespace {

std::string singleSpaced(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

struct Row {
    std::string key;
    int seq;
    std::string text;
    int count = 0;
    bool deleted = false;
};

// A line table LINHAS (CHAVE C6, SEQUE, TEXTO C51, QTDLN when `counted`) with
// its index on CHAVE+str(SEQUE,4), open as work area 1 "MMP".
class MemoStore : public ::testing::Test {
protected:
    test::ScriptedRuntime s;
    test::Folders f;

    void make(bool counted, const std::vector<Row>& rows) {
        dbf::FieldList fields{{"CHAVE", 'C', 6, 0}, {"SEQUE", 'N', 4, 0}, {"TEXTO", 'C', 51, 0}};
        if (counted) fields.push_back({"QTDLN", 'N', 2, 0});
        test::makeTable(rt().DIRE_REDE, "LINHAS", fields, {"LINHAS"}, "CHAVE+str(SEQUE,4)");
        ASSERT_TRUE(QVABRIR({"LINHAS  MMP     FLINHAS"}));
        dbf::Table& t = *areas::table(1);
        for (const Row& r : rows) {
            ASSERT_TRUE(t.appendBlank());
            t.setText("CHAVE", r.key);
            t.setInt("SEQUE", r.seq);
            t.setText("TEXTO", r.text);
            if (counted) t.setInt("QTDLN", r.count);
            if (r.deleted) t.deleteRecord();
            t.commit();
            t.unlock();
        }
    }
    dbf::Table& lines() { return *areas::table(1); }
    // Every record in record order: key|seq|text|count, "*" first when deleted.
    std::vector<std::string> records() {
        std::vector<std::string> out;
        const bool hidden = dbf::deletedHidden();
        dbf::setDeletedHidden(false);
        dbf::Table& t = lines();
        for (std::uint32_t n = 1; n <= t.recCount(); ++n) {
            t.goTo(n);
            std::string r = std::string(t.deleted() ? "*" : "") + trim(t.getText("CHAVE")) + "|" +
                            std::to_string(t.getInt("SEQUE")) + "|" + trim(t.getText("TEXTO"));
            if (t.hasField("QTDLN")) r += "|" + std::to_string(t.getInt("QTDLN"));
            out.push_back(r);
        }
        dbf::setDeletedHidden(hidden);
        return out;
    }
};

TEST(MemoRules, StoreRuleCountsAccentedLettersAsPrintable) {
    struct Case {
        std::string line;
        bool stored;
    };
    for (const Case& c : std::vector<Case>{{"ABC", true},
                                           {"", true},
                                           {"     texto recuado", true},
                                           {"   É o caso"_cp, true},
                                           {"ÉÇÃÕÜ"_cp, true},
                                           {"\x01\x02\x03\x04\x05xyz", false},
                                           {"  \x07  x", false},
                                           {"\xa0\xa0\xa0\xa0\xa0x", false}}) {
        EXPECT_EQ(memoLineStored(c.line), c.stored) << c.line;
    }
}

TEST(MemoRules, WrapReflowAndJustify) {
    EXPECT_EQ(wrapLines("um dois tres\r\nquatro", 8), (std::vector<std::string>{"um dois", "tres", "quatro"}));
    EXPECT_EQ(wrapLines("abcdefghij\r\n", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));

    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{
             // Joined with one blank; a short line ending in "." ends the paragraph.
             {"O contrato vale por  um ano\r\ne pode ser renovado.\r\nFim", "O contrato vale por um ano e pode ser renovado.\r\nFim\r\n"},
             // A trailing hyphen joins without it; a slash joins directly.
             {"contra-\r\nto e/\r\nou termo\r\nfim", "contrato e/ou termo\r\nfim\r\n"},
             // Markup lines stand alone.
             {"texto\r\n-----\r\n>titulo\r\n    recuo\r\nfim", "texto\r\n-----\r\n>titulo\r\n    recuo\r\nfim\r\n"}}) {
        EXPECT_EQ(AJUSTA_TXT(c.in), c.out) << c.in;
    }

    const std::string line = "Pelo presente instrumento particular as partes abaixo ass";  // 57 characters
    const std::string just = JUST(line + "\r\nFim.");
    const std::string first = just.substr(0, just.find("\r\n"));
    EXPECT_EQ(first.size(), 60u);
    EXPECT_EQ(first.substr(0, 8), "Pelo pre");  // nothing added before column 7
    EXPECT_EQ(singleSpaced(first), line);
    for (const std::string& stays : {std::string("Curta."), std::string("#Titulo expandido que nao se alinha nunca por ser"),
                                     std::string("          recuado de dez e com muitas palavras ainda ali")})
        EXPECT_EQ(JUST(stays), stays + "\r\n") << stays;
}

TEST_F(MemoStore, SaveRewritesAppendsAndDeletesTheKeysLines) {
    make(false, {{"000001", 1, "um"}, {"000002", 1, "outro"}, {"000001", 2, "dois"}, {"000001", 3, "tres"},
                 {"000001", 4, "quatro"}, {"000001", 5, "cinco"}});
    areas::select(1);
    lines().setOrder(1);
    ASSERT_TRUE(SAVE_MEMO("UM\r\ndois\r\nTRES", "000001", 51));
    EXPECT_EQ(records(), (std::vector<std::string>{"000001|1|UM", "000002|1|outro", "000001|2|dois", "000001|3|TRES",
                                                   "*000001|4|quatro", "*000001|5|cinco"}));
    EXPECT_EQ(loadMemo(lines(), "000001"), "UM\r\ndois\r\nTRES\r\n");
    // Longer again: the new lines are appended with their line numbers.
    ASSERT_TRUE(SAVE_MEMO("a\r\nb\r\nc\r\nd", "000001", 51));
    EXPECT_EQ(records().back(), "000001|4|d");
    EXPECT_EQ(loadMemo(lines(), "000001"), "a\r\nb\r\nc\r\nd\r\n");
    // A key never matches a longer one, and a missing text loads as blanks.
    EXPECT_EQ(loadMemo(lines(), "00000"), space(10) + "\r\n");
}

TEST_F(MemoStore, CountedBlankLinesHaveNoRecord) {
    make(true, {});
    areas::select(1);
    ASSERT_TRUE(SAVE_MEMO("A\r\n\r\n\r\nB\r\n   É o caso"_cp, "000007", 51));
    EXPECT_EQ(records(), (std::vector<std::string>{"000007|1|A|1", "000007|2|B|3", "000007|3|   É o caso|1"_cp}));
    EXPECT_EQ(loadMemo(lines(), "000007"), "A\r\n    \r\n    \r\nB\r\n   É o caso\r\n"_cp);
}

TEST_F(MemoStore, DeletedLinesOfARecallKeyComeBack) {
    make(false, {{"120000", 1, "primeira", 0, true}, {"120000", 2, "segunda", 0, true},
                 {"123456", 1, "apagada", 0, true}});
    EXPECT_EQ(loadMemo(lines(), "120000"), "primeira\r\nsegunda\r\n");
    EXPECT_EQ(loadMemo(lines(), "123456"), space(10) + "\r\n");  // not of the recall form
    EXPECT_EQ(records(), (std::vector<std::string>{"120000|1|primeira", "120000|2|segunda", "*123456|1|apagada"}));
}

TEST_F(MemoStore, ARefusedLockLeavesTheStoredLinesByteForByte) {
    make(false, {{"000001", 1, "um"}, {"000001", 2, "dois"}, {"000002", 1, "de outro"}});
    lockTiming().retryWait = std::chrono::milliseconds(1);
    const std::string before = test::readFile(rt().DIRE_REDE + "LINHAS.DBF");
    const std::string indexBefore = test::readFile(rt().DIRE_REDE + "LINHAS.NTX");
    // Another workstation is writing a line of another text.
    auto other = dbf::Table::open(rt().DIRE_REDE + "LINHAS.DBF", dbf::OpenMode::Shared);
    other->goTo(3);
    ASSERT_TRUE(other->lockRecord());
    s.ui.expectQuestion("Informações em uso por outro usuário\r(MMP)\rTenta atualizar novamente?"_cp, false);
    s.ui.expectInfo("O texto não foi gravado: outro usuário está gravando estes textos agora."_cp +
                    "\rO texto continua no editor; grave de novo em instantes."_cp);
    areas::select(1);
    EXPECT_FALSE(SAVE_MEMO("novo\r\ntexto\r\nmaior", "000001", 51));
    other->unlock();
    EXPECT_EQ(test::readFile(rt().DIRE_REDE + "LINHAS.DBF"), before);
    EXPECT_EQ(test::readFile(rt().DIRE_REDE + "LINHAS.NTX"), indexBefore);
    lockTiming() = LockTiming{};
}

TEST_F(MemoStore, EditorSavesAndAsksBeforeLosingAChange) {
    make(false, {{"000001", 1, "linha velha"}});
    areas::select(1);
    auto edit = [](const std::string& text) {
        return [text](DialogDriver& d) {
            auto* e = d.dialog().findChild<QPlainTextEdit*>("MMM");
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->toPlainText(), "linha velha\n");
            e->setPlainText(QString::fromStdString(text));
        };
    };
    // "&Salvar" stores; leaving unchanged asks nothing.
    s.ui.expectDialog("QVMEMO", [&](DialogDriver& d) {
        edit("primeira\nsegunda")(d);
        d.press("&Salvar");
        d.press("&Sair");
    });
    MemoArgs a;
    a.key = "000001";
    a.right = 55;  // the narrow editor stores lines of 55
    EXPECT_EQ(QVMEMO(a), " ");
    EXPECT_EQ(records(), (std::vector<std::string>{"000001|1|primeira", "000001|2|segunda"}));

    // A change left by "&Sair" is saved on "Sim".
    SAVE_MEMO("linha velha", "000001", 51);
    s.ui.expectDialog("QVMEMO", [&](DialogDriver& d) {
        edit("depois de sair")(d);
        d.press("&Sair");
    });
    s.ui.expectQuestion("Texto alterado. Deseja SALVA-LO ?", true);
    QVMEMO(a);
    EXPECT_EQ(loadMemo(lines(), "000001"), "depois de sair\r\n");

    // Mode 99 edits MMM without saving and returns whether it changed.
    rt().MMM = "dado";
    s.ui.expectDialog("QVMEMO", [](DialogDriver& d) {
        d.dialog().findChild<QPlainTextEdit*>("MMM")->setPlainText("mudado");
        d.press("&Sair");
    });
    s.ui.expectQuestion("Texto alterado. Deseja SALVA-LO ?", false);
    MemoArgs m;
    m.mode = 99;
    EXPECT_EQ(QVMEMO(m), "S");
    EXPECT_EQ(rt().MMM, "mudado");
    EXPECT_EQ(loadMemo(lines(), "000001"), "depois de sair\r\n");
}

}  // namespace
}  // namespace rv
