/*
 * Turns payables and receivables into chart figures in three stages: walkDue picks rows by due
 * date, small summing functions add them up in Money, and the figure builders attach titles,
 * labels and legends. Dates are compared as yyyymmdd text, whose string order is date order, and
 * months as running numbers, so windows cross a year end by plain arithmetic. Values, labels and
 * legends are parallel lists and must be filled in the same order. The screen functions open the
 * tables, compute under a wait message and pass the result to showChart.
 */
#include "reports/charts.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <unordered_map>

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/numbers.h"
#include "framework/pickers.h"
#include "framework/screen.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/chart.h"
#include "platform/dbf/table.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "reports/by_date.h"
#include "reports/filter_dialog.h"

namespace rv::reports {

namespace {

// "dd/mm/yyyy" as its yyyymmdd key; blanks when it is no date.
std::array<char, 8> ymd(std::string_view d) {
    // The slashes alone are tested: "05/03/2024" gives "20240305", while a blank date that keeps
    // its slashes gives blanks through the second return. Callers therefore recognise a missing
    // date by a blank first character.
    if (d.size() < 10 || d[2] != '/' || d[5] != '/') return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    return {d[6], d[7], d[8], d[9], d[3], d[4], d[0], d[1]};
}
// The view points into the array, so the array must outlive it; a temporary from ymd lasts just to
// the end of the full expression.
std::string_view view(const std::array<char, 8>& k) { return {k.data(), k.size()}; }

// The month count (year x 12 + month - 1) of a yyyymmdd key.
int monthNumber(std::string_view key) {
    auto digits = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (key[i] - '0');
        return v;
    };
    // March 2024 gives 2024 x 12 + 3 - 1 = 24290. Callers must filter out blank keys first, since
    // the characters are taken as digits unchecked.
    return digits(0, 4) * 12 + digits(4, 2) - 1;
}

std::string monthText(int number) {
    // Reverses monthNumber: 24290 % 12 + 1 is 3 and 24290 / 12 is 2024, giving "03/2024".
    return strzero(number % 12 + 1, 2) + "/" + strzero(number / 12, 4);
}

// The key of the first day of the month `number`.
std::string monthKey(int number) { return strzero(number / 12, 4) + strzero(number % 12 + 1, 2) + "01"; }

// Calls each(table) for the rows whose due date (DAT) is a date with key
// from `fromKey` up to, not including, `endKey`, and whose location is
// `loc` when one is given. Read through the order `order` (key: [LOC +]
// due date ...) when the table has it, else row by row.
template <class Each>
void walkDue(dbf::Table& t, const char* order, const std::string& loc, const std::string& fromKey,
             const std::string& endKey, Each each) {
    const int dat = t.fieldIndex("DAT"), lf = t.fieldIndex("LOC");
    // The end is exclusive, and an empty `fromKey` sets no lower bound because every key compares
    // at or above it.
    auto wanted = [&](std::string_view key) { return key[0] != ' ' && key >= fromKey && key < endKey; };
    if (t.setOrder(order)) {
        t.seek(loc + fromKey, true);
        for (; !t.eof(); t.skip()) {
            // Rows of one location stand together in this order, so the first other location ends
            // the walk. `loc` is compared with the stored bytes and must have the field's full
            // width.
            if (!loc.empty() && t.fieldBytes(lf) != loc) break;
            const auto key = ymd(t.fieldBytes(dat));
            // In date order nothing later can qualify once the end is reached. A row without a
            // date does not stop the walk; `wanted` drops it below.
            if (key[0] != ' ' && view(key) >= endKey) break;
            if (!t.deleted() && wanted(view(key))) each(t);
        }
        return;
    }
    // Without the order, rows come in no useful sequence, so each one is tested and a mismatch
    // skips the row instead of ending the loop.
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        if (!loc.empty() && t.fieldBytes(lf) != loc) continue;
        if (wanted(view(ymd(t.fieldBytes(dat))))) each(t);
    }
}

