#pragma once
// Instalment plans: one new payable or receivable turned into up to five
// groups of monthly instalments, each group with its own range of
// instalment numbers and its own value, offered from the entry dialogs
// ("Parcelamento", mode "I").
//
// The generator is a plain function of the entry's working values, the
// groups and the clock; the writer appends what it made, all or nothing:
// the table's append lock is taken once for the whole plan (a refusal
// writes nothing and says so) and every instalment is written in one
// engine transaction (a write that fails midway leaves nothing).
//
// A plan moves no money: every instalment is open, whatever the entry's
// "Pago" or "Recebido" tick. The instalments take the entry's description,
// partner, classification, bank and location (the location text of the
// entry dialog); their due dates follow the entry's due date month after
// month, the day clamped to the month's last (31/01, 28/02, 31/03); their
// code is the creation moment "dd/mm/yyyy" + hhmm + the tens digit of the
// seconds, taken again for every payable and once for a receivables plan
// (its later instalments, marked TTT "*", hang on the first one's code).
// A receivable instalment also carries the entry's invoice value (VNF) and
// the IR of the entry's value and document (ledger::irOf).
//
// The readjustment index and months are picked and shown by the dialogs;
// nothing stores or applies them.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/runtime.h"
#include "platform/text/money.h"

namespace rv {

struct EntryForm;
struct EntryScreen;

// One group: instalments `first` to `last` at `value` each; a first number
// of 0 skips the group, a first above the last adds nothing.
struct PlanGroup {
    int first = 0;
    int last = 0;
    Money value;
};

struct InstalmentPlan {
    std::array<PlanGroup, 5> groups{};
    std::string index = std::string(7, ' ');  // readjustment index name, shown only
    std::array<std::string, 12> months{};    // "X" or " " per month, shown only
};

// When the first group is empty: 1 to the entry's instalment count at the
// entry's value.
void startPlan(InstalmentPlan& p, const EntryForm& f);

// The plan's problem with its groups ("" when it can be generated): no
// instalment at all, or a group with instalments and no value.
std::string planProblem(const InstalmentPlan& p);

// One instalment as the generator makes it.
struct PlanInstalment {
    int group = 0;        // its group, 1 to 5
    int k = 0;            // its number in its group's range
    std::string code;     // COD
    std::string due;      // DAT and DTP
    Money value;          // VAL and VAA
    std::string doc;      // DOC: "Parc:" + str(k, 2)
    bool partial = false; // receivables: TTT "*" (every k but 1)
};

// The entry code of a plan: "dd/mm/yyyy" + hhmm + the tens digit of the seconds.
std::string planCode(const DateTime& t);

// The instalments of the plan in the order they are written: the groups in
// turn, each from its first to its last number, one month apart from the
// entry's due date (MDAT) on, a group continuing from the month the group
// before reached. `now` is read once per payable and once for a
// receivables plan.
std::vector<PlanInstalment> planInstalments(const EntryForm& f, const InstalmentPlan& p,
                                            const std::function<DateTime()>& now);

// Appends `made` to the side's table (open in its work area with its
// orders): the append lock once (LOCK_REG's waits and question), then every
// instalment in one engine transaction. On success `first` and `last` are
// the records of the first and last instalment and `groupFirsts` the first
// record of each group that added any; otherwise nothing was written and
// the message says why. The pause point "plan instalment written" follows
// each instalment written.
struct PlanOutcome {
    bool ok = false;
    std::string message;
    int written = 0;
    std::uint32_t first = 0, last = 0;
    std::vector<std::uint32_t> groupFirsts;
};
PlanOutcome savePlan(const EntryForm& f, const std::vector<PlanInstalment>& made);

// The screens' side, run from the entry dialogs' "Parcelamento" button on
// the working values `f` (checked): the plan dialog of the side (DXO0101P
// payables, DXO0401P receivables) on `plan`; its "&Ok" generates (DXO010Q
// or DXO040P with "I": the wait window "Gerando parcelas", the writes, the
// list on each group's first new record) and returns true, after which the
// entry dialog ends; "&Desistir" returns false. An entry ticked paid or
// received is followed by "Dar Baixa das Parcelas ja Pagas".
bool DXO0101P(EntryForm& f, InstalmentPlan& plan, EntryScreen* screen);
bool DXO0401P(EntryForm& f, InstalmentPlan& plan, EntryScreen* screen);

// The generators: mode "I" writes the plan and leaves ANDAR "D"; the
// outcome says what was written (told to the user when refused).
PlanOutcome DXO010Q(const std::string& mode, const EntryForm& f, const InstalmentPlan& plan, EntryScreen* screen);
PlanOutcome DXO040P(const std::string& mode, const EntryForm& f, const InstalmentPlan& plan, EntryScreen* screen);

// The readjustment index pickers: the types of DXOTIP (alias TIPO) in the
// generic list "Tipos de Reajuste" (column "Tipo"); the name chosen, upper
// case, in 7 characters, or "" when none was chosen. The payables' screen
// does not hold TIPO: its picker opens the table for the pick.
std::string DXO010XX1();
std::string DXO040XX1();

}  // namespace rv
