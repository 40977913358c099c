#pragma once
// The pieces every register screen is made of, with the house's buttons and
// messages: the list that opens the card, the card's row of buttons, the
// save of the record the card loaded and its deletion.
//
//   void sectorCard(bool isNew) {
//       ... HouseDialog dlg(...), the fields ...
//       cardButtons(dlg, 2.2, 4, 12, [&] { return save(e); },
//                   isNew ? CardAction{} : [&] { return confirmDelete("Deseja mesmo EXCLUIR este Setor?",
//                                                                      "SETOR", e.loaded, e.reload); });
//       rt().ui->runDialog(dlg);
//   }
//
// A save or a deletion goes through the record's lock and the comparison with
// what the card loaded (LOCK_LOADED, framework/locks.h): a record another
// workstation holds is never written (the house's question, then nothing
// written when the user gives up), one it changed or deleted meanwhile is
// never written over.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/columns.h"
#include "framework/locks.h"

class QWidget;

namespace rv {

namespace dbf {
class Table;
}
class HouseButton;
class HouseDialog;
class QvBrowse;

// --- saving and deleting what a card loaded -----------------------------------------------

// Selects `alias` and saves through saveLoaded (framework/locks.h).
LoadedLock saveLoaded(const std::string& alias, LoadedRecord& loaded, const std::function<void(dbf::Table&)>& write,
                      const std::function<void()>& reload);
// The same, deleting the record.
LoadedLock deleteLoaded(const std::string& alias, LoadedRecord& loaded, const std::function<void()>& reload);
// Whether the card closes after such an outcome: saved, or nothing left to
// save into.
inline bool closes(LoadedLock r) { return r == LoadedLock::Locked || r == LoadedLock::Deleted; }
// The house's deletion: `question` asked ("Deseja mesmo EXCLUIR este
// Setor?"), then the record deleted; true when the card closes.
bool confirmDelete(const std::string& question, const std::string& alias, LoadedRecord& loaded,
                   const std::function<void()>& reload = {});

// The deletion of the row a list of a card's sub-register stands on:
// `question` asked, then the record deleted like a card's; `refused` told
// when the record's lock was refused. Once the user said yes the list is
// read again from its top. True when the record was deleted.
bool deleteListed(QvBrowse* browse, const std::string& alias, const std::string& question,
                  const std::string& refused);

// --- the card ---------------------------------------------------------------------------

// What a card button does; true closes the card (with 1).
using CardAction = std::function<bool()>;

// Buttons side by side at text row `row` from column `col`, each `step`
// columns after the one before, `width` units wide (12 high).
class ButtonRow {
public:
    ButtonRow(QWidget& owner, double row, double col, double step, double width = 40)
        : owner_(owner), row_(row), col_(col), step_(step), width_(width) {}
    HouseButton* add(const std::string& caption, std::function<void()> action);

private:
    QWidget& owner_;
    double row_, col_, step_, width_;
};

// The card's row of buttons at text row `row`: "&Ok" (or `ok`) at column
// `col`, then "&Excluir" (only when `remove` is set) and "&Desistir", each
// `step` columns after the one before and `width` units wide; "&Desistir"
// closes the card with 0.
void cardButtons(HouseDialog& dlg, double row, double col, double step, const CardAction& save,
                 const CardAction& remove = {}, const std::string& ok = "&Ok", double width = 40);

// --- a list with its card in one dialog -------------------------------------------------

// A register whose list and card share one dialog (banks, balances): the
// list's buttons "&Novo", "&Altera", "&Excluir", "&Sair" stacked beside the
// list, the card's fields below it with "&OK" and "&Desistir". The fields and
// the card's buttons are shut while the list is in use; "&Novo" and
// "&Altera" open them and shut the list's buttons.
struct ListCard {
    QvBrowse* browse = nullptr;
    std::vector<QWidget*> listButtons;  // "&Novo", "&Altera", "&Excluir", "&Sair"
    std::vector<QWidget*> fields;       // those "&Novo" and "&Altera" open
    std::vector<QWidget*> cardButtons;  // "&OK", "&Desistir"
    int mode = 0;                       // 0 the list, 1 a new record, 2 altering (XTIPO)
    LoadedRecord loaded;                // the record "&Altera" opened

    // The list's buttons at column `col` (rows 1.0 to 5.2) and the card's
    // (rows 9.2 and 10.6); "&Sair" runs `leave`.
    struct Actions {
        std::function<void()> add, alter, remove, leave, save, cancel;
    };
    void buttons(HouseDialog& dlg, double col, const Actions& a);
    // The list's current record made current in its table; false on an
    // empty list.
    bool onRecord() const;
    // Back to the list: the card shut, the list's buttons open, the list
    // focused.
    void browsing();
    // The card opened in `mode`; altering keeps what the list's record
    // holds now (the save compares with it).
    void editing(int mode);
};

// --- the list ---------------------------------------------------------------------------

// A list of `t` in its current order, named `name`, its columns read in
// `alias`, with the workstation's zebra rows; a `scope` keeps it to the
// records whose key begins with it (a card's sub-register).
QvBrowse* registerBrowse(QWidget* owner, dbf::Table& t, const std::string& alias, const std::string& name,
                         const std::vector<QvColumn>& columns, const std::string& scope = "");
// Places a list at text row and column, its size in units.
void placeBrowse(QvBrowse* b, double row, double col, double width, double height);

// A register screen's loop over a pick list of the framework (layout 11):
// `list` shows it and leaves RET_VAL; 0 opens `card` on a new record, 1 on
// the chosen one, anything above 1 ends the loop.
void registerLoop(const std::function<void()>& list, const std::function<void(bool isNew)>& card);

// A list of one table in a dialog with its buttons at the right; each button
// closes the dialog with its letter. Enter and a double click close it with
// "C"; Esc and the window's frame with "D" (leave).
struct ListButton {
    std::string caption, letter;
};
struct RegisterList {
    std::string name, title, alias;
    std::string order;  // the index the list shows, set again each time it opens
    std::vector<QvColumn> columns;
    std::vector<ListButton> buttons;
    bool fromLast = false;  // opens on the last rows (else the first)
};
// Shows the list on the record `at` (0: the first or last rows); returns the
// letter of the button that closed it.
std::string listDialog(const RegisterList& l, dbf::Table& t, std::uint32_t at);
// The loop of such a list: the list, then `action` with the letter; built
// again on the record it stood on, unless the user left ("D") or `action`
// says so (a record was deleted).
void listLoop(dbf::Table& t, const RegisterList& l, const std::function<bool(const std::string&)>& action);

}  // namespace rv
