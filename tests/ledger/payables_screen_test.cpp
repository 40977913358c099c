// The payables screen (DXO010) driven from its routine on fixture tables
// with a fixed working date: where it opens, how rows are painted, the
// supplier texts, and the actions that end or rebuild it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>

#include "framework/browse.h"
#include "framework/runtime.h"
#include "ledger/payables.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "tests/registers/chart_fixture.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

// Day first. Due dates in these tests are offsets from this date, so the expected rows and colours
// do not depend on the day the tests run.
constexpr const char* kToday = "15/03/2026";

// A data folder ready for the routine: the working date is fixed and the payables routines are
// registered before a test adds rows. Records are added in call order, which RowStatusRule relies
// on when it goes to them by number.
struct PayablesFolder : ChartFolder {
    PayablesFolder() {
        s.rt.workingDate = kToday;
        rv::registerPayablesRoutines();
    }
    void location(const std::string& loc, const std::string& des) { add("DXOLOC", {{"LOC", loc}, {"DES", des}}); }
    // An entry of `loc` due `days` from today.
    void entry(const std::string& loc, long days, const std::string& des = "CONTA", const std::string& sit = "A",
               Fields more = {}) {
        // The defaults make an open entry ("A") of 10.00. Fields in `more` are assigned
        // afterwards, so they win over a default of the same name or add a new one such as FOR.
        Fields f{{"LOC", loc}, {"DAT", rv::addDays(kToday, days)}, {"DES", des}, {"SIT", sit}, {"VAL", "10.00"}};
        for (auto& [k, v] : more) f[k] = v;
        add("COMDXO", f);
    }
};

// Found by its Qt object name, the same "DXO" that key presses are sent to. It is looked up on
// each call because a rebuilt screen is a different dialog.
rv::QvBrowse* browseOf(DialogDriver& d) { return d.dialog().findChild<rv::QvBrowse*>("DXO"); }

// The cell `col` (0-based) of every shown row.
std::vector<std::string> column(DialogDriver& d, size_t col) {
    std::vector<std::string> out;
    for (const auto& row : browseOf(d)->shownRows()) {
        std::vector<std::string> cells;
        size_t start = 0;
        // Cuts the row at each " | ": "a | b | c" gives a, b and c. When no bar is left, the rest
        // of the row is the last cell. Cells keep their padding, so callers trim where width does
        // not matter.
        for (;;) {
            size_t bar = row.find(" | ", start);
            cells.push_back(row.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 3;
        }
        // A row with too few cells still adds an empty text, so that index i here stays row i of
        // the browse.
        out.push_back(col < cells.size() ? cells[col] : "");
    }
    return out;
}

// Expected dialogs, questions and picks must be queued before this call, since their handlers work
// while the routine is running. The routine also returns true when the user declines or leaves
// early.
void run(const std::string& mode = " ") { EXPECT_TRUE(rv::rt().routines.run("DXO010", {mode})); }

}  // namespace

TEST(PayablesScreen, OpensOnTodaysEntriesOrTheLocationsLast) {
    struct Case {
        const char* what;
        std::vector<long> days;    // due days of location 1, from today
        std::string firstShown;    // due date of the current row ("" : empty list)
    };
    std::vector<long> many;  // 3 past, 20 from today on
    for (long d = -3; d < 20; ++d) many.push_back(d);
    std::vector<long> fewAhead;  // 30 past, 5 from today on: the last 17
    for (long d = -30; d < 5; ++d) fewAhead.push_back(d);
    // With fewAhead the last entry is due on day 4, so the 17 rows ending there start on day -12,
    // which is 5 - 17. With only three entries there are not 17 to go back over, and the current
    // row is the oldest, day -9.
    for (const Case& c : {Case{"17 or more from today", many, kToday},
                          Case{"fewer than 17 from today", fewAhead, rv::addDays(kToday, 5 - 17)},
                          Case{"fewer than 17 in all", {-9, -8, 2}, rv::addDays(kToday, -9)},
                          Case{"none", {}, ""}}) {
        SCOPED_TRACE(c.what);
        PayablesFolder f;
        // With a single location no picker is queued: the screen is expected to open on it
        // directly.
        f.location("1", "MATRIZ");
        for (long d = 0; d < 25; ++d) f.entry("2", d - 5);  // another location's rows never show
        for (long d : c.days) f.entry("1", d);
        f.s.ui.expectDialog("DXO010", [&](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Contas a Pagar - MATRIZ");
            // The current row: where the pointer was left.
            auto dates = column(d, 1);
            if (c.firstShown.empty()) {
                EXPECT_TRUE(dates.empty());
            } else {
                ASSERT_FALSE(dates.empty());
                // Rows may be shown above the current one, so the check indexes by currentRow()
                // instead of taking the first date.
                EXPECT_EQ(dates.at(size_t(browseOf(d)->currentRow())), c.firstShown);
            }
            for (const auto& loc : column(d, 10)) EXPECT_EQ(rv::trim(loc), "MATRIZ");
            d.press("&Encerrar");
        });
        run();
    }
}

