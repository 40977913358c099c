#pragma once
// Screen tests: a fresh Runtime whose Ui port is the scripted driver.
//
//   TEST(Screen, Saves) {
//       rv::test::ScriptedRuntime s;            // QApplication, fresh rt(), rt().ui
//       s.ui.expectInfo("Gravado.");            // the script (tests/support/scripted_driver.h)
//       ...run the routine...
//   }                                           // leftover steps fail the test
//
// Failures of the script (an unexpected box or dialog, a missing button)
// are reported with ADD_FAILURE, with the box's text or the dialog's labels.
#include <QApplication>

#include "framework/runtime.h"
#include "tests/support/scripted_driver.h"

namespace rv::test {

// The one QApplication of a test program (offscreen unless the environment
// names another platform).
QApplication& qtApp();

class ScriptedRuntime {
public:
    ScriptedRuntime();
    ~ScriptedRuntime();
    ScriptedRuntime(const ScriptedRuntime&) = delete;
    ScriptedRuntime& operator=(const ScriptedRuntime&) = delete;

    rv::ScriptedUi ui;
    rv::Runtime& rt;
};

}  // namespace rv::test
