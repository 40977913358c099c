/*
 * Builds the lists and cards of register screens and routes their deletions through the lock and
 * comparison of saveLoaded. listLoop shows listDialog again and again, handing the closing letter
 * to the caller's action and carrying the record number into the next showing. ListCard instead
 * keeps list and card in one dialog and switches which half is enabled.
 */
#include "framework/register_kit.h"

#include "framework/browse.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/layout.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/dbf/workareas.h"
#include "platform/ui/uiport.h"

namespace rv {

LoadedLock saveLoaded(const std::string& alias, LoadedRecord& loaded, const std::function<void(dbf::Table&)>& write,
                      const std::function<void()>& reload) {
    // The other saveLoaded takes no alias, so the area has to be selected before it is called.
    rt().areas.select(alias);
    return saveLoaded(loaded, write, reload);
}

LoadedLock deleteLoaded(const std::string& alias, LoadedRecord& loaded, const std::function<void()>& reload) {
    return saveLoaded(alias, loaded, [](dbf::Table& t) { t.deleteRecord(); }, reload);
}

bool confirmDelete(const std::string& question, const std::string& alias, LoadedRecord& loaded,
                   const std::function<void()>& reload) {
    if (QV_ENTER(3, question) != 1) return false;
    // A record that someone else has already deleted also closes the card, since closes() accepts
    // Deleted as well as Locked.
    return closes(deleteLoaded(alias, loaded, reload));
}

bool deleteListed(QvBrowse* browse, const std::string& alias, const std::string& question,
                  const std::string& refused) {
    if (!browse || browse->empty()) return false;
    browse->syncTable();
    // Taken before the question is shown, so a change made elsewhere while the user decides is
    // still noticed by the comparison.
    LoadedRecord loaded = loadedRecord(browse->table());
    if (QV_ENTER(3, question) != 1) return false;
    const LoadedLock r = deleteLoaded(alias, loaded, {});
    if (r == LoadedLock::Refused && !refused.empty()) QV_ENTER(2, refused);
    // Runs after every outcome, since a refused or changed record may also look different now.
    // Only Locked returns true, so a row someone else deleted gives false here, unlike in
    // confirmDelete.
    browse->refreshRows();
    browse->goTop();
    return r == LoadedLock::Locked;
}

HouseButton* ButtonRow::add(const std::string& caption, std::function<void()> action) {
    // Each call moves the column on: from column 4 with step 12 the buttons stand at 4, 16 and 28.
    HouseButton* b = houseButton(&owner_, row_, col_, caption, std::move(action), width_, 12);
    col_ += step_;
    return b;
}

void cardButtons(HouseDialog& dlg, double row, double col, double step, const CardAction& save,
                 const CardAction& remove, const std::string& ok, double width) {
    ButtonRow buttons(dlg, row, col, step, width);
    // The actions are captured by copy because the clicks come after this function has returned;
    // `dlg` is held by reference and must outlive its buttons. An action returning false leaves
    // the card open.
    buttons.add(ok, [&dlg, save] {
        if (save()) dlg.done(1);
    });
    if (remove) buttons.add("&Excluir", [&dlg, remove] {
        if (remove()) dlg.done(1);
    });
    buttons.add("&Desistir", [&dlg] { dlg.done(0); });
}

void ListCard::buttons(HouseDialog& dlg, double col, const Actions& a) {
    listButtons = {houseButton(&dlg, 1.0, col, "&Novo", a.add, 40, 12),
                   houseButton(&dlg, 2.4, col, "&Altera", a.alter, 40, 12),
                   houseButton(&dlg, 3.8, col, "&Excluir", a.remove, 40, 12),
                   houseButton(&dlg, 5.2, col, "&Sair", a.leave, 40, 12)};
    cardButtons = {houseButton(&dlg, 9.2, col, "&OK", a.save, 40, 12),
                   houseButton(&dlg, 10.6, col, "&Desistir", a.cancel, 40, 12)};
}

// Moves the table to the highlighted row, so call it before anything that reads or deletes the
// current record.
bool ListCard::onRecord() const {
    if (!browse || browse->empty()) return false;
    browse->syncTable();
    return !browse->table().eof();
}

namespace {

void enable(const std::vector<QWidget*>& ws, bool on) {
    for (QWidget* w : ws)
        if (w) w->setEnabled(on);
}

}  // namespace

void ListCard::browsing() {
    mode = 0;
    enable(listButtons, true);
    enable(fields, false);
    enable(cardButtons, false);
    // Focus comes last: Qt gives no focus to a disabled widget, and disabling the focused one
    // takes its focus away.
    if (browse) browse->setFocus();
}

void ListCard::editing(int m) {
    mode = m;
    enable(listButtons, false);
    enable(fields, true);
    enable(cardButtons, true);
    // Reads the table's current record, so the table must already stand on the chosen row, as
    // onRecord() leaves it. In mode 1 `loaded` keeps its earlier content.
    if (m == 2 && browse) loaded = loadedRecord(browse->table());
}

void registerLoop(const std::function<void()>& list, const std::function<void(bool isNew)>& card) {
    for (;;) {
        list();
        const int r = rt().RET_VAL;
        if (r > 1) break;
        card(r == 0);
    }
}

QvBrowse* registerBrowse(QWidget* owner, dbf::Table& t, const std::string& alias, const std::string& name,
                         const std::vector<QvColumn>& columns, const std::string& scope) {
    auto* browse = new QvBrowse(owner, t, t.controllingOrder());
    browse->setObjectName(QString::fromStdString(name));
    browse->setColumns(columns, alias);
    browse->setZebra(rt().QV_LINES);
    if (!scope.empty()) browse->setRange(scope, scope);
    return browse;
}

void placeBrowse(QvBrowse* b, double row, double col, double width, double height) {
    const layout::PxRect r = layout::toPixels(layout::browseBox(row, col, width, height));
    b->setGeometry(r.x, r.y, r.w, r.h);
}

std::string listDialog(const RegisterList& l, dbf::Table& t, std::uint32_t at) {
    // Esc and the window frame run none of the callbacks below, so the starting letter is what
    // they return.
    std::string letter = "D";
    DEF_FONTE();
    HouseDialog dlg(l.title, 0, 0, 16, 70, rt().OTELAO);
    dlg.setObjectName(QString::fromStdString(l.name));
    dlg.setCentred(true);
    QvBrowse* browse = registerBrowse(&dlg, t, l.alias, l.alias, l.columns);
    placeBrowse(browse, 0.5, 1, 190, 150);
    bool placed = false;
    if (at != 0) {
        t.goTo(at);
        // The remembered record may have been deleted since the last showing; the list then opens
        // at its first or last rows. The record number goes with the key because several records
        // can share one key.
        if (!t.eof() && !t.deleted()) placed = browse->goToEntry({t.currentKey(), at});
    }
    if (!placed) {
        if (l.fromLast) {
            browse->goBottom();
            browse->moveBy(-14);
            browse->goBottom();
        } else {
            browse->goTop();
        }
    }
    browse->onChoose = [&] {
        letter = "C";
        dlg.done(1);
    };
    double row = 1.0;
    for (const ListButton& b : l.buttons) {
        // `letter` and `dlg` are captured by reference, which holds because runDialog returns
        // before they go out of scope.
        houseButton(&dlg, row, 52, b.caption, [&, b] {
            letter = b.letter;
            dlg.done(1);
        }, 40, 12);
        row += 1.4;
    }
    browse->setFocus();
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
    // The table is brought to the highlighted row because listLoop takes its record number and the
    // action works on it.
    if (letter != "D" && letter != "I") browse->syncTable();
    return letter;
}

void listLoop(dbf::Table& t, const RegisterList& l, const std::function<bool(const std::string&)>& action) {
    std::uint32_t at = 0;
    for (;;) {
        // Area and order are set on each pass, since the action may have changed both.
        rt().areas.select(l.alias);
        if (!l.order.empty()) t.setOrder(l.order);
        const std::string letter = listDialog(l, t, at);
        if (letter == "D") break;
        at = t.eof() ? 0 : t.recNo();
        // "C" never reaches `action`: the list simply opens again on the same record.
        if (letter == "C") continue;
        if (action(letter)) break;  // deleted
        // The action may have moved to another record, and the list then reopens there; at end of
        // file the earlier position stays.
        if (!t.eof()) at = t.recNo();
    }
}

}  // namespace rv
