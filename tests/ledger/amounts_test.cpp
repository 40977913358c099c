// The amount rules (ledger/core/amounts.h): a table of cases per rule.
#include "ledger/core/amounts.h"

#include <gtest/gtest.h>

using namespace rv;
using namespace rv::ledger;

namespace {

// Turns the decimal text of a table into Money, so a row reads "1234.56" and the checks compare
// Money with Money. The first test does not go through it: its table holds whole cents and
// compares cents().
Money m(const char* text) { return Money::parse(text); }

}  // namespace

// The net is the value less income tax, contributions and ISS, while the deductions hold only
// income tax and retention. So 5000.01 loses 232.50 of contributions from its net and still shows
// deductions of 0. With the retention option, the same 46.50 stands in contributions and retention
// but leaves the net once: 1000.00 gives 953.50.
TEST(AmountRules, InvoiceWithholdingsInCents) {
    struct Case {
        const char* name;
        // Whole cents, as are all the expected amounts: 123456 is 1234.56.
        std::int64_t value;
        InvoiceTaxOptions options;
        std::int64_t ir, contributions, retention, iss, net, deductions;
        bool apply;
    };
    // The arguments go by position into InvoiceTaxOptions: the 4.8 % rate instead of 1.5 %, no
    // income tax, retention asked for, and the ISS rate in hundredths of a percent, so 500 is 5 %.
    // A change in the order of those fields would swap the two rates or the switches without a
    // compile error wherever the types still fit.
    auto opts = [](bool high, bool noIr, bool ret, std::int64_t iss) { return InvoiceTaxOptions{high, noIr, ret, iss}; };
    // Income tax is cut to the cent and ISS is rounded: 4.8 % of 333.33 is 15.9998 and gives
    // 15.99, while 5 % of 1234.56 is 61.728 and gives 61.73. The row with default options pins two
    // defaults at once, no income tax and ISS at 5 %.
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
        {"IR and ISS on 1.234,56", 123456, opts(false, false, false, 500), 1851, 0, 0, 6173, 115432, 1851, false},
    };
    for (const Case& c : cases) {
        // Every row fails on the same source lines, so the trace is what tells which row broke.
        // EXPECT does not stop the test, and the remaining rows still run.
        SCOPED_TRACE(c.name);
        InvoiceTaxes t = invoiceTaxes(Money::fromCents(c.value), c.options);
        EXPECT_EQ(t.incomeTax.cents(), c.ir);
        EXPECT_EQ(t.contributions.cents(), c.contributions);
        // The total must be the sum of its three parts to the cent, however each of them was
        // rounded.
        EXPECT_EQ(t.contributions, t.pis + t.cofins + t.csll);
        EXPECT_EQ(t.retention.cents(), c.retention);
        EXPECT_EQ(t.serviceTax.cents(), c.iss);
        EXPECT_EQ(t.net.cents(), c.net);
        EXPECT_EQ(t.deductions.cents(), c.deductions);
        EXPECT_EQ(t.contributionsApply, c.apply);
    }
}

// Here each tax is a plain percentage of the value, rounded to the nearest cent: 1.5, 0.65, 3 and
// 1 %. Unlike the invoice rule, a small income tax is kept: 333.33 gives 4.99995, so 5.00,
// although that is below 10.01.
TEST(AmountRules, FixedTaxLinesEachOnItsSwitch) {
    struct Case {
        const char* value;
        // Empty braces leave all four taxes on. A filled list goes in the order ir, pis, cofins,
        // csll, and a tax switched off comes out as 0.00, not as a missing value.
        FixedTaxSwitches on;
        const char *ir, *pis, *cofins, *csll;
    };
    for (const Case& c : {Case{"1000.00", {}, "15.00", "6.50", "30.00", "10.00"},
                          Case{"333.33", {}, "5.00", "2.17", "10.00", "3.33"},  // half a cent up, no threshold
                          Case{"1000.00", {false, true, false, true}, "0.00", "6.50", "0.00", "10.00"}}) {
        SCOPED_TRACE(c.value);
        const FixedTaxes t = fixedTaxes(m(c.value), c.on);
        EXPECT_EQ(t.ir, m(c.ir));
        EXPECT_EQ(t.pis, m(c.pis));
        EXPECT_EQ(t.cofins, m(c.cofins));
        EXPECT_EQ(t.csll, m(c.csll));
    }
}