// Month totals of one side over `count` months from `first`.
std::vector<Money> monthTotals(dbf::Table& t, char side, int first, int count, const std::string& company) {
    std::vector<Money> totals(static_cast<std::size_t>(count));
    const int dat = t.fieldIndex("DAT");
    // The end key is the first day of the month after the window, which takes in the last month
    // whatever its length. Index 0 is the month `first`.
    walkDue(t, side == 'P' ? "COMDXO" : "COMREC", "", monthKey(first), monthKey(first + count),
            [&](const dbf::Table& row) {
                const int m = monthNumber(view(ymd(row.fieldBytes(dat)))) - first;
                totals[std::size_t(m)] += byDateAmount(row, side, company);
            });
    return totals;
}

// Overdue: the open rows due before today, in the current month and in all.
std::pair<Money, Money> overdueTotals(dbf::Table& t, char side, const std::string& todayKey,
                                      const std::string& company) {
    Money current, all;
    const int dat = t.fieldIndex("DAT"), sit = t.fieldIndex("SIT");
    const std::string_view month = std::string_view(todayKey).substr(0, 6);
    walkDue(t, side == 'P' ? "COMDXO" : "COMREC", "", "", todayKey, [&](const dbf::Table& row) {
        // A status equal to the side's own letter marks a settled row, which cannot be overdue.
        // Passing today's key as the exclusive end also leaves out entries due today.
        if (row.fieldBytes(sit) == std::string_view(&side, 1)) return;
        const Money v = byDateAmount(row, side, company);
        all += v;
        // The current month's part is counted in both totals, so `current` is included in `all`.
        if (view(ymd(row.fieldBytes(dat))).substr(0, 6) == month) current += v;
    });
    return {current, all};
}

std::string totalText(Money m) { return " (R$" + m.toString() + ")"; }

}  // namespace

bool ChartFigures::empty() const {
    // A chart without values also counts as empty, since the sum starts at zero.
    Money sum;
    for (Money v : values) sum += v;
    return sum.isZero();
}

std::vector<double> chartValues(const ChartFigures& f) {
    std::vector<double> out;
    out.reserve(f.values.size());
    // The change to floating point comes last, after all sums were made in cents.
    for (Money v : f.values) out.push_back(double(v.cents()) / 100.0);
    return out;
}

ChartFigures monthlyChartFigures(dbf::Table& payables, dbf::Table& receivables, char kind, const std::string& today,
                                 const std::string& company) {
    ChartFigures f;
    const std::string todayKey = dateToKey(today);
    const int now = monthNumber(todayKey);
    // Runs parallel to `values`, so the label loop can name each total without knowing how it was
    // summed.
    std::vector<int> months;  // the month of each value (-1: all months)
    if (kind == '1' || kind == '2') {
        const char side = kind == '1' ? 'P' : 'R';
        // Six months from now - 4 end at now + 1. For February 2024 (24289) the window starts at
        // 24285, October 2023, and ends with March 2024.
        f.values = monthTotals(side == 'P' ? payables : receivables, side, now - 4, 6, company);
        for (int m = now - 4; m <= now + 1; ++m) months.push_back(m);
        f.title = side == 'P' ? "CTAS A PAGAR" : "CTAS A RECEBER";
    } else if (kind == '4') {
        f.values = monthTotals(payables, 'P', now - 1, 3, company);
        const std::vector<Money> rec = monthTotals(receivables, 'R', now - 1, 3, company);
        // Payables must come first: the month list below and the legend prefixes depend on
        // positions 0 to 2 being payables and 3 to 5 receivables.
        f.values.insert(f.values.end(), rec.begin(), rec.end());
        for (int side = 0; side < 2; ++side)
            for (int m = now - 1; m <= now + 1; ++m) months.push_back(m);
        f.title = "CTAS A PAGAR/RECEBER";
    } else {
        const auto pay = overdueTotals(payables, 'P', todayKey, company);
        const auto rec = overdueTotals(receivables, 'R', todayKey, company);
        f.values = {pay.first, pay.second, rec.first, rec.second};
        months = {now, -1, now, -1};
        f.title = "PENDENCIAS";
    }

    bool thousands = false;
    // The limit is 9999999 cents, and a total must exceed it. For the six-month charts the last
    // value, next month's, does not take part in the decision.
    for (std::size_t i = 0; i < f.values.size() && i < 5; ++i)
        if (f.values[i] > Money::fromCents(9999999)) thousands = true;
    // All values are scaled together so they share one axis: 150.000,00 becomes 150,00. This must
    // precede the label loop, because the legends print the scaled amounts.
    if (thousands)
        for (Money& v : f.values) v = v.mulDiv(1, 1000);
    const std::string scale = thousands ? "(mil R$)" : "";
    // A one-sided chart has an empty value title unless the amounts are in thousands.
    f.valueTitle = kind == '1' || kind == '2' ? scale : "Contas a Pagar     " + scale + "     Contas a Receber";

    for (std::size_t i = 0; i < f.values.size(); ++i) {
        const std::string total = totalText(f.values[i]);
        if (kind == '3') {
            // The overdue values are ordered payables current, payables all, receivables current,
            // receivables all, so the first two are payables.
            const bool pay = i < 2;
            if (months[i] < 0) {
                f.labels.push_back(pay ? "Acumul." : "Acumul");
                f.legends.push_back(std::string(pay ? "Pag." : "Rec.") + "Acumul." + total);
            } else {
                f.labels.push_back(monthText(months[i]));
                f.legends.push_back(std::string(pay ? "Pag." : "Rec.") + monthText(months[i]) + total);
            }
            continue;
        }
        const std::string month = monthText(months[i]);
        f.labels.push_back(month);
        const std::string prefix = kind == '4' ? (i < 3 ? "Pg." : "Rc.") : "";
        f.legends.push_back(prefix + month + total);
    }
    return f;
}

