/*
 * Hangs a function on the driver's onShown hook that files each dialog's problems under its name.
 * There is one hook for each driver, so a second LookCheck on it replaces the first, and the
 * driver must outlive the check.
 */
#include "tests/support/looks.h"

#include <QDialog>
#include <QPixmap>
#include <cstdlib>

#include "tests/support/geometry.h"

namespace rv::test {

LookCheck::LookCheck(ScriptedUi& ui, std::string tag) : ui_(ui), tag_(std::move(tag)) {
    ui_.onShown = [this](QDialog& dlg) {
        std::string name = dlg.objectName().toStdString();
        if (name.empty()) name = dlg.windowTitle().toStdString();
        // The lookup creates the entry even when nothing is wrong; a dialog shown again adds to
        // the same list.
        auto& problems = seen_[name];
        for (auto&& p : layoutProblems(dlg)) problems.push_back(std::move(p));
        for (auto&& p : accessKeyProblems(dlg)) problems.push_back(std::move(p));
        if (const char* dir = std::getenv("RV_LOOK_SHOTS"); dir && *dir)
            dlg.grab().save(QString::fromStdString(std::string(dir) + "/" + name + tag_ + ".png"));
    };
}

LookCheck::~LookCheck() { ui_.onShown = nullptr; }

void useLargerFonts(Runtime& r) {
    r.QV_FFB2 = -15;
    r.QV_FFF2 = -16;
    r.QV_FFG2 = -15;
    r.QV_BOLD = "B";
}

}  // namespace rv::test