// While the number is 0 the tax is worked out from the value, and only document 1 bears it. Once
// there is a number, the stored tax is returned as it is, whatever the document is now. Working it
// out again would tax a net value: 1234.56 less 18.51 is 1216.05, and 1.5 % of that would give
// 18.24 instead of 18.51.
TEST(AmountRules, IncomeTaxOfTheEntryOnceOnTheGrossValue) {
    struct Case {
        const char* what;
        const char* value;
        int document;
        std::int64_t number;
        const char* stored;
        const char* ir;
    };
    // The threshold is tested after the cut to the cent: 667.33 gives 10.00995, cut to 10.00 and
    // so dropped to zero, while 667.34 gives 10.0101, cut to 10.01 and kept.
    for (const Case& c : {
             Case{"invoice of 1.000,00", "1000.00", 1, 0, "0", "15.00"},
             Case{"600,00 gives 9,00: below 10,01", "600.00", 1, 0, "0", "0.00"},
             Case{"667,33 just below", "667.33", 1, 0, "0", "0.00"},
             Case{"667,34 just above", "667.34", 1, 0, "0", "10.01"},
             Case{"receipt", "1000.00", 2, 0, "0", "0.00"},
             Case{"nothing to issue", "1000.00", 3, 0, "0", "0.00"},
             Case{"the largest value", "999999.99", 1, 0, "0", "14999.99"},
             Case{"1.234,56 cut", "1234.56", 1, 0, "0", "18.51"},
             // Invoiced: the value is net of the IR the invoice took; IR stays.
             Case{"invoiced, value net of IR", "1216.05", 1, 7, "18.51", "18.51"},
             Case{"invoiced without IR", "1234.56", 1, 7, "0", "0.00"},
             // Numbered, then switched to another document: what the
             // document left stays (the value stays net of it).
             Case{"invoiced, switched to a receipt", "1216.05", 2, 7, "18.51", "18.51"},
             Case{"invoiced, switched to nothing", "1216.05", 3, 7, "18.51", "18.51"},
             Case{"receipt printed", "1000.00", 2, 7, "0", "0.00"},
             Case{"receipt printed, switched to an invoice", "1000.00", 1, 7, "0", "0.00"},
         }) {
        SCOPED_TRACE(c.what);
        // irOf knows neither the number nor the stored tax, so it can agree with the expected
        // column only for entries not yet numbered.
        if (c.number == 0) {
            EXPECT_EQ(irOf(m(c.value), c.document), m(c.ir));
        }
        EXPECT_EQ(savedIncomeTax(m(c.value), c.document, c.number, m(c.stored)), m(c.ir));
    }
}