ChartFigures centreChartFigures(dbf::Table& payables, dbf::Table& receivables, dbf::Table& centres,
                                const std::string& location, const std::string& from, const std::string& to,
                                const std::string& company) {
    // (side, cost-centre code) -> total; "E" sorts before "S".
    std::map<std::pair<char, std::string>, Money> sums;
    const std::string fromKey = dateToKey(from);
    const std::string toKey = dateToKey(to);
    const std::string loc = padr(location, 1);
    // A date without a key, or a reversed range, gives figures with no values and no titles. Equal
    // dates are accepted and cover that single day.
    if (fromKey[0] == ' ' || toKey[0] == ' ' || toKey < fromKey) return {};
    // walkDue excludes its end key, so the day after `to` is passed: 31/12/2024 becomes "20250101"
    // and the last day is still included.
    const std::string endKey = dateToKey(addDays(to, 1));
    for (char side : {'R', 'P'}) {
        dbf::Table& t = side == 'R' ? receivables : payables;
        const int sit = t.fieldIndex("SIT"), cc1 = t.fieldIndex("CC1");
        const char dcr = side == 'R' ? 'E' : 'S';
        walkDue(t, side == 'R' ? "COMRECL" : "COMDXOL", loc, fromKey, endKey, [&](const dbf::Table& row) {
            // Here the status test is the opposite of the one in overdueTotals: settled rows stay
            // and open ones are dropped.
            if (row.fieldBytes(sit) != std::string_view(&side, 1)) return;
            const std::string_view code = row.fieldBytes(cc1);
            if (code.find_first_not_of(' ') == std::string_view::npos) return;
            Money v = byDateAmount(row, side, company);
            if (side == 'P') v = v.abs();
            // The code is kept with its blanks, because it is later used as it stands to seek and
            // to look up names.
            sums[{dcr, std::string(code)}] += v;
        });
    }

    struct Row {
        char dcr;
        std::string name, code;
        Money total;
    };
    // The names by code: sought in the order by code, else read in one pass.
    std::unordered_map<std::string, std::string> names;
    const int des = centres.fieldIndex("DES"), cod = centres.fieldIndex("COD");
    // The result decides how names are found: with the order, one seek per code in use; without
    // it, the whole table is read once beforehand.
    const bool byCode = centres.setOrder("DXOCCCC");
    if (!byCode && des >= 0 && cod >= 0)
        for (centres.goTop(); !centres.eof(); centres.skip())
            if (!centres.deleted()) names.try_emplace(centres.getText(cod), trim(centres.getText(des)));
    std::vector<Row> rows;
    for (const auto& [key, total] : sums) {
        // Inserts an empty name if the code is unknown. A centre with both income and expenses is
        // thus sought once, and a failed search is remembered too.
        auto [it, isNew] = names.try_emplace(key.second);
        if (isNew && byCode && des >= 0 && centres.seek(key.second, false)) it->second = trim(centres.getText(des));
        // A centre without a name is shown under its own code, so its amount still appears in the
        // chart.
        rows.push_back({key.first, it->second.empty() ? trim(key.second) : it->second, key.second, total});
    }
    // The map yields rows by side and code; this puts names before codes within a side, and the
    // code separates centres that share a name.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.dcr != b.dcr) return a.dcr < b.dcr;
        if (a.name != b.name) return a.name < b.name;
        return a.code < b.code;
    });

    ChartFigures f;
    f.title = "Grafico de Receitas/Despesas";
    f.valueTitle = "C.Custos";
    for (const Row& r : rows) {
        f.values.push_back(r.total);
        f.labels.push_back(r.name);
        f.legends.push_back(" (" + alltrim(QVE(r.total, 12, 2)) + ")");
    }
    return f;
}

