#pragma once
// The withholdings of a service invoice (general layout), in cents.
#include "platform/text/money.h"

namespace rv {

struct InvoiceTaxOptions {
    bool highIncomeTaxRate = false;  // 4.8 % instead of 1.5 %
    bool noIncomeTax = true;         // "&Não Cobra IR"
    bool retention = false;          // "&Retenção"
    std::int64_t issRateHundredths = 500;  // the service-tax rate in hundredths of a percent (5,00 %)
};

struct InvoiceTaxes {
    Money incomeTax;             // IR: the rate's share cut to the cent; 0 below 10,01
    bool contributionsApply = false;  // the retention or a value above 5.000,00
    Money pis, cofins, csll;     // 0,65 %, 3 %, 1 % (rounded to the cent)
    Money contributions;         // their sum (C)
    Money retention;             // 4,65 % with "&Retenção" (R), else 0
    Money serviceTax;            // ISS (rounded to the cent)
    Money net;                   // printed net value: V - IR - ISS - C
    Money deductions;            // taken off the stored values: IR (when charged) and R
};

// The withholdings of the invoice value `value`.
InvoiceTaxes invoiceTaxes(Money value, const InvoiceTaxOptions& o);

}  // namespace rv
