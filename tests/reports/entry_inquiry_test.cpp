// The entry inquiry end to end: the dialog, the search from the date or the
// location's nearest key, the record filter, the list's pictures and
// colours, and the detail stepping through the entries.
#include "reports/entry_inquiry.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>

#include "framework/browse.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "tests/support/installation.h"
#include "tests/support/records.h"
#include "tests/support/scriptedui.h"

namespace rv::reports {
namespace {

using test::Fields;

// Registers behind the inquiry, on a fixed 15/03/2026. An entry's CCC holds the name of an
// account, and the account's CC1 holds a cost-centre code, so ALUGUEL leads to 001, ADMINISTRACAO.
// Locations and banks are linked by code in the same way.
struct Inquiry {
    test::ScriptedRuntime s;
    test::Installation inst{"inquiry"};

    Inquiry() {
        s.rt.workingDate = "15/03/2026";
        s.rt.clock.fix(DateTime{Ymd{2026, 3, 15}, 9, 30, 0});
        add("DXOLOC", {{"LOC", "1"}, {"DES", "MATRIZ"}});
        add("DXOLOC", {{"LOC", "2"}, {"DES", "FILIAL"}});
        add("DXOBAN", {{"COD", "01"}, {"DES", "BANCO DO NORTE"}});
        add("DXOBAN", {{"COD", "02"}, {"DES", "BANCO DO SUL"}});
        add("DXOCCC", {{"COD", "001"}, {"DES", "ADMINISTRACAO"}});
        add("DXOCCC", {{"COD", "002"}, {"DES", "OFICINA"}});
        add("DXOCTA", {{"DES", "ALUGUEL"}, {"CCC", "ADMINISTRACAO"}, {"CC1", "001"}});
        add("DXOCTA", {{"DES", "LUZ"}, {"CCC", "OFICINA"}, {"CC1", "002"}});
        // Supplier 3 has GUE and supplier 5 only RAZ. The detail test needs both, along with a
        // code 9 that is deliberately not registered.
        add("DXOFOR", {{"COD", "3"}, {"GUE", "ALFA"}});
        add("DXOFOR", {{"COD", "5"}, {"RAZ", "BETA LTDA"}});
    }
    void add(const std::string& file, const Fields& fields) { test::addRecord(inst.data, file, fields); }
    // Adds a payable that is open, for 10.00 and on account ALUGUEL unless `f` says otherwise:
    // emplace does not replace a key the caller has set. `f` is a copy, so the caller's fields
    // stay as they were.
    void payable(const std::string& loc, const std::string& dat, const std::string& des, Fields f = {}) {
        f.emplace("LOC", loc);
        f.emplace("DAT", dat);
        f.emplace("DES", des);
        f.emplace("SIT", "A");
        f.emplace("VAL", "10.00");
        f.emplace("CCC", "ALUGUEL");
        add("COMDXO", f);
    }
};

// findChild gives null when the dialog has no list, so this is for the "L" dialogs only.
QvBrowse* browseOf(DialogDriver& d) { return d.dialog().findChild<QvBrowse*>(); }

// The description of the row the list stands on.
std::string current(DialogDriver& d) {
    QvBrowse* b = browseOf(d);
    // The text is read from the table, not from the screen, so the table is first brought to the
    // list's row; otherwise it could still stand on another record.
    b->syncTable();
    return trim(b->table().getText("DES"));
}

// Picks in the register list that a "&?" button opens: `downs` rows below
// the first, or nothing (Esc) when negative.
void pick(ScriptedUi& ui, const std::string& title, int downs) {
    // The handler runs long after pick() has returned, so title and row count are captured by
    // value.
    ui.expectDialog("QVEDIT", [title, downs](DialogDriver& d) {
        EXPECT_EQ(fromQ(d.dialog().windowTitle()), title);
        if (downs < 0) {
            d.escape();
            return;
        }
        // Zero steps selects the first row. The count refers to the order on screen, not to the
        // codes: in "Locais" row 1 is MATRIZ, whose code is 1, because FILIAL sorts before it.
        for (int i = 0; i < downs; ++i) d.key("MMDES2", Qt::Key_Down);
        d.press("&Selecionar");
    });
}

// Presses a "&?" button and lets its Tab arrive.
void press(DialogDriver& d, const std::string& button) {
    d.press(button);
    // Handles the events still waiting after the button, so a field read on the next line shows
    // the result of the pick.
    QApplication::processEvents();
}

// The inquiry dialog confirmed from `date`, with the filter of `button`
// ("XLOC", "XBAN", "XCCC") picked in its list when given.
void confirm(ScriptedUi& ui, const std::string& date, const char* button = nullptr, const std::string& title = {},
             int downs = 0) {
    // The inquiry is queued before the list because the list opens from inside it. `button` is
    // kept as a bare pointer, so pass a string literal or something else that outlives the dialog.
    ui.expectDialog("DXO495", [date, button](DialogDriver& d) {
        d.type("DATA", date);
        if (button) press(d, button);
        d.press("&Ok");
    });
    // Without a button no list opens, and `title` and `downs` are ignored.
    if (button) pick(ui, title, downs);
}

TEST(EntryInquiry, ALocationStartsAtItsNearestKey) {
    struct Case {
        std::string location;  // "MATRIZ" or "FILIAL"
        std::string date;
        std::string first;     // the row the list starts on, or "" for the message
    };
    // FILIAL ("2") is the table's last location; MATRIZ ("1") is followed by it.
    const std::vector<Case> cases{
        {"MATRIZ", "20032026", ""},          // nothing from the date: the next location's rows
        {"MATRIZ", "01032026", "M2"},        // the date itself
        {"FILIAL", "01062026", "JUN1"},      // the date itself
        {"FILIAL", "20062026", "JUN1"},      // the same month
        {"FILIAL", "20092026", "J2026"},     // the same year
        {"FILIAL", "20032027", "Y2025"},     // the location's first entry
    };
    // The fallback is by month, then year, then the location's first entry, and it takes the first
    // row of that span, not the closest: from 20/06/2026 the list starts at JUN1 of 03/06,
    // although JUN2 of 08/06 is nearer. It applies where the search runs past the end of the
    // table. From 20/03/2026 MATRIZ meets FILIAL's rows instead and gets the message, even though
    // M2 lies in the same month.
    Inquiry f;
    f.payable("1", "05/01/2026", "M1");
    f.payable("1", "10/03/2026", "M2");
    f.payable("2", "10/01/2025", "Y2025");
    f.payable("2", "15/01/2026", "J2026");
    f.payable("2", "03/06/2026", "JUN1");
    f.payable("2", "08/06/2026", "JUN2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location + " " + c.date);
        // Capturing by reference is fine here, as the handler runs within this pass of the loop,
        // inside DXO495() below.
        f.s.ui.expectDialog("DXO495", [&](DialogDriver& d) {
            EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Ctas a Pagar - Consulta");
            // A new inquiry starts from the working date, not from the date typed in the previous
            // case.
            EXPECT_EQ(d.text("DATA"), "15/03/2026");
            d.type("DATA", c.date);
            press(d, "XLOC");
            EXPECT_EQ(trim(d.text("OLOC")), c.location);
            d.press("&Ok");
        });
        pick(f.s.ui, "Locais", c.location == "FILIAL" ? 0 : 1);  // by name: FILIAL, MATRIZ
        if (c.first.empty()) {
            f.s.ui.expectInfo("N\xe3o tem Lan\xe7tos p/este Local.");
            // After the message the inquiry comes back for another try, so the script has to close
            // it.
            f.s.ui.expectDialog("DXO495", [](DialogDriver& d) { d.press("&Encerrar"); });
        } else {
            f.s.ui.expectDialog("DXO495L", [&](DialogDriver& d) {
                EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Ctas a Pagar (" + c.location + ")");
                EXPECT_EQ(current(d), c.first);
                for (const std::string& row : browseOf(d)->shownRows())  // the location's rows only
                    EXPECT_NE(row.find(c.location), std::string::npos) << row;
                d.press("&Encerrar");
            });
        }
        // The expectations above are consumed in order during this one call.
        DXO495("Pagar");
    }
}

TEST(EntryInquiry, PicturesAndColoursComeFromEachRow) {
    Inquiry f;
    // The three rows differ in status and in their due date against 15/03/2026: paid, open since
    // 12/03 and therefore overdue, and open until 20/03. They are listed by date, which fixes the
    // order of the expected colours.
    f.payable("1", "10/03/2026", "PAGA", {{"SIT", "P"}, {"DTP", "10/03/2026"}, {"VAA", "10.00"}});
    f.payable("1", "12/03/2026", "VENCIDA");
    f.payable("1", "20/03/2026", "ABERTA");
    const Runtime& r = rt();
    // Collects one background per row from column 3 and checks on the way that column 0 has a
    // picture. It reads the model directly, so nothing depends on what is painted.
    auto colours = [](DialogDriver& d) {
        QAbstractItemModel* m = browseOf(d)->model();
        std::vector<QColor> out;
        for (int i = 0; i < m->rowCount(); ++i) {
            EXPECT_FALSE(m->data(m->index(i, 0), Qt::DecorationRole).isNull());
            out.push_back(m->data(m->index(i, 3), Qt::BackgroundRole).value<QColor>());
        }
        return out;
    };
    auto q = [](const Rgb& c) { return QColor(c.r, c.g, c.b); };
    // Every location: paid red, open green (overdue or not).
    confirm(f.s.ui, "01032026");
    f.s.ui.expectDialog("DXO495L", [&](DialogDriver& d) {
        // Without a location the overdue row looks like any other open one. With a location, green
        // changes meaning from open to paid, so the two colour sets must not be merged.
        EXPECT_EQ(colours(d), (std::vector<QColor>{q(r.C_VERMELHA), q(r.C_VERDE), q(r.C_VERDE)}));
        d.press("&Encerrar");
    });
    DXO495("Pagar");
    // One location: paid green, open red, overdue blue.
    confirm(f.s.ui, "01032026", "XLOC", "Locais", 1);
    f.s.ui.expectDialog("DXO495L", [&](DialogDriver& d) {
        EXPECT_EQ(colours(d), (std::vector<QColor>{q(r.C_VERDE), q(r.C_AZUL), q(r.C_VERMELHA)}));
        d.press("&Encerrar");
    });
    DXO495("Pagar");
}

TEST(EntryInquiry, EachConfirmationSetsTheFilterAnew) {
    // If the LUZ filter survived the second confirmation, the list from 01/03 would hold two rows,
    // 11/03 and 20/04, instead of four.
    Inquiry f;
    f.payable("1", "10/03/2026", "ALUGUEL MARCO");
    f.payable("1", "11/03/2026", "LUZ MARCO", {{"CCC", "LUZ"}, {"CC1", "002"}, {"BAN", "02"}});
    f.payable("2", "12/03/2026", "ALUGUEL FILIAL", {{"BAN", "02"}});
    f.payable("1", "20/04/2026", "LUZ ABRIL", {{"CCC", "LUZ"}, {"CC1", "002"}});
    // The account LUZ from May: nothing; then no filter at all: every row.
    f.s.ui.expectDialog("DXO495", [](DialogDriver& d) {
        d.type("DATA", "01052026");
        press(d, "XCCC");
        EXPECT_EQ(trim(d.text("OCCC")), "LUZ");
        d.press("&Ok");
    });
    pick(f.s.ui, "Plano de Contas", 1);  // ALUGUEL, LUZ
    // The message has a carriage return between its two lines, and the expected text must contain
    // it to match.
    f.s.ui.expectInfo("N\xe3o tem Lan\xe7tos p/esta data\rou superior.");
    f.s.ui.expectDialog("DXO495", [](DialogDriver& d) {
        d.type("DATA", "01032026");
        press(d, "XCCC");
        EXPECT_TRUE(isBlank(d.text("OCCC")));
        d.press("&Ok");
    });
    // Leaving the list with Esc clears the account chosen earlier; it does not keep it.
    pick(f.s.ui, "Plano de Contas", -1);
    f.s.ui.expectDialog("DXO495L", [](DialogDriver& d) {
        // The title has no name in parentheses when no filter is set; with a bank or location
        // chosen it carries that name.
        EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Ctas a Pagar");
        EXPECT_EQ(browseOf(d)->shownRows().size(), 4u);
        d.press("&Encerrar");
    });
    DXO495("Pagar");

    // The bank BANCO DO SUL: its two rows, whatever their location.
    confirm(f.s.ui, "01032026", "XBAN", "Bancos", 1);
    f.s.ui.expectDialog("DXO495L", [](DialogDriver& d) {
        EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Ctas a Pagar (BANCO DO SUL)");
        const auto rows = browseOf(d)->shownRows();
        // A fatal check, because the two lines below index the rows and a shorter list would be
        // read out of bounds.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_NE(rows[0].find("11/03/2026"), std::string::npos);
        EXPECT_NE(rows[1].find("FILIAL"), std::string::npos);
        d.press("&Encerrar");
    });
    DXO495("Pagar");
}

TEST(EntryInquiry, TheDetailStepsWithinTheTableAndTheLocation) {
    Inquiry f;
    // The entry names cost centre 002 while its account ALUGUEL belongs to 001, so the detail
    // shows which one wins: OFICINA, from the entry itself. Amount due and amount paid also
    // differ, 100.00 against 98.50, to tell the two fields apart.
    f.payable("1", "02/03/2026", "PRIMEIRA",
              {{"FOR", "3"}, {"BAN", "01"}, {"CC1", "002"}, {"SIT", "P"}, {"DTP", "03/03/2026"}, {"VAL", "100.00"},
               {"VAA", "98.50"}, {"DOC", "NF 12"}, {"LAN", "T"}});
    f.payable("2", "04/03/2026", "DA FILIAL", {{"FOR", "5"}});
    f.payable("1", "06/03/2026", "ULTIMA", {{"FOR", "9"}});
    struct Step {
        const char* button;
        const char* des;
    };
    // Queues a detail dialog that presses each button and checks the description reached. The
    // steps are copied into the handler, because the vector passed in is gone by the time it runs.
    auto walk = [&f](std::vector<Step> steps) {
        f.s.ui.expectDialog("DXO495A", [steps](DialogDriver& d) {
            for (const Step& s : steps) {
                SCOPED_TRACE(std::string(s.button) + " -> " + s.des);
                d.press(s.button);
                EXPECT_EQ(trim(d.text("DES")), s.des);
            }
            d.press("&Sair");
        });
    };
    // Every location: the table's ends hold.
    confirm(f.s.ui, "01032026");
    f.s.ui.expectDialog("DXO495L", [&](DialogDriver& d) {
        EXPECT_EQ(current(d), "PRIMEIRA");
        // Queued from within the list's handler, just before "&Consultar" opens the detail.
        f.s.ui.expectDialog("DXO495A", [](DialogDriver& d) {
            EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Consulta de Lan\xe7" "amento (Ctas a Pagar)");
            EXPECT_EQ(trim(d.text("CCUSTO")), "OFICINA");  // by the entry's own cost-centre code
            EXPECT_EQ(trim(d.text("PARCEIRO")), "ALFA");
            EXPECT_EQ(trim(d.text("BANCO")), "BANCO DO NORTE");
            EXPECT_EQ(trim(d.text("LOCAL")), "MATRIZ");
            EXPECT_EQ(trim(d.label("SIT")), "PAGO");
            EXPECT_EQ(alltrim(d.text("VAL")), "100.00");
            EXPECT_EQ(alltrim(d.text("VAP")), "98.50");  // what was paid
            EXPECT_EQ(trim(d.text("DTP")), "03/03/2026");
            EXPECT_EQ(d.label("LAN"), "Lan\xe7to Mensal Autom\xe1tico");
            // Stepping back from the first entry stays on it without a message, since none is
            // scripted.
            d.press("&Anterior");
            EXPECT_EQ(trim(d.text("DES")), "PRIMEIRA");
            d.press("&Pr\xf3ximo");
            EXPECT_EQ(trim(d.text("DES")), "DA FILIAL");
            EXPECT_EQ(trim(d.text("CCUSTO")), "ADMINISTRACAO");  // no code: its account's
            EXPECT_EQ(trim(d.text("PARCEIRO")), "");              // a partner without trade name
            EXPECT_EQ(trim(d.label("SIT")), "A PAGAR");
            // An open entry has no amount paid, and the field shows the amount due, here the
            // default 10.00.
            EXPECT_EQ(alltrim(d.text("VAP")), "10.00");
            EXPECT_EQ(d.label("LAN"), "");
            // The first press goes from DA FILIAL to ULTIMA, and the second stays there because it
            // is the last row.
            d.press("&Pr\xf3ximo");
            d.press("&Pr\xf3ximo");
            EXPECT_EQ(trim(d.text("DES")), "ULTIMA");
            EXPECT_TRUE(isBlank(d.text("PARCEIRO")));  // no such supplier
            d.press("&Sair");
        });
        d.press("&Consultar");
        EXPECT_EQ(current(d), "ULTIMA");  // the list followed the detail
        d.press("&Encerrar");
    });
    DXO495("Pagar");

    // MATRIZ only: the other location's row is never reached.
    confirm(f.s.ui, "01032026", "XLOC", "Locais", 1);
    f.s.ui.expectDialog("DXO495L", [&](DialogDriver& d) {
        // From PRIMEIRA the next step lands on ULTIMA, passing over DA FILIAL between them by
        // date. Each direction is pressed twice to show that the ends of the location hold like
        // those of the table.
        walk({{"&Pr\xf3ximo", "ULTIMA"}, {"&Pr\xf3ximo", "ULTIMA"}, {"&Anterior", "PRIMEIRA"},
              {"&Anterior", "PRIMEIRA"}});
        d.press("&Consultar");
        d.press("&Encerrar");
    });
    DXO495("Pagar");
}

TEST(EntryInquiry, ReceivablesShowTheirOwnStatusAndDocument) {
    Inquiry f;
    // The routines are started by name below, so they have to be registered first; the other tests
    // call DXO495 directly.
    registerEntryInquiryRoutines();
    f.add("DXOCLI", {{"COD", "7"}, {"GUE", "CLIENTE BOM"}});
    // Adds a receivable of client 7, open unless `x` sets SIT. The entries below share location
    // and date and are added in the order in which the notes are expected.
    auto rec = [&f](const std::string& des, Fields x) {
        x.emplace("LOC", "1");
        x.emplace("DAT", "10/03/2026");
        x.emplace("DES", des);
        x.emplace("SIT", "A");
        x.emplace("VAL", "50.00");
        x.emplace("CLI", "7");
        f.add("COMREC", x);
    };
    // NFR chooses the wording and NUM tells whether the document exists: "1" with 123 gives "(NF:
    // 123)", "1" without a number "(NF a emitir)", and "2" does the same for a receipt.
    rec("A NF", {{"NFR", "1"}, {"NUM", "123"}, {"SIT", "R"}, {"VAA", "50.00"}});
    rec("B NF A EMITIR", {{"NFR", "1"}});
    rec("C RECIBO", {{"NFR", "2"}, {"NUM", "45"}});
    rec("D RECIBO A EMITIR", {{"NFR", "2"}});
    // Both inquiries run on the same entries. Their list is named by the routine plus "L" and
    // their detail by the routine plus "A".
    for (const auto& [routine, dialog] : {std::pair<std::string, std::string>{"DXO495", "DXO495A"}, {"DXO496", "DXO496A"}}) {
        SCOPED_TRACE(routine);
        f.s.ui.expectDialog(routine, [](DialogDriver& d) {
            EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Ctas a Receber - Consulta");
            d.type("DATA", "01032026");
            d.press("&Ok");
        });
        // `dialog` comes from a structured binding, which a lambda could not capture by name
        // before C++20; the copy with an initialiser gets round that and can be passed on to the
        // inner handler.
        f.s.ui.expectDialog(routine + "L", [&, dialog = dialog](DialogDriver& d) {
            EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Ctas a Receber");
            // Received red, open green (DXO495); no colours in the older list.
            QAbstractItemModel* m = browseOf(d)->model();
            const QVariant bg = m->data(m->index(0, 2), Qt::BackgroundRole);
            if (dialog == "DXO495A") EXPECT_EQ(bg.value<QColor>(), QColor(rt().C_VERMELHA.r, rt().C_VERMELHA.g, rt().C_VERMELHA.b));
            f.s.ui.expectDialog(dialog, [dialog](DialogDriver& d) {
                EXPECT_EQ(fromQ(d.dialog().windowTitle()), "Consulta de Lan\xe7" "amento (Ctas a Receber)");
                // The older detail has no "&Sair" button and is closed with "&Ok", which is why
                // the last press depends on the dialog.
                EXPECT_EQ(dialog == "DXO496A", !d.hasButton("&Sair"));
                EXPECT_EQ(trim(d.text("PARCEIRO")), "CLIENTE BOM");
                EXPECT_EQ(trim(d.label("SIT")), "RECEBIDO");
                const std::vector<std::string> notes{"(NF: 123)", "(NF a emitir)", "(Recibo: 45)", "(Recibo a emitir)"};
                // Four presses for four entries: three move on and the fourth stays on the last,
                // so the status read after the loop is that of the open receipt still to be
                // issued.
                for (size_t i = 0; i < notes.size(); ++i) {
                    EXPECT_EQ(d.label("NF"), notes[i]);
                    d.press("&Pr\xf3ximo");
                }
                EXPECT_EQ(trim(d.label("SIT")), "A RECEBER");
                d.press(dialog == "DXO496A" ? "&Ok" : "&Sair");
            });
            d.press("&Consultar");
            d.press("&Encerrar");
        });
        // "Receber" selects the receivables side, as "Pagar" does for payables in the direct
        // calls.
        rt().routines.run(routine, {"Receber"});
    }
}

}  // namespace
}  // namespace rv::reports
