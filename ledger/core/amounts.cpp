/*
 * Computes withholdings, net and settled amounts, and the age of dates for the ledger, holding no
 * state between calls. The receivable side rests on receivedAmount, which the open, settled and
 * event figures share. entryMoneyOf signs and flags an entry's value, and the posting code turns
 * that into bank and account movements. The date checks are thresholds over daysBefore.
 */
#include "ledger/core/amounts.h"

#include "platform/text/date.h"
#include "platform/text/xbase.h"

namespace rv::ledger {

namespace {

// value x num / den cut to the cent (toward zero): the income tax's rule.
Money cut(Money value, std::int64_t num, std::int64_t den) {
    // Multiplying before dividing keeps the fraction until the integer division drops it: 667,33
    // at 15/1000 is 1000995 / 1000 = 1000 cents.
    return Money::fromCents(value.cents() * num / den);
}

// IR below this is not withheld.
constexpr std::int64_t kLeastIncomeTaxCents = 1001;

}  // namespace

Money issOf(Money value, std::int64_t rateHundredths) { return value.mulDiv(rateHundredths, 10000); }

Money irOf(Money value, int document) {
    if (document != 1 || value.cents() <= 0) return Money();
    const Money ir = cut(value, 15, 1000);
    // The limit is tested after the cut: 667,33 gives 10,00 and is dropped, while 667,34 gives
    // 10,01 and is kept.
    return ir.cents() < kLeastIncomeTaxCents ? Money() : ir;
}

Money savedIncomeTax(Money value, int document, std::int64_t number, Money storedIr) {
    if (number > 0) return storedIr;
    return irOf(value, document);
}

Money receivedAmount(Money value, Money iss, int bearer) { return bearer == 2 ? value : value - iss; }

// Exact to the cent, so with no ISS and value equal to received the answer is 1.
int bearerOf(Money value, Money received, Money iss) { return value == received + iss ? 1 : 2; }

Money openPaidAmount(EntrySide side, Money value, Money difference, Money iss, int bearer) {
    return side == EntrySide::Payable ? value + difference : receivedAmount(value, iss, bearer);
}

Money settledPaidAmount(EntrySide side, Money moved, Money difference, Money iss, int bearer) {
    const Money paid = moved + difference;
    return side == EntrySide::Payable ? paid : receivedAmount(paid, iss, bearer);
}

bool eventIssCompany(const std::string& companyName) { return left(alltrim(companyName), 7) == "Tarvino"; }

Money eventNetAmount(Money value, int bearer) { return receivedAmount(value, issOf(value), bearer); }

InvoiceTaxes invoiceTaxes(Money value, const InvoiceTaxOptions& o) {
    InvoiceTaxes t;
    t.incomeTax = cut(value, o.highIncomeTaxRate ? 48 : 15, 1000);
    if (t.incomeTax.cents() < kLeastIncomeTaxCents || o.noIncomeTax) t.incomeTax = Money();
    // Strictly above: exactly 5.000,00 does not qualify without the retention option.
    t.contributionsApply = o.retention || value.cents() > 500000;
    if (t.contributionsApply) {
        t.pis = value.mulDiv(65, 10000);
        t.cofins = value.mulDiv(3, 100);
        t.csll = value.mulDiv(1, 100);
        // Each share is rounded before the sum, so it can differ from the retention: 10,50 gives
        // 0,07 + 0,32 + 0,11 = 0,50 against 0,49.
        t.contributions = t.pis + t.cofins + t.csll;
        if (o.retention) t.retention = value.mulDiv(465, 10000);
    }
    if (o.issRateHundredths > 0) t.serviceTax = issOf(value, o.issRateHundredths);
    t.net = value - t.incomeTax - t.serviceTax - t.contributions;
    t.deductions = t.incomeTax + t.retention;
    return t;
}

FixedTaxes fixedTaxes(Money value, const FixedTaxSwitches& on) {
    FixedTaxes t;
    // Rounded, not cut: 667,33 gives 10,01 here, where invoiceTaxes would reach 10,00 and drop it.
    if (on.ir) t.ir = value.mulDiv(150, 10000);
    if (on.pis) t.pis = value.mulDiv(65, 10000);
    if (on.cofins) t.cofins = value.mulDiv(300, 10000);
    if (on.csll) t.csll = value.mulDiv(100, 10000);
    return t;
}

// A discount is negative, so 90,00 received with -5,00 and 5,00 of ISS settles 100,00.
Money settledAmount(Money amount, Money difference, Money issWithheld) { return amount - difference + issWithheld; }

Money shortfall(Money openingValue, Money settled) {
    return settled < openingValue ? openingValue - settled : Money();
}

bool isTransferCode(const std::string& cod) {
    // The length test must come first, since index 12, the colon after a ten-character date and
    // two hour digits, is read directly.
    return cod.size() >= 15 && cod[12] == ':' && isValidDate(cod.substr(0, 10));
}

EntryMoney entryMoneyOf(EntrySide side, const std::string& code, const std::string& bank, const std::string& date,
                        const std::string& account, const std::string& cc1, Money value) {
    EntryMoney m;
    m.bank = bank;
    m.date = date;
    m.account = account;
    m.cc1 = cc1;
    m.amount = side == EntrySide::Payable ? -value : value;
    const bool transfer = isTransferCode(code);
    m.withAccount = !isBlank(account) && !transfer;
    m.moves = !(transfer && isBlank(bank));
    return m;
}

long daysBefore(const std::string& date, const std::string& today) {
    const auto d = parseDate(date), t = parseDate(today);
    // An unreadable date counts as 0 days, so none of the windows below trigger on it.
    return d && t ? daysBetween(*d, *t) : 0;
}

bool needsBackdateQuestion(const std::string& due, const std::string& today) { return daysBefore(due, today) > 10; }

bool alteredByManagerOnly(const std::string& due, const std::string& today) { return daysBefore(due, today) > 30; }

bool retroactive(const std::string& due, const std::string& paid, const std::string& today) {
    return daysBefore(due, today) > 40 || (!isBlankDate(paid) && daysBefore(paid, today) > 40);
}

}  // namespace rv::ledger
