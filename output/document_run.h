#pragma once
// One document run over the receivables (invoices, receipts, boletos): the
// start from the menu (the right, the range, the tables, the wait box), the
// walk over the chosen entries of the range, the partner's address from its
// register, the document counters of the parameter record taken under its
// lock, and the end (the print job, the tables the run opened).
//
//   DocumentRun run(mode);
//   if (!run.start("Emissão de Recibos", "EMISSAO_RECIBOS", {"COMREC", ...}, "Selecionando Recibos")) return mode;
//   while (run.next(*rec, 2)) {
//       const PartnerAddress p = loadPartner({"CLIEN", "CLIENTES"}, rec->getInt("CLI"));
//       ... the dialog, takeNumber(...) and the pages ...
//       if (!run.menu) break;
//       rec->skip(1);
//   }
//   return run.finish(o);
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "framework/screen.h"

namespace rv {

class TPrinter;
namespace dbf {
class Table;
}

namespace docs {

// The partner of a document (client or supplier) as its register holds it:
// each field as stored, "" where the register lacks the field or the code.
struct PartnerAddress {
    bool found = false;
    std::string name;               // RAZ
    std::string tradeName;          // GUE
    std::string taxNumber;          // CGC
    std::string stateRegistration;  // INS
    std::string address;            // END
    std::string district;           // BAI
    std::string city;               // CID
    std::string state;              // EST
    std::string cep;                // CEP
    std::string municipality;       // MUN
    std::string cei;                // CEI
    // The company name trimmed, else the trade name trimmed.
    std::string shownName() const;
};
// The partner of `code` in the register open as one of `aliases` (the first
// open one), through its order on the code.
PartnerAddress loadPartner(std::initializer_list<const char*> aliases, std::int64_t code);

// A counter of the parameter record open as `alias` (field `field`), read
// afresh; 0 without it.
int lastNumber(const std::string& field, const std::string& alias);
// Takes a number under the parameter record's lock: the counter is re-read;
// a number already used that the user did not type (the proposed one)
// becomes the next free one; the counter becomes the larger of itself and
// the number, never lower. Returns the number, or 0 when the record could
// not be locked (nothing changed) or the new counter could not be written
// (told to the user).
int takeNumber(const std::string& field, int wanted, bool typed, const std::string& alias);

// A document run over the receivables. Called from the menu (mode " ") it
// asks the right and the dates, opens its tables and walks the entries of
// the range the document wants; called for one entry it prints that entry.
// `after` is what the run returns. However the run ends (finish, an early
// return, an exception), what it opened is closed and the wait box goes.
struct DocumentRun {
    std::string mode, after, from, to;
    bool menu = false;
    int ownParam = 0;  // the area of a parameter table the run opened itself
    bool waiting = false;  // the wait box is shown
    explicit DocumentRun(const std::string& mode);
    ~DocumentRun();
    DocumentRun(const DocumentRun&) = delete;
    DocumentRun& operator=(const DocumentRun&) = delete;
    // From the menu: the right ("41"), the range dialog and open(); false
    // when the run is given up. Does nothing otherwise.
    bool start(const std::string& title, const std::string& rangeName, const TableSet& tables,
               const std::string& waitText);
    // Opens `tables` (REC among them) as the screen's set, shows the wait
    // box when `waitText` is given and leaves REC on the range's first
    // entry; false when the tables could not be opened.
    bool open(const TableSet& tables, const std::string& waitText = "");
    // Opens the parameter table as `alias` in a free area of its own, the
    // current area kept; false when it could not be opened.
    bool openOwnParam(const std::string& alias);
    // From the menu: moves `rec` to the next entry (this one included) that
    // `wanted` accepts; false at the range's end. Otherwise true while `rec`
    // stands on a record.
    bool next(dbf::Table& rec, const std::function<bool(const dbf::Table&)>& wanted) const;
    // The entries of kind `nfr` (1 invoice, 2 receipt) still without a number.
    bool next(dbf::Table& rec, int nfr) const;
    // Ends the print job (one that printed nothing ends without a preview)
    // and closes what the run opened; returns `after`.
    std::string finish(TPrinter* o);

private:
    // The wait box off and what the run opened closed; nothing raises.
    void close() noexcept;
    // From the menu: the right, then the tables (closed first).
    std::optional<ScreenScope> allowed_, screen_;
};

}  // namespace docs
}  // namespace rv
