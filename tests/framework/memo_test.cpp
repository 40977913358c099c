// The memo line store (load and save of texts kept as line records), the
// re-flow and justification of texts, and the editor end to end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <filesystem>
#include <functional>

#include "framework/areas.h"
#include "framework/locks.h"
#include "framework/memo.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "framework/tables.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/framework/fixture.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

#include <fstream>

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

TEST(MemoRules, GtfTextsLoseTheirHeader) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{
             {"GTF\x01\x02" "abc", "abc"},
             {"GTF\xff\xfe texto\r\nlinha \x01 dois", " texto\r\nlinha \x01 dois"},
             {"GTF texto simples", "GTF texto simples"},
             {"ABC\x01" "def", "ABC\x01" "def"}}) {
        EXPECT_EQ(cleanGtfHeader(c.in), c.out) << c.in;
    }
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
    lockTiming().retryWait = std::chrono::milliseconds(1);
    // What another workstation holds while this one saves three lines over
    // the two of key 000001.
    struct Case {
        const char* what;
        std::function<bool(dbf::Table&)> hold;
        bool saved;
    };
    for (const Case& c : std::vector<Case>{
             {"a line of the key", [](dbf::Table& o) { return o.lockRecord(2); }, false},
             {"the append lock", [](dbf::Table& o) { return o.holdAppend(); }, false},
             {"a line of another text", [](dbf::Table& o) { return o.lockRecord(3); }, true}}) {
        SCOPED_TRACE(c.what);
        areas::closeAll();
        std::filesystem::remove(rt().DIRE_REDE + "LINHAS.DBF");
        std::filesystem::remove(rt().DIRE_REDE + "LINHAS.NTX");
        make(false, {{"000001", 1, "um"}, {"000001", 2, "dois"}, {"000002", 1, "de outro"}});
        const std::string before = test::readFile(rt().DIRE_REDE + "LINHAS.DBF");
        const std::string indexBefore = test::readFile(rt().DIRE_REDE + "LINHAS.NTX");
        auto other = dbf::Table::open(rt().DIRE_REDE + "LINHAS.DBF", dbf::OpenMode::Shared);
        ASSERT_TRUE(c.hold(*other));
        if (!c.saved) {
            s.ui.expectQuestion("Informações em uso por outro usuário\r(MMP)\rTenta atualizar novamente?"_cp, false);
            s.ui.expectInfo("O texto não foi gravado: outro usuário está gravando estes textos agora."_cp +
                            "\rO texto continua no editor; grave de novo em instantes."_cp);
        }
        areas::select(1);
        lines().setOrder(1);
        EXPECT_EQ(SAVE_MEMO("novo\r\ntexto\r\nmaior", "000001", 51), c.saved);
        other->unlock();
        if (c.saved) {
            EXPECT_EQ(records(), (std::vector<std::string>{"000001|1|novo", "000001|2|texto", "000002|1|de outro",
                                                           "000001|3|maior"}));
            continue;
        }
        EXPECT_EQ(test::readFile(rt().DIRE_REDE + "LINHAS.DBF"), before);
        EXPECT_EQ(test::readFile(rt().DIRE_REDE + "LINHAS.NTX"), indexBefore);
        // Nothing of this workstation's stays locked.
        EXPECT_TRUE(other->lockFile());
        other->unlock();
    }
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

// Sends one key to the widget as the keyboard would.
void key(QWidget* w, int k, Qt::KeyboardModifiers m, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, m, text);
    QApplication::sendEvent(w, &release);
}

TEST_F(MemoStore, EditorKeysAndCharactersTheTablesCannotHold) {
    make(false, {{"000001", 1, "primeira"}, {"000001", 2, "segunda"}});
    areas::select(1);
    const int refusedBefore = TextBox::refusedCount();
    s.ui.expectDialog("QVMEMO", [](DialogDriver& d) {
        auto* e = d.dialog().findChild<TextBox*>("MMM");
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->textCursor().atStart());
        key(e, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_TRUE(e->textCursor().atEnd());
        key(e, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_TRUE(e->textCursor().atStart());
        // Ctrl+T keeps the whole text, wherever the cursor stands.
        key(e, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), "primeira\nsegunda\n");
        key(e, Qt::Key_PageDown, Qt::ControlModifier);
        key(e, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u00e7"));  // held by the tables
        key(e, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u2192"));  // not: refused
        key(e, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u20ac"));
        QApplication::clipboard()->setText(QString::fromUtf8("x\u2713y"));
        e->paste();
        EXPECT_EQ(e->toPlainText(), QString::fromUtf8("primeira\nsegunda\n\u00e7\u20acxy"));
        d.press("&Salvar");
        d.press("&Sair");
    });
    MemoArgs a;
    a.key = "000001";
    a.right = 51;
    QVMEMO(a);
    EXPECT_EQ(TextBox::refusedCount() - refusedBefore, 2);
    EXPECT_EQ(records(), (std::vector<std::string>{"000001|1|primeira", "000001|2|segunda", "000001|3|\xe7\x80xy"}));
}

TEST_F(MemoStore, EditorButtonsByModeWidthAndMarkers) {
    make(false, {{"000001", 1, "texto"}});
    struct Case {
        const char* what;
        int mode, right;
        bool align;
        const char* marker;
        std::vector<std::string> buttons;
    };
    const std::vector<std::string> edits{"Cortar", "Copiar", "Colar"};
    for (const Case& c : std::vector<Case>{
             // "&Sair" after "&Salvar": the next free letter of its caption.
             {"full editor", 0, 72, true, nullptr,
              {"&Salvar", "&Imprimir", "S&air", "Ajuda", "Ajustar", "Alinhar", "Cortar", "Copiar", "Colar"}},
             {"narrow editor", 0, 51, true, nullptr, {"&Salvar", "S&air", "A&juda"}},
             {"read-only", 2, 72, true, nullptr, {"&Ok"}},
             {"no alignment", 1, 72, false, nullptr, {"&Salvar", "S&air", "Ajuda", "Cortar", "Copiar", "Colar"}},
             {"alignment by marker", 1, 72, false, "QVALINHA.QVI",
              {"&Salvar", "S&air", "Ajuda", "Ajustar", "Alinhar", "Cortar", "Copiar", "Colar"}},
             {"rich-text form", 1, 72, false, "QVFORMAT.QVI", {"&Salvar", "S&air", "Cortar", "Copiar", "Colar"}}}) {
        SCOPED_TRACE(c.what);
        const std::string marker = c.marker ? rt().DIRE_REDE + c.marker : std::string();
        if (!marker.empty()) std::ofstream(marker) << "x";
        areas::select(1);
        std::vector<std::string> seen;
        bool readOnly = false;
        s.ui.expectDialog("QVMEMO", [&](DialogDriver& d) {
            for (QAbstractButton* b : d.dialog().findChildren<QAbstractButton*>())
                seen.push_back(b->text().toStdString());
            readOnly = d.dialog().findChild<TextBox*>("MMM")->isReadOnly();
            d.dialog().reject();
        });
        MemoArgs a;
        a.key = "000001";
        a.mode = c.mode;
        a.right = c.right;
        a.align = c.align;
        QVMEMO(a);
        EXPECT_EQ(seen, c.buttons);
        EXPECT_EQ(readOnly, c.mode == 2);
        if (!marker.empty()) std::filesystem::remove(marker);
    }
}

}  // namespace
}  // namespace rv
