#pragma once
// The look check of a window: no control covers another and none lies
// outside its window, no caption is cut, and a list shows its description
// column (the one marked rvFillColumn) whole. Each problem is one line that
// names the controls (object name, else class and text) and their places.
//
//   EXPECT_EQ(rv::test::layoutProblems(dlg), std::vector<std::string>{});
//
// Controls are the visible labels, fields, buttons, lists, combo and spin
// boxes; a list's own parts (header, viewport, scroll bars) and the parts of
// a combo or spin box are not counted apart. Controls are compared with the
// other controls of the same parent widget.
#include <string>
#include <vector>

class QWidget;

namespace rv::test {

std::vector<std::string> layoutProblems(const QWidget& window);

// The access keys of a window: each letter (Alt+letter) opens one control.
// One line per letter taken by two visible controls, naming both.
std::vector<std::string> accessKeyProblems(const QWidget& window);

}  // namespace rv::test
