/*
 * Keeps the one Runtime the program shares, and implements its clock, its dates and its routines
 * called by name. today() reads Clock::now(), so fixing the clock fixes it too. Routine names are
 * upper-cased both when stored and when looked up, so letter case makes no difference.
 */
#include "framework/runtime.h"

#include <algorithm>
#include <cstdio>

#include "framework/callstack.h"
#include "platform/sys/clock.h"
#include "platform/text/xbase.h"

namespace rv {

std::string DateTime::hourMinute() const {
    char hm[16];
    std::snprintf(hm, sizeof hm, "%02d:%02d", hour % 100, minute % 100);
    return hm;
}

DateTime Clock::now() const {
    if (isFixed_) return fixed_;
    const sys::LocalTime t = sys::localNow();
    DateTime d;
    d.date = Ymd{t.year, t.month, t.day};
    d.hour = t.hour;
    d.minute = t.minute;
    d.second = t.second;
    return d;
}

void Clock::advanceSeconds(long s) {
    long total = long(fixed_.hour) * 3600 + fixed_.minute * 60 + fixed_.second + s;
    // Division rounds towards minus infinity so that the remainder stays within 0..86399. From
    // 00:00:10, s = -20 gives total -10, days -1 and remainder 86390, which is 23:59:50 of the day
    // before.
    long days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    total -= days * 86400;
    fixed_.date = addDays(fixed_.date, days);
    fixed_.hour = int(total / 3600);
    fixed_.minute = int(total / 60 % 60);
    fixed_.second = int(total % 60);
}

void RoutineRegistry::add(const std::string& name, Routine r) {
    // Stored before the watchers run, so they already find it; a repeated name replaces the
    // earlier routine.
    routines_[asciiUpper(name)] = std::move(r);
    for (const auto& w : watchers_) w();
}

void RoutineRegistry::watch(std::function<void()> onAdd) { watchers_.push_back(std::move(onAdd)); }

bool RoutineRegistry::has(const std::string& name) const { return routines_.count(asciiUpper(name)) != 0; }

bool RoutineRegistry::run(const std::string& name, const std::vector<std::string>& args) const {
    auto it = routines_.find(asciiUpper(name));
    if (it == routines_.end()) return false;
    CallFrame frame(it->first);
    it->second(args);
    return true;
}

std::string Runtime::today() const { return formatDate(clock.now().date); }

std::string Runtime::QVDATE() const { return workingDate.empty() ? today() : workingDate; }

namespace {
std::unique_ptr<Runtime>& instance() {
    static std::unique_ptr<Runtime> r = std::make_unique<Runtime>();
    return r;
}
}  // namespace

Runtime& Runtime::get() { return *instance(); }

Runtime& Runtime::reset() {
    // The old Runtime is destroyed here, so references taken from get() or rt() before this call
    // must not be used afterwards.
    instance() = std::make_unique<Runtime>();
    return *instance();
}

}  // namespace rv
