/*
 * Keeps, for each user, the number of wrong passwords in a row and the time of the last one, and
 * works out the wait from them. The state is a text "count;seconds" in a private file, read afresh
 * at every call, so nothing is held in memory. The caller asks loginWaitLeft before a try, then
 * calls noteWrongPassword or clearWrongPasswords according to the result.
 */
#include "shell/login_wait.h"

#include <algorithm>
#include <cstdlib>

#include "framework/settings.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "shell/seglog.h"
#include "shell/users_online.h"

namespace rv {

namespace {

// The cast comes before the multiplication because an int product would overflow from day 24856
// on.
long long secondsOf(const DateTime& t) {
    return (long long)toSerial(t.date) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string stateFile() { return privateStateFile("LOGIN"); }

struct Failures {
    int count = 0;
    long long at = 0;  // seconds of the last one
};

// A file that cannot be read, an unknown user or a text without ";" all count as no failures, so a
// damaged state never blocks a login.
Failures readFailures(const std::string& user) {
    Settings s;
    try {
        s.load(stateFile());
    } catch (const FileError&) {
        return {};
    }
    const std::string v = s.get(alltrim(user));
    Failures f;
    if (const auto semi = v.find(';'); semi != std::string::npos) {
        f.count = std::atoi(v.substr(0, semi).c_str());
        f.at = std::atoll(v.substr(semi + 1).c_str());
    }
    return f;
}

// A count of 0 is stored as an empty text, which readFailures takes as no failures.
void writeFailures(const std::string& user, const Failures& f) {
    try {
        storePrivateState(stateFile(), alltrim(user),
                          f.count > 0 ? std::to_string(f.count) + ";" + std::to_string(f.at) : std::string());
    } catch (const FileError&) {
        // Not kept: the next failure waits as after the first.
    }
}

}  // namespace

// Doubles from 1: the third failure gives 1 << 2 = 4 s, the fifth 16 s. The limit of 30 from the
// sixth on also keeps the shift in range.
int waitAfterFailures(int failures) {
    if (failures <= 0) return 0;
    if (failures > 5) return 30;
    return 1 << (failures - 1);
}

// After 4 failures the wait is 8 s; asked 3 s after the last one, it returns 5.
int loginWaitLeft(const std::string& user, const DateTime& now) {
    const Failures f = readFailures(user);
    if (f.count == 0) return 0;
    const long long until = f.at + waitAfterFailures(f.count);
    const long long left = until - secondsOf(now);
    // A clock set back never makes the wait longer than its own length.
    if (left <= 0) return 0;
    return int(std::min<long long>(left, waitAfterFailures(f.count)));
}

int noteWrongPassword(const std::string& user, const DateTime& now) {
    Failures f = readFailures(user);
    // The wait stops growing at the sixth failure, so the cap changes only the number shown in the
    // log.
    f.count = std::min(f.count + 1, 1000);
    f.at = secondsOf(now);
    try {
        writeFailures(user, f);
    } catch (const FileError&) {
        // Without the private folder the wait cannot be kept; the log row still goes.
    }
    const int wait = waitAfterFailures(f.count);
    appendLogRow(formatDate(now.date), "SENHA ERRADA p/ " + alltrim(user) + " (" + now.hourMinute() + ") " +
                                           workstationName() + " - tentativa " + std::to_string(f.count) +
                                           ", espera de " + std::to_string(wait) + " s");
    return wait;
}

void clearWrongPasswords(const std::string& user) {
    try {
        // Spares the file a write when there is nothing to clear.
        if (readFailures(user).count > 0) writeFailures(user, {});
    } catch (const FileError&) {
    }
}

std::string loginWaitText(const std::string& user, int seconds) {
    return "Aguarde " + std::to_string(seconds) + (seconds == 1 ? " segundo" : " segundos") +
           " antes de tentar de novo a senha de " + alltrim(user) + ".";
}

}  // namespace rv
