#pragma once
// Boletos (bank payment forms) of the receivables, printed on the
// pre-printed forms of the text printer (DXO230, menu "&5 - Boletos" of the
// receivables): one form per receivable that asks for a boleto (BOL) and has
// none yet (NBOL 0), each confirmed by the user before it is registered in
// the boleto register DXOFIC (alias FICHA) with its number.
//
// Registering takes, in this order, the lock of the parameter record, of the
// receivable and of its register record (or the register's append), tests
// the number again under them and only then writes the register, the
// receivable's NBOL and the counter NBOL; so two workstations never register
// one number, and a refused lock writes nothing.
#include <string>
#include <vector>

#include "platform/text/money.h"

namespace rv {

// The due dates a run proposes, from `today` ("dd/mm/yyyy"): before the
// 16th, the 16th to the month's last day; else the 1st to the 15th of the
// next month.
struct DateWindow {
    std::string from, to;
};
DateWindow boletoDueWindow(const std::string& today);

// Interest of a day: value x (monthly % / 30) / 100, to the nearest cent
// (half away from zero).
Money interestPerDay(Money value, int monthlyPercent);
// "Apos o vencimento cobrar multa contratual de 2% + juros de Mora de R$ 0.10 ao dia".
std::string boletoText(int finePercent, Money perDay);

// What one form shows.
struct BoletoForm {
    std::string due;      // the due date to print
    std::string issued;   // today
    std::int64_t document = 0;  // the receivable's invoice or receipt number (NUM)
    int documentKind = 0;       // NFR: 1 invoice ("Fat"), 2 receipt ("Rec")
    Money value;
    std::string text;     // the instructions, cut at typed line ends, then at 51 characters (6 lines)
    std::string name, taxNumber, address, district, city, state, cep;
};
// The form's byte stream for the text printer: ESC 0 (eight lines per
// inch), ESC C 32 (a page of 32 lines), the texts at their lines and
// columns, the name line bold, and the page ejected. Nothing at or above
// 0x80 and no control byte but the printer's own.
std::string boletoBytes(const BoletoForm& f);

// The number check of "&Emitir": true when the register does not hold
// `number` for another receivable than the one of `code` and `due`; else the
// message "Número do Boleto <n>\rja cadastrado." and false. The register is
// open as FICHA.
bool DXO230FI(const std::string& mode, int number, const std::string& code, const std::string& due);

// How registering a confirmed boleto ended.
// Refused: a lock was refused (nothing written); Failed: the writes could
// not be made (told; nothing written).
enum class BoletoRegistration { Registered, NumberTaken, Refused, Failed };
// Registers `number` for the receivable current in REC (register FICHA,
// counter NBOL of PARAM), under the locks described above.
BoletoRegistration registerBoleto(int number);

void DXO230();

// Registers DXO230 and DXO200 by name.
void registerBoletoRoutines();

}  // namespace rv
