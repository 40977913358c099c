#pragma once
// The main menu: GERAMENU fills the main window's menu bar with the six
// drop-down menus, each item calling its screen's routine by name through
// the routine registry with its fixed arguments. An item whose routine is
// not registered yet is shown disabled and enables itself once it is.
#include <string>
#include <vector>

class QMenuBar;

namespace rv {

// One entry of a menu: a separator (no caption), an item that runs
// `routine` with `args`, or a sub-menu (`sub`). An argument "@MDIRF" stands
// for the run-time folder MDIRF at the time of the choice.
struct MenuEntry {
    std::string caption;  // Windows-1252, "&" before the access letter
    std::string routine;
    std::vector<std::string> args;
    std::string bitmap;
    std::vector<MenuEntry> sub;
    bool separator() const { return caption.empty(); }
};

// The bar's menus, left to right: each a caption and its entries.
const std::vector<MenuEntry>& mainMenu();

// Fills `bar` from mainMenu().
void GERAMENU(QMenuBar* bar);

// Makes GERAMENU the main window's menu builder.
void registerMainMenu();

}  // namespace rv