// Only bearer 2 leaves the received amount whole; 1 and 0 both take the ISS off. Half a cent goes
// up: 2.50 gives 0.125, so 0.13, and 0.09 gives 0.0045, so 0.00. A negative value keeps its sign
// through both steps.
TEST(AmountRules, IssAndWhoBearsIt) {
    struct Case {
        const char* value;
        const char* iss;  // 5 %, half a cent up
        int bearer;
        const char* received;
    };
    for (const Case& c : {Case{"1000.00", "50.00", 1, "950.00"}, Case{"1000.00", "50.00", 2, "1000.00"},
                          Case{"1000.00", "50.00", 0, "950.00"}, Case{"2.50", "0.13", 1, "2.37"},
                          Case{"0.10", "0.01", 1, "0.09"}, Case{"0.09", "0.00", 1, "0.09"},
                          Case{"333.33", "16.67", 1, "316.66"}, Case{"1234.56", "61.73", 1, "1172.83"},
                          Case{"-100.00", "-5.00", 1, "-95.00"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(issOf(m(c.value)), m(c.iss));
        EXPECT_EQ(receivedAmount(m(c.value), m(c.iss), c.bearer), m(c.received));
        // The way back from the amounts to the bearer cannot tell 0 from 1, so both come back as
        // 1. The same holds when the ISS rounds to zero: for 0.09 the received amount equals the
        // value, and the answer is still 1, not 2.
        EXPECT_EQ(bearerOf(m(c.value), m(c.received), m(c.iss)), c.bearer == 2 ? 2 : 1);
        // The events company's net amount is the same rule at 5 %.
        EXPECT_EQ(eventNetAmount(m(c.value), c.bearer), m(c.received));
    }
    // The optional second argument is the rate in hundredths of a percent, 250 being 2.5 %; the
    // table above relies on its default of 5 %.
    EXPECT_EQ(issOf(m("1000.00"), 250), m("25.00"));
    // The name has to stand at the start of the text. Leading blanks are skipped and more words
    // may follow, but another word before it makes the match fail.
    EXPECT_TRUE(eventIssCompany("Tarvino Eventos"));
    EXPECT_TRUE(eventIssCompany("  Tarvino"));
    EXPECT_FALSE(eventIssCompany("Outra Tarvino"));
}

// VAA of an open entry (the amount to settle) and of a settled one (what
// its posting moved with the difference, less a withheld ISS): for every
// side and bearer, settledPaid - DIF (+ ISS withheld) is what reached the
// bank, and an open entry settled in full at its value stores what it
// showed.
TEST(AmountRules, PaidAmountOpenAndSettled) {
    struct Case {
        const char* what;
        EntrySide side;
        // The difference is signed: interest is positive, a discount negative.
        const char *value, *difference, *iss;
        int bearer;
        const char *open, *settled;
    };
    const EntrySide P = EntrySide::Payable, R = EntrySide::Receivable;
    // An open payable already includes its difference, an open receivable does not: 1000.00 with
    // 30.00 of interest and 50.00 of withheld ISS shows 950.00 while open and 980.00 once settled.
    // Bearer 0 counts as 1, and a payable ignores the ISS altogether.
    for (const Case& c : {
             Case{"payable", P, "300.00", "0", "0", 0, "300.00", "300.00"},
             Case{"payable with interest", P, "300.00", "12.50", "0", 0, "312.50", "312.50"},
             Case{"payable with a discount", P, "300.00", "-20.00", "0", 0, "280.00", "280.00"},
             Case{"payable: an ISS is no payable's", P, "300.00", "0", "15.00", 1, "300.00", "300.00"},
             Case{"Tomador", R, "1234.56", "0", "61.73", 1, "1172.83", "1172.83"},
             Case{"Prestador", R, "1234.56", "0", "61.73", 2, "1234.56", "1234.56"},
             Case{"old record without a bearer: Tomador", R, "1000.00", "0", "50.00", 0, "950.00", "950.00"},
             Case{"Tomador without ISS", R, "84.34", "0", "0", 1, "84.34", "84.34"},
             Case{"Tomador with interest", R, "1000.00", "30.00", "50.00", 1, "950.00", "980.00"},
             Case{"Prestador with a discount", R, "1000.00", "-10.00", "50.00", 2, "1000.00", "990.00"},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(openPaidAmount(c.side, m(c.value), m(c.difference), m(c.iss), c.bearer), m(c.open));
        EXPECT_EQ(settledPaidAmount(c.side, m(c.value), m(c.difference), m(c.iss), c.bearer), m(c.settled));
    }
}

// What a payment settles is its amount less the difference plus the withheld ISS, and the
// shortfall is the opening value less that, never below zero. Interest therefore settles nothing:
// 80.00 with 5.00 of interest covers 75.00 of 100.00 and leaves 25.00. A discount adds: 90.00 with
// -10.00 covers the full 100.00.
TEST(AmountRules, ShortfallOfAPartialSettlement) {
    struct Case {
        const char* what;
        const char *opening, *amount, *difference, *iss, *shortfall;
    };
    for (const Case& c : {Case{"80 of 100", "100.00", "80.00", "0", "0", "20.00"},
                          Case{"discount of 10 with 90", "100.00", "90.00", "-10.00", "0", "0.00"},
                          Case{"interest of 5 on 80", "100.00", "80.00", "5.00", "0", "25.00"},
                          Case{"paid in full", "100.00", "100.00", "0", "0", "0.00"},
                          Case{"paid more", "100.00", "120.00", "0", "0", "0.00"},
                          Case{"Tomador: ISS withheld counts", "1000.00", "950.00", "0", "50.00", "0.00"},
                          Case{"Tomador, half received", "1000.00", "450.00", "0", "50.00", "500.00"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shortfall(m(c.opening), settledAmount(m(c.amount), m(c.difference), m(c.iss))), m(c.shortfall));
    }
}

// The side gives the sign, negative for a payable. The account is left out when it is blank or
// when the code marks a transfer, which takes both a slashed date and a time with a colon. Money
// stops moving only when a transfer also has a blank bank; a blank bank alone does not stop it.
TEST(AmountRules, EntryMoneyOfEitherSide) {
    struct Case {
        const char* what;
        EntrySide side;
        const char* code;
        const char* account;
        const char* amount;
        bool withAccount;
        // These defaults let the rows about sign and account leave out the last two columns; only
        // the rows with a blank bank spell them out.
        const char* bank = "01";
        bool moves = true;
    };
    for (const Case& c : {Case{"payable: out", EntrySide::Payable, "2026031010300", "ALUGUEL", "-12.34", true},
                          Case{"receivable: in", EntrySide::Receivable, "2026031010300", "VENDAS", "12.34", true},
                          Case{"no account: the bank only", EntrySide::Payable, "2026031010300", " ", "-12.34", false},
                          Case{"a transfer's entry: the bank only", EntrySide::Receivable, "10/03/202610:30", "VENDAS",
                               "12.34", false},
                          Case{"a colon without a date is no transfer", EntrySide::Payable, "2026031010:30",
                               "ALUGUEL", "-12.34", true},
                          Case{"a transfer between accounts: no money", EntrySide::Payable, "10/03/202610:30",
                               "ALUGUEL", "-12.34", false, "  ", false},
                          Case{"no bank, no transfer: still money (refused when posted)", EntrySide::Payable,
                               "2026031010300", "ALUGUEL", "-12.34", true, "  ", true}}) {
        SCOPED_TRACE(c.what);
        const EntryMoney e = entryMoneyOf(c.side, c.code, c.bank, "10/03/2026", c.account, "001", m("12.34"));
        // The signed amount is filled in even where moves is false, so a caller has to look at
        // moves and not at a zero amount.
        EXPECT_EQ(e.amount, m(c.amount));
        EXPECT_EQ(e.withAccount, c.withAccount);
        EXPECT_EQ(e.moves, c.moves);
        EXPECT_EQ(e.bank, c.bank);
        EXPECT_EQ(e.date, "10/03/2026");
    }
}

// Each limit is exclusive, counted in days back from today: the question starts at 11 days, the
// manager's rule at 31 and the retroactive one at 41. The rows sit in pairs on both sides of each
// limit, across the end of a 28-day February.
TEST(AmountRules, DateWindowsOfTheEntryDialogs) {
    struct Case {
        const char* due;
        // The empty date mask stands for no payment and opens no window, and so does a date that
        // does not exist. A future due date opens none either.
        const char* paid;
        bool question10, manager30, retro40;
    };
    // Today is passed in as a fixed text, so the day counts do not depend on when the test runs.
    const char* today = "15/03/2026";
    for (const Case& c : {Case{"05/03/2026", "  /  /    ", false, false, false},  // 10 days: not more
                          Case{"04/03/2026", "  /  /    ", true, false, false},
                          Case{"13/02/2026", "  /  /    ", true, false, false},  // 30 days
                          Case{"12/02/2026", "  /  /    ", true, true, false},
                          Case{"03/02/2026", "  /  /    ", true, true, false},   // 40 days
                          Case{"02/02/2026", "  /  /    ", true, true, true},
                          Case{"15/03/2026", "02/02/2026", false, false, true},  // the payment date counts too
                          Case{"20/03/2026", "  /  /    ", false, false, false},
                          Case{"31/02/2026", "  /  /    ", false, false, false}}) {  // not a date: no window
        SCOPED_TRACE(c.due);
        EXPECT_EQ(needsBackdateQuestion(c.due, today), c.question10);
        EXPECT_EQ(alteredByManagerOnly(c.due, today), c.manager30);
        // Only this rule also takes the payment date, and either date is enough: an entry due
        // today but paid 41 days ago is retroactive, while the two checks above stay false.
        EXPECT_EQ(retroactive(c.due, c.paid, today), c.retro40);
    }
}
