#pragma once
// Two workstations played by two copies of the test program at once. Each
// copy runs one worker test, which skips unless the environment variable
// names the shared data folder.
#include <functional>
#include <string>
#include <utility>

#include "platform/ui/uiport.h"

class QDialog;

namespace rv::test {

// Runs the worker test `filter` in two copies of this program with `envVar`
// set to `folder`; each copy's exit code and output.
std::pair<std::pair<int, std::string>, std::pair<int, std::string>> runTwoWorkers(const std::string& filter,
                                                                                  const char* envVar,
                                                                                  const std::string& folder);
// In a worker: marks this copy ready in folder/TEMP and waits (at most about
// 20 seconds) until `count` copies are, so that they start together.
void meetWorkers(const std::string& folder, int count = 2);

// A user at a busy workstation: answers every question "Sim" (try again).
// `handle` may answer other dialogs (true when it did); any other message is
// counted in `informs`.
class PatientUser : public UiPort {
public:
    int runDialog(QDialog& dlg) override;
    void waitStart(QWidget&) override {}
    void waitStep(QWidget&) override {}
    void waitStop(QWidget&) override {}
    std::function<bool(QDialog&)> handle;
    int informs = 0;
};

}  // namespace rv::test
