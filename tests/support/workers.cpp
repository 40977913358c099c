/*
 * Lets a test run itself twice in parallel on one shared folder. The parent starts both copies and
 * collects their results, the copies meet through marker files in TEMP, and a scripted user
 * answers their dialogs.
 */
#include "tests/support/workers.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QDialog>

#include <filesystem>
#include <fstream>
#include <future>

#include "tests/support/tempdir.h"

namespace rv::test {

std::pair<std::pair<int, std::string>, std::pair<int, std::string>> runTwoWorkers(const std::string& filter,
                                                                                  const char* envVar,
                                                                                  const std::string& folder) {
    std::filesystem::create_directories(folder + "TEMP");
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // Set before the threads start and cleared after both results are in, because the children
    // inherit it when they are forked.
    setenv(envVar, folder.c_str(), 1);
    auto worker = [&exe, &filter] {
        std::string out;
        const int rc = runProgram({exe, "--gtest_filter=" + filter}, &out);
        return std::make_pair(rc, out);
    };
    auto a = std::async(std::launch::async, worker);
    auto b = std::async(std::launch::async, worker);
    auto ra = a.get();
    auto rb = b.get();
    unsetenv(envVar);
    return {ra, rb};
}

void meetWorkers(const std::string& folder, int count) {
    // Plain concatenation: folder must end in a slash, or "/x" would give "/xTEMP".
    const std::string temp = folder + "TEMP";
    // The process id keeps the copies' markers apart; leftover READY files would count too.
    std::ofstream(temp + "/READY." + std::to_string(getpid())).put('1');
    for (int i = 0; i < 20000; ++i) {
        int ready = 0;
        for (const auto& e : std::filesystem::directory_iterator(temp))
            if (e.path().filename().string().rfind("READY.", 0) == 0) ++ready;
        if (ready >= count) return;
        usleep(1000);
    }
}

int PatientUser::runDialog(QDialog& dlg) {
    dlg.show();
    // The handler goes first; "&Sim" is clicked only if it did not answer, and at most once.
    bool answered = handle && handle(dlg);
    for (auto* b : dlg.findChildren<QAbstractButton*>())
        if (!answered && b->text() == "&Sim") {
            answered = true;
            b->click();
        }
    if (!answered) ++informs;
    dlg.hide();
    return dlg.result();
}

}  // namespace rv::test
