/*
 * Checks and repairs a typed date, and moves dates to working days. QV_DATA completes the text,
 * validates it, shifts it through QV_DATA1 when a step is given, then tests it against the working
 * date and the limits. Each change goes back to the caller's variable and is redrawn, and a
 * refusal also shows a message. Holidays come from a replaceable check that by default searches
 * the FERIA work area.
 */
#include "framework/dates.h"

#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"

namespace rv {

// ---- dates ------------------------------------------------------------------

std::string QVDATE() { return rt().QVDATE(); }

int DIAS_MES(const std::string& month) {
    auto first = parseMonth(month);
    return first ? daysInMonth(first->year, first->month) : 0;
}

namespace {

void tell(const std::string& text) { QV_ENTER(2, text); }

bool blankAt(const std::string& s, std::size_t i) { return i >= s.size() || s[i] == ' '; }

}  // namespace

namespace {

// The holidays table open under FERIA: a seek in its controlling order, or,
// without one, a look at the first date field of every record.
bool holidayInFeria(const std::string& key) {
    dbf::Table* t = rt().areas.byAlias("FERIA");
    if (!t) return false;
    // Either way of searching moves the record pointer of FERIA.
    if (t->controllingOrder()) return t->seek(key, false);
    int dateField = -1;
    for (int i = 0; i < t->fieldCount() && dateField < 0; ++i)
        if (t->field(i).type == 'D') dateField = i;
    if (dateField < 0) return false;
    for (t->goTop(); !t->eof(); t->skip())
        if (t->getDateKey(dateField) == key) return true;
    return false;
}

}  // namespace

HolidayCheck& defaultHolidayCheck() {
    // Callers get a reference to this one object, so an assignment changes every later call that
    // passes no check of its own; an emptied function means no holidays.
    static HolidayCheck check = holidayInFeria;
    return check;
}

std::string QV_DATA1(const std::string& date, int step, const std::string& saturday,
                     const HolidayCheck& isHoliday) {
    // Short texts such as "01/02/24" come back unchanged, as do texts that do not parse.
    if (date.size() <= 8 || step == 0) return date;
    auto d = parseDate(date);
    if (!d) return date;
    bool saturdayWorks = saturday == "S" || markerExists(rt().DIRE_REDE, "QVSABADO");
    const HolidayCheck& holiday = isHoliday ? isHoliday : defaultHolidayCheck();
    Ymd cur = *d;
    // A bound keeps a table that marks every day from holding the screen forever.
    for (int guard = 0; guard < 3700; ++guard) {
        int dow = dayOfWeek(cur);
        // Day 1 is Sunday and 7 is Saturday. The holiday check comes last, so it is not asked
        // about days already skipped. With step 1, Saturday 02/03/2024 moves to Monday 04/03/2024
        // if that is no holiday.
        bool skip = dow == 1 || (dow == 7 && !saturdayWorks) || (holiday && holiday(ymdToKey(cur)));
        if (!skip) break;
        cur = addDays(cur, step);
    }
    return formatDate(cur);
}

bool QV_DATA(std::string& date, const std::function<void()>& redraw, const std::string& rule,
             const std::string& minimum, const std::string& maximum, int step, const std::string& required) {
    auto store = [&](const std::string& v) {
        date = v;
        if (redraw) redraw();
    };
    // Ten characters are guaranteed from here, which the fixed positions below rely on.
    std::string d = padr(date, 10);
    if (d[0] == ' ' && d[1] == ' ') {
        if (!isBlank(required)) {
            tell("Data deve ser informada");
            return false;
        }
        return true;
    }
    // Complete a one-digit day or month and a two-digit year.
    if (d[1] == ' ') d = "0" + d.substr(0, 1) + d.substr(2);
    // Together with the step above, "5 /3 /2024" becomes "05/3 /2024" and then "05/03/2024".
    if (d[4] == ' ') d = d.substr(0, 3) + "0" + d.substr(3, 1) + d.substr(5);
    d = padr(d, 10);
    if (d[8] == ' ' && d[9] == ' ') {
        std::string yy = d.substr(6, 2);
        // Years 00 to 29 fall in the 2000s, the rest in the 1900s: "24" gives 2024 and "30" gives
        // 1930. A blank year becomes "20" and two spaces, which the test of the tenth character
        // refuses.
        d = d.substr(0, 6) + (yy < "30" ? "20" : "19") + yy;
    }
    store(d);

    const std::string working = QVDATE();
    auto parsed = parseDate(d);
    auto work = parseDate(working);
    bool slashWrong = false;
    // These are the 1-based digit positions; a slash in one means the parts are out of place.
    for (int pos : {1, 2, 4, 5, 7, 8, 9, 10})
        if (d[std::size_t(pos - 1)] == '/') slashWrong = true;
    if (blankAt(d, 9) || !parsed || slashWrong ||
        (work && toSerial(*parsed) > toSerial(*work) + 2500)) {
        store(working);
        tell("Data inv\xe1lida");
        return false;
    }
    // The shift comes before the limits, so they judge the date that will stay in the field.
    if (step != 0) {
        d = QV_DATA1(d, step);
        store(d);
    }
    // Keys are yyyymmdd, so comparing them as text gives date order.
    std::string key = dateToKey(d), workKey = dateToKey(working);
    if (rule == "1" && key > workKey) {
        tell("Data deve ser menor ou igual a Data Corrente");
        store(working);
        return false;
    }
    if (rule == "2" && key < workKey) {
        tell("Data deve ser maior ou igual a Data Corrente");
        store(working);
        return false;
    }
    if (!isBlank(minimum) && key < dateToKey(minimum)) {
        tell("Data deve ser maior ou igual a " + minimum);
        // The field takes the limit itself, yet the answer is still false.
        store(minimum);
        return false;
    }
    if (!isBlank(maximum) && key > dateToKey(maximum)) {
        tell("Data deve ser menor ou igual a " + maximum);
        store(maximum);
        return false;
    }
    return true;
}

}  // namespace rv
