#pragma once
// The working date, month lengths, working days and the check of a typed
// date field.
#include <functional>
#include <string>

namespace rv {

// The working date "dd/mm/yyyy" (fixed at start).
std::string QVDATE();

// Days of the month "mm/yyyy"; 0 for a text that is no month.
int DIAS_MES(const std::string& month);

// The valid check of a date field. `date` is the field's variable (a
// "dd/mm/yyyy" text, completed and repaired in place); `redraw` shows the
// variable again in the field after each change. Messages go through the Ui
// port. True when the date may stay. Rule "1": not after the working date;
// "2": not before it. Minimum / maximum: "  " for none. A step other than 0
// moves the date to the first working day from it (QV_DATA1). A required
// flag other than " " refuses a blank date.
bool QV_DATA(std::string& date, const std::function<void()>& redraw, const std::string& rule = " ",
             const std::string& minimum = "  ", const std::string& maximum = "  ", int step = 0,
             const std::string& required = " ");

// Answers whether a yyyymmdd key is a holiday.
using HolidayCheck = std::function<bool(const std::string& key)>;
// The holiday check used when none is given: the table open under the alias
// FERIA (key yyyymmdd), none when it is not open. A caller may replace it.
HolidayCheck& defaultHolidayCheck();

// The first working day from `date` on, moving by `step` days: Sundays,
// holidays and (unless the Saturday flag is "S" or the marker QVSABADO is in
// the data folder) Saturdays are skipped. Step 0 leaves the date as it is.
std::string QV_DATA1(const std::string& date, int step = 1, const std::string& saturday = "N",
                     const HolidayCheck& isHoliday = {});

}  // namespace rv
