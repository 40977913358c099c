#pragma once
// The look of every dialog a scripted scenario opens: no control over
// another and no caption cut (layoutProblems), no letter opening two
// controls (accessKeyProblems). While a LookCheck lives, each dialog the
// driver shows is checked as it appears, before its step acts.
//
//   rv::test::LookCheck looks(s.ui);
//   ...run the screens...
//   for (const auto& [name, problems] : looks.seen())
//       EXPECT_EQ(problems, std::vector<std::string>{}) << name;
//
// With RV_LOOK_SHOTS naming a folder, each dialog's picture is saved there
// as <name><tag>.png (to look at them).
#include <map>
#include <string>
#include <vector>

#include "framework/runtime.h"
#include "tests/support/scripted_driver.h"

namespace rv::test {

class LookCheck {
public:
    explicit LookCheck(ScriptedUi& ui, std::string tag = "");
    ~LookCheck();
    LookCheck(const LookCheck&) = delete;
    LookCheck& operator=(const LookCheck&) = delete;

    // The problems found, by dialog (object name, else title); a dialog
    // seen without any has an empty list.
    const std::map<std::string, std::vector<std::string>>& seen() const { return seen_; }

private:
    ScriptedUi& ui_;
    std::string tag_;
    std::map<std::string, std::vector<std::string>> seen_;
};

// The house fonts made larger (labels, fields, buttons, bold), as an
// installation's font table may set them.
void useLargerFonts(Runtime& r);

}  // namespace rv::test
