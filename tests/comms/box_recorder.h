#pragma once
// The scripted driver with every message box recorded and answered at once
// with its first button; dialogs still follow the script.
#include <QDialog>
#include <string>
#include <vector>

#include "platform/ui/uiport.h"
#include "tests/support/scripted_driver.h"

namespace rv::test {

class BoxRecorder : public ScriptedUi {
public:
    std::vector<std::string> boxes;
    int runDialog(QDialog& dlg) override {
        if (isBox(dlg)) {
            boxes.push_back(boxText(dlg));
            return 1;
        }
        return ScriptedUi::runDialog(dlg);
    }
    // A box was shown whose text starts with `start`.
    bool saw(const std::string& start) const {
        for (auto& b : boxes)
            if (b.rfind(start, 0) == 0) return true;
        return false;
    }
};

}  // namespace rv::test
