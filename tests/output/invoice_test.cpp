/*
 * Checks the tax sums of an invoice as a table of cases in whole cents, covering the thresholds,
 * the rounding and which taxes reach the net value and the deductions.
 */
#include "output/invoice.h"

#include <gtest/gtest.h>

using namespace rv;

TEST(InvoiceTaxes, WithholdingsInCents) {
    struct Case {
        const char* name;
        std::int64_t value;
        InvoiceTaxOptions options;
        std::int64_t ir, contributions, retention, iss, net, deductions;
        bool apply;
    };
    // The last argument is the ISS rate in hundredths of a percent, so 500 means 5 %.
    auto opts = [](bool high, bool noIr, bool ret, std::int64_t iss) { return InvoiceTaxOptions{high, noIr, ret, iss}; };
    // Income tax is cut to the cent (15.99984 gives 15.99) but ISS is rounded (61.728 gives
    // 61.73). The net loses income tax, contributions and ISS; the deductions hold just income tax
    // and retention. The retention is the contributions again, so it is not taken off twice:
    // 1000.00 - 46.50 = 953.50.
    const std::vector<Case> cases = {
        {"600,00 at 1,5 %: below 10,01", 60000, opts(false, false, false, 0), 0, 0, 0, 0, 60000, 0, false},
        {"1.000,00 at 1,5 %", 100000, opts(false, false, false, 0), 1500, 0, 0, 0, 98500, 1500, false},
        {"1.000,00 at 4,8 %", 100000, opts(true, false, false, 0), 4800, 0, 0, 0, 95200, 4800, false},
        {"333,33 at 4,8 %: cut", 33333, opts(true, false, false, 0), 1599, 0, 0, 0, 31734, 1599, false},
        {"income tax off by default", 100000, InvoiceTaxOptions{}, 0, 0, 0, 5000, 95000, 0, false},
        {"5.000,00: no retention", 500000, opts(false, true, false, 0), 0, 0, 0, 0, 500000, 0, false},
        {"5.000,01: the contributions", 500001, opts(false, true, false, 0), 0, 23250, 0, 0, 476751, 0, true},
        {"retention on 1.000,00", 100000, opts(false, true, true, 0), 0, 4650, 4650, 0, 95350, 4650, true},
        {"ISS at 5 %", 123456, opts(false, true, false, 500), 0, 0, 0, 6173, 117283, 0, false},
        {"ISS 0: none", 123456, opts(false, true, false, 0), 0, 0, 0, 0, 123456, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceTaxes t = invoiceTaxes(Money::fromCents(c.value), c.options);
        EXPECT_EQ(t.incomeTax.cents(), c.ir);
        EXPECT_EQ(t.contributions.cents(), c.contributions);
        // The three parts must add up to the total exactly, with no cent lost in rounding them.
        EXPECT_EQ(t.contributions.cents(), t.pis.cents() + t.cofins.cents() + t.csll.cents());
        EXPECT_EQ(t.retention.cents(), c.retention);
        EXPECT_EQ(t.serviceTax.cents(), c.iss);
        EXPECT_EQ(t.net.cents(), c.net);
        EXPECT_EQ(t.deductions.cents(), c.deductions);
        EXPECT_EQ(t.contributionsApply, c.apply);
    }
}
