/*
 * Sets up the single QApplication and, for each ScriptedRuntime, a reset Runtime wired to its own
 * ScriptedUi. Script failures and leftover steps become gtest failures.
 */
#include "tests/support/scriptedui.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/boundary.h"
#include "framework/msgbox.h"
#include "platform/ui/boundary.h"

namespace rv::test {

namespace {
QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns about every window feature it lacks.
void quietHandler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.startsWith("This plugin does not support")) return;
    if (previousHandler) previousHandler(type, ctx, msg);
}
}  // namespace

QApplication& qtApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    // Qt picks its platform when the application is constructed, so the variable must be set
    // before that.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps referring to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "rovavozi-test";
    static char* argv[] = {name, nullptr};
    previousHandler = qInstallMessageHandler(quietHandler);
    static QApplication* app = new rv::Application(argc, argv);
    return *app;
}

// The comma expression makes sure the application exists before the Runtime is reset.
ScriptedRuntime::ScriptedRuntime() : rt((qtApp(), rv::Runtime::reset())) {
    ui.onFailure = [](const std::string& why) { ADD_FAILURE() << why; };
    rt.ui = &ui;
    rv::installHouseBoxes();
    rv::installErrorBoundary();
}

ScriptedRuntime::~ScriptedRuntime() {
    for (const auto& p : ui.pending()) ADD_FAILURE() << "script step not used: " << p;
    // The Runtime outlives ui, so its pointer is cleared, unless another port has been set
    // meanwhile.
    if (rv::Runtime::get().ui == &ui) rv::Runtime::get().ui = nullptr;
}

}  // namespace rv::test
