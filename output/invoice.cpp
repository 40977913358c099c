/*
 * Works out the income tax, contributions, retention and service tax of an invoice value in whole
 * cents and derives the net and the deductions from them.
 */
#include "output/invoice.h"

namespace rv {

namespace {

// value x numerator / denominator, rounded half away from zero to the cent.
Money share(Money value, std::int64_t numerator, std::int64_t denominator) {
    // Adding half the denominator before the truncating division does the rounding: 50 cents at
    // 1/100 give 1, and -50 give -1.
    const std::int64_t p = value.cents() * numerator;
    const std::int64_t q = (p >= 0 ? p + denominator / 2 : p - denominator / 2) / denominator;
    return Money::fromCents(q);
}

}  // namespace

InvoiceTaxes invoiceTaxes(Money value, const InvoiceTaxOptions& o) {
    InvoiceTaxes t;
    const std::int64_t v = value.cents();
    // Income tax: cut to the cent, nothing below 10,01.
    std::int64_t ir = v * (o.highIncomeTaxRate ? 48 : 15) / 1000;
    // At 1.5 %, 667,33 yields 1000 cents and is dropped, while 667,34 yields 1001 and is charged.
    if (ir < 1001 || o.noIncomeTax) ir = 0;
    t.incomeTax = Money::fromCents(ir);
    t.contributionsApply = o.retention || v > 500000;
    if (t.contributionsApply) {
        t.pis = share(value, 65, 10000);
        t.cofins = share(value, 3, 100);
        t.csll = share(value, 1, 100);
        // Summed from rounded parts, it may differ from the retention: 0,50 gives 0,03 here and
        // 0,02 there.
        t.contributions = Money::fromCents(t.pis.cents() + t.cofins.cents() + t.csll.cents());
        if (o.retention) t.retention = share(value, 465, 10000);
    }
    if (o.issRateHundredths > 0) t.serviceTax = share(value, o.issRateHundredths, 10000);
    t.net = Money::fromCents(v - t.incomeTax.cents() - t.serviceTax.cents() - t.contributions.cents());
    t.deductions = Money::fromCents(t.incomeTax.cents() + t.retention.cents());
    return t;
}

}  // namespace rv