// --- the screens -----------------------------------------------------------------

namespace {

void showChart(const ChartFigures& f) {
    QV_GRAFICO(f.title, f.valueTitle, f.legends, f.labels, chartValues(f));
}

}  // namespace

void DXO490G(const std::string& kindText) {
    const char kind = kindText.empty() ? '1' : kindText[0];
    if (kind != '1' && kind != '2' && kind != '3' && kind != '4') return;
    ChartFigures f;
    {
        // The enclosing block ends the screen scope before the chart is shown; by then the figures
        // are held in `f` and no longer need the tables.
        ScreenScope screen("01", {TableUse("COMDXO").orders({"COMDXO"}), TableUse("COMREC").orders({"COMREC"})});
        if (!screen) return;
        QV_AGUARDE("Preparando informa\xe7\xf5" "es");
        try {
            f = monthlyChartFigures(*areas::table(areas::byAlias("DXO")), *areas::table(areas::byAlias("REC")), kind,
                                    QVDATE(), rt().MTELA);
        } catch (...) {
            // The wait message is taken down on failure as well, before the error travels on.
            QV_AGUARDE("", 0);
            throw;
        }
        QV_AGUARDE("", 0);
    }
    showChart(f);
}

void DXO510G() {
    Runtime& r = rt();
    ScreenScope screen("36", {TableUse("COMREC").orders({"COMRECL"}), TableUse("COMDXO").orders({"COMDXOL"}),
                              TableUse("DXOCCC").orders({"DXOCCCC"}), TableUse("DXOBAN").orders({"DXOBAN"}),
                              TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}), TableUse("DXOCTA").orders({"DXOCTA"})});
    if (!screen) return;
    // The dates live outside the loop, so after a chart the dialog comes back with the last range
    // entered. The first proposal runs from 30 days ago to today, both included.
    std::string to = QVDATE();
    std::string from = addDays(to, -30);
    for (;;) {
        bool go = false;
        {
            HouseDialog dlg("Grafico", 0, 0, 7, 50, r.OTELAO);
            dlg.setObjectName("DXO510G");
            dlg.setCentred(true);
            houseSay(&dlg, 1.2, 1, "              A partir de ");
            new TVGet(&dlg, fieldAt("DE", GetBinding::of(from), 1, 20, 45, "99/99/9999"));
            houseSay(&dlg, 2.5, 1, "                      ate ");
            new TVGet(&dlg, fieldAt("ATE", GetBinding::of(to), 2.3, 20, 45, "99/99/9999"));
            go = runOkOrQuit(dlg, 4, 8, 24, "&Desistir");
        }
        if (!go) return;
        dbf::Table& l = *areas::table(areas::byAlias("LOCAIS"));
        l.setOrder(2);
        l.goTop();
        DXO001L(5);
        // Giving up the location list leaves the whole screen rather than returning to the dates.
        // Otherwise the chosen location is read from the row the list left current.
        if (r.RET_VAL == 0 || l.eof()) return;
        const std::string loc = l.getText("LOC");
        QV_AGUARDE("Preparando informa\xe7\xf5" "es");
        ChartFigures f;
        try {
            f = centreChartFigures(*areas::table(areas::byAlias("DXO")), *areas::table(areas::byAlias("REC")),
                                   *areas::table(areas::byAlias("CCC")), loc, from, to, r.MTELA);
        } catch (...) {
            QV_AGUARDE("", 0);
            throw;
        }
        QV_AGUARDE("", 0);
        showChart(f);
    }
}

}  // namespace rv::reports
