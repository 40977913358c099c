#pragma once
// The parts both entry dialogs (payables DXO0101A, receivables DXO0401A)
// are built from: fields bound to the form, the register pickers that copy
// a choice into the form, the difference buttons (DXOAC) and the location
// picker; and each side's dialog and its follow-up after a save.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/money.h"

class QComboBox;
class QWidget;

namespace rv {

class HouseDialog;
class TVGet;
struct EntryForm;
struct EntryScreen;
struct SaveOutcome;

class EntryDialogKit {
public:
    // Pickers ("&?") stand at column `pickerCol` of their row.
    EntryDialogKit(HouseDialog& dlg, EntryForm& f, double pickerCol = 25.10);

    void say(double row, double col, const std::string& text);
    TVGet* text(const char* name, std::string& v, double row, double col, double width,
                const std::string& picture = "", bool readOnly = false, std::function<bool(TVGet&)> valid = {});
    TVGet* money(const char* name, Money& v, double row, double col, double width, const std::string& picture,
                 bool readOnly = false, std::function<bool(TVGet&)> valid = {});
    TVGet* number(const char* name, std::int64_t& v, double row, double col, double width,
                  const std::string& picture, bool readOnly = false);
    TVGet* number(const char* name, int& v, double row, double col, double width, const std::string& picture);
    // A "&?" picture button named `name` at `row` running `action`, then
    // showing the form again and giving the focus to the control `focus`.
    void picker(double row, const char* name, bool enabled, std::function<void()> action, const char* focus = "");
    // The register pickers: accounts (XC?), sub-accounts (XS?), banks (XB?),
    // sectors (ST?).
    void accountPicker(double row, bool enabled);
    void subAccountPicker(double row, bool enabled);
    void bankPicker(double row, bool enabled);
    void sectorPicker(double row, bool enabled);
    // The rows 2.37 to 5.53: account, sub-account, bank, partner and sector
    // names, read-only, each with its picker, under `labels`; the partner
    // picker gives the focus to `afterPartner`.
    void chartRows(const std::array<std::string, 5>& labels, bool edit, const char* afterPartner = "");
    // The partner's register (XF?): the suppliers VAQ030("*") over FORNEC or
    // the clients VAQ035("N") over CLIEN; a result below 2 takes the
    // partner's code and short name, anything else clears the partner.
    void partnerPicker(double row, bool enabled, const char* focus);
    // The location text and its picker (XL?).
    void location(double row, double col, double pickerCol);
    // DXOAC: "-" and "+" make the amount settled the value with a difference
    // of their sign.
    void differenceButtons(double row, double minusCol, double plusCol);
    // The payment forms list (MFORM).
    QComboBox* paymentForms(double row, double col, double width, const std::vector<std::string>& items);
    // Places a widget at text row and column, its size in units.
    static void place(QWidget* w, double row, double col, double width, double height);
    // The check of "&Ok" on the form as the user left it (a settlement
    // without its date is dated today): false after telling the problem or
    // when the user does not confirm an entry more than 40 days back.
    bool passes();
    // Shows the form's values again.
    void refresh();

private:
    HouseDialog& dlg_;
    EntryForm& f_;
    double pickerCol_;
};

// A granted right of the user (OPCOES: the first 8 characters of MUSU +
// the code), looked up for every user, the manager too; told when refused.
bool granted(const std::string& code);

// Each side's dialog: "A" when "&Ok" passed the checks, "D" when left. A
// new entry (mode "I") also offers "Parcelamento": the checks of "&Ok",
// then the side's instalment plan (ledger/plans.h) on the working values,
// its instalments shown in the screen's list; "P" when a plan was written
// (the entry itself is then not saved).
std::string payablesDialog(EntryForm& f, const std::string& caption, EntryScreen* screen = nullptr);
std::string receivablesDialog(EntryForm& f, const std::string& caption, EntryScreen* screen = nullptr);

// What the receivables screen does after a save: the event order's other
// entries follow the location, the table is positioned near today in the
// screen's location, and the invoice or receipt (and the cover letter) are
// offered.
void afterReceivableSave(EntryScreen& s, EntryForm& f, bool isNew);

}  // namespace rv