TEST(PayablesScreen, LocationChoice) {
    {
        SCOPED_TRACE("no location: the register offered, declined, the screen ends");
        PayablesFolder f;
        f.s.ui.expectQuestion("Nenhuma empresa cadastrada.\rCadastrar uma empresa agora?"_cp, false);
        run();
    }
    {
        SCOPED_TRACE("two locations: the picker");
        PayablesFolder f;
        f.location("1", "MATRIZ");
        f.location("2", "FILIAL");
        // Only FILIAL has an entry, so the single row below shows that the pick also chose which
        // entries are listed.
        f.entry("2", 0);
        pick(f.s.ui, "FILIAL", "&OK");
        f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
            EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Contas a Pagar - FILIAL");
            EXPECT_EQ(column(d, 1).size(), 1u);
            d.press("&Encerrar");
        });
        run();
    }
    {
        SCOPED_TRACE("picker left: ends");
        PayablesFolder f;
        f.location("1", "MATRIZ");
        f.location("2", "FILIAL");
        pick(f.s.ui, "", "&Encerrar");
        run();
    }
}

TEST(PayablesScreen, StatusPicturesAndColours) {
    // Entries are added in due date order, the order the browse shows them in, so row i can be
    // compared with want[i]. They are fewer than 17, so all four are on screen.
    PayablesFolder f;
    f.location("1", "MATRIZ");
    f.entry("1", -40, "PAGA ANTIGA", "P");
    f.entry("1", -1, "VENCIDA");
    f.entry("1", 0, "HOJE");
    f.entry("1", 3, "PAGA FUTURA", "P");
    struct Expect {
        std::string des;
        int flag;
        rv::Rgb colour;
    };
    const rv::Runtime& r = rv::rt();
    // Being paid outranks the date: green both 40 days before today and 3 days after it. Open
    // entries are yellow once overdue and red when due today.
    const std::vector<Expect> want{{"PAGA ANTIGA", 1, r.C_VERDE}, {"VENCIDA", 3, r.C_AMARELA},
                                   {"HOJE", 2, r.C_VERMELHA}, {"PAGA FUTURA", 1, r.C_VERDE}};
    f.s.ui.expectDialog("DXO010", [&](DialogDriver& d) {
        rv::QvBrowse* b = browseOf(d);
        auto* m = b->model();
        ASSERT_EQ(m->rowCount(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(want[size_t(i)].des);
            const QColor bg = m->data(m->index(i, 2), Qt::BackgroundRole).value<QColor>();
            EXPECT_EQ(bg, QColor(want[size_t(i)].colour.r, want[size_t(i)].colour.g, want[size_t(i)].colour.b));
            // The picture column: an icon, no text.
            EXPECT_FALSE(m->data(m->index(i, 0), Qt::DecorationRole).isNull());
            EXPECT_TRUE(m->data(m->index(i, 0), Qt::DisplayRole).toString().isEmpty());
        }
        d.press("&Encerrar");
    });
    run();
}

// Calls the rule on the table itself, with no screen and no location register. Flag 1 is paid, 2
// is open and not overdue, 3 is overdue or of another location.
TEST(PayablesScreen, RowStatusRule) {
    PayablesFolder f;
    f.entry("1", 0, "HOJE");
    f.entry("1", -1, "ONTEM");
    f.entry("1", -1, "PAGA", "P");
    f.entry("2", 5, "OUTRO LOCAL");
    f.entry("2", 5, "OUTRO LOCAL PAGA", "P");
    auto t = rv::dbf::Table::open(f.data + "COMDXO.DBF", rv::dbf::OpenMode::ReadOnly);
    const std::string today = rv::dateToKey(kToday);
    struct Case {
        std::uint32_t recno;
        std::string mloc;
        int flag;
    };
    // Records 4 and 5 belong to location 2. Asked for "1" they give 3, even the paid one, so the
    // location is decided before the status. With ten blanks as the location no comparison is
    // made, and the same records give 2 and 1.
    for (const Case& c : {Case{1, "1", 2}, Case{2, "1", 3}, Case{3, "1", 1}, Case{4, "1", 3}, Case{5, "1", 3},
                          Case{4, std::string(10, ' '), 2}, Case{5, std::string(10, ' '), 1}}) {
        t->goTo(c.recno);
        EXPECT_EQ(rv::DXO0109(*t, c.mloc, today), c.flag) << c.recno << " '" << c.mloc << "'";
    }
}

TEST(PayablesScreen, SupplierTextAndTheApprovalLocation) {
    PayablesFolder f;
    f.location("L", "APROV.ELETRONICA");
    f.location("1", "MATRIZ");
    f.add("DXOFOR", {{"COD", "7"}, {"GUE", "ACME"}, {"RAZ", "ACME INDUSTRIA"}});
    // GUE is not empty here but starts with blanks, and the screen is expected to show RAZ
    // instead.
    f.add("DXOFOR", {{"COD", "8"}, {"GUE", "   X"}, {"RAZ", "BETA COMERCIO"}});
    // Location 1: rows of another location than the approval one.
    for (long d = -30; d < -20; ++d) f.entry("1", d, "OUTRA");
    // Twenty entries up to today and four after it, all later than those of location 1, which
    // therefore sort to the top of the list.
    for (long d = -19; d < 1; ++d) f.entry("L", d, "APROVAR");
    f.entry("L", 2, "COM APELIDO", "A", {{"FOR", "7"}});
    f.entry("L", 3, "COM RAZAO", "A", {{"FOR", "8"}});
    // No supplier 99 is registered, so the name typed in the entry itself is shown.
    f.entry("L", 4, "NOME LIVRE", "A", {{"FOR", "99"}, {"NOM", "JOAO DA SILVA"}});
    f.entry("L", 5, "SEM NOME", "A", {{"FOR", "0"}});
    pick(f.s.ui, "APROV", "&OK");
    f.s.ui.expectDialog("DXO010", [&](DialogDriver& d) {
        browseOf(d)->goBottom();
        auto suppliers = column(d, 4);
        // Stops the test before n - 4 could wrap around, as size_t has no negative values.
        ASSERT_GE(suppliers.size(), 4u);
        const size_t n = suppliers.size();
        EXPECT_EQ(rv::trim(suppliers[n - 4]), "ACME");
        EXPECT_EQ(rv::trim(suppliers[n - 3]), "BETA COMERCIO");
        EXPECT_EQ(rv::trim(suppliers[n - 2]), "JOAO DA SILVA");
        // Compared untrimmed: with neither supplier nor name the cell is still 15 blanks wide.
        EXPECT_EQ(suppliers[n - 1], std::string(15, ' '));
        // Scrolling up reaches the other location's rows, painted as not its own.
        rv::QvBrowse* b = browseOf(d);
        b->goTop();
        auto places = column(d, 10);
        EXPECT_EQ(rv::trim(places.front()), "MATRIZ");
        auto* m = b->model();
        const rv::Rgb y = rv::rt().C_AMARELA;
        EXPECT_EQ(m->data(m->index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(y.r, y.g, y.b));
        d.press("&Encerrar");
    });
    run();
}

TEST(PayablesScreen, ActionsEndOrRebuildTheScreen) {
    PayablesFolder f;
    f.location("1", "MATRIZ");
    f.entry("1", 0, "ALUGUEL LOJA CENTRO", "P");
    f.entry("1", 1, "LUZ");
    // MARIA may open the screen but is not the manager.
    f.add("SEGOPC", {{"USU", "MARIA"}, {"COD", "60"}});
    f.s.rt.MUSU = "MARIA   ";
    // One run() goes through both dialogs. Messages are queued after the dialog whose button
    // raises them, in the order they appear.
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        EXPECT_FALSE(d.button("&Buscar p/Descr.")->isEnabled());  // the searches are not built yet
        d.press("&Reativar");                                     // refused: leaves "R"
        d.escape();                                               // so the screen is built again
    });
    f.s.ui.expectInfo("Este Lançamento só pode ser\rREATIVADO pelo MANAGER."_cp);
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("E&xcluir");  // a paid entry: the manager only
        // The refused delete left the paid entry in place and current, so one step down reaches
        // LUZ.
        d.key("DXO", Qt::Key_Down);
        d.press("E&xcluir");  // LUZ
        EXPECT_EQ(column(d, 1).size(), 1u);
        d.escape();  // a delete leaves "D": Esc ends the screen
    });
    f.s.ui.expectInfo("Este Lançamento só pode ser\rexcluido pelo MANAGER."_cp);
    f.s.ui.expectQuestion("Deseja mesmo ELIMINAR este Lançamento?"_cp, true);
    run();
    auto rows = f.read("COMDXO", {"DES", "SIT"});
    ASSERT_EQ(rows.size(), 1u);  // LUZ is deleted
    EXPECT_EQ(rows[0].at("DES"), "ALUGUEL LOJA CENTRO");

    // The manager deletes the paid one: the description keeps twelve
    // characters and the user's name.
    f.s.rt.MUSU = "MANAGER ";
    f.s.ui.expectDialog("DXO010", [](DialogDriver& d) {
        d.press("E&xcluir");
        d.press("&Encerrar");
    });
    f.s.ui.expectQuestion("Deseja mesmo ELIMINAR este Lançamento?"_cp, true);
    run();
    EXPECT_TRUE(f.read("COMDXO", {"DES"}).empty());
    rv::rt().areas.closeAll();
    auto t = rv::dbf::Table::open(f.data + "COMDXO.DBF", rv::dbf::OpenMode::ReadOnly);
    // Deleting only marks the record, so it can still be reached by number and its text read,
    // while f.read() above no longer lists it.
    t->goTo(1);
    EXPECT_TRUE(t->deleted());
    // "ALUGUEL LOJA" is exactly twelve characters, so the user's name follows with no blank
    // between.
    EXPECT_EQ(rv::trim(t->getText("DES")), "ALUGUEL LOJAMANAGER");
    EXPECT_TRUE(f.indexesSound("COMDXO"));
}
