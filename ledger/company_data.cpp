// VAQ050: the company's lines of the parameter record.
#include "ledger/company_data.h"

#include "framework/house.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/entries.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace reg;

void VAQ050() {
    ScreenScope screen("", {"DXOPAR"});
    if (!screen) return;
    dbf::Table& p = use("PARAM");
    p.goTop();
    std::string ca1 = p.eof() ? space(50) : p.getText("CA1");
    std::string ca2 = p.eof() ? space(50) : p.getText("CA2");
    std::string ca3 = p.eof() ? space(50) : p.getText("CA3");
    HouseDialog dlg("Dados da Empresa", 10, 10, 17, 70, rt().OTELAO);
    dlg.setObjectName("VAQ050");
    dlg.setCentred(true);
    houseSay(&dlg, 0.5, 1, "    Nome ");
    field(&dlg, "CA1", ca1, 0.5, 7);
    houseSay(&dlg, 1.5, 1, "Endereço "_cp);
    field(&dlg, "CA2", ca2, 1.5, 7);
    houseSay(&dlg, 2.5, 1, "   Email ");
    field(&dlg, "CA3", ca3, 2.5, 7);
    houseButton(&dlg, 4.0, 25, "&Ok/Sair", [&dlg] { dlg.done(1); }, 50, 12);
    rt().ui->runDialog(dlg);
    // Written however the dialog closed, as typed (upper case).
    auto write = [&](dbf::Table& r) {
        r.setText("CA1", upper(ca1));
        r.setText("CA2", upper(ca2));
        r.setText("CA3", upper(ca3));
    };
    if (p.eof()) {
        if (APPE_REG()) {
            write(p);
            LIB_REG();
        }
    } else if (!writeRecord("PARAM", p.recNo(), write)) {
        inform("Os dados da empresa não foram gravados: o registro está em uso."_cp);
    }
}

void registerCompanyDataRoutines() {
    auto& r = rt().routines;
    r.add("VAQ050", [](const std::vector<std::string>&) { VAQ050(); });
    r.add("DXO0101AAA", [](const std::vector<std::string>& a) {
        backIntoLocation(EntrySide::Payable, a.empty() ? " " : a[0]);
    });
    r.add("DXO0401AAA", [](const std::vector<std::string>& a) {
        backIntoLocation(EntrySide::Receivable, a.empty() ? " " : a[0]);
    });
}

}  // namespace rv
