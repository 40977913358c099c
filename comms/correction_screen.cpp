/*
 * Shows a dialog that corrects an amount between two dates by a chosen index and displays the
 * corrected value and the factor. The fields are bound to local variables of AJUSTA_VAL; its
 * `calculate` step reads them, asks AJUSTA1_CA for the result and refreshes the two read-only
 * fields. It runs once before the dialog is shown and again at each press of Calcular. The
 * registered routine turns text arguments into typed ones and fills in what is absent.
 */
#include "comms/correction_screen.h"

#include <QComboBox>

#include "comms/web_services.h"
#include "framework/dates.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/browser.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "shell/calendar.h"

namespace rv {

// Nothing is returned: the result is only shown. The bound variables live in this function, so
// they outlast the dialog whose fields refer to them.
void AJUSTA_VAL(Money value, const std::string& fromDate, const std::string& toDate, int index) {
    Runtime& r = rt();
    // Ten characters are what the mask 99/99/9999 takes, so a blank or short date still fills the
    // whole field.
    std::string from = padr(alltrim(fromDate), 10), to = padr(alltrim(toDate), 10);
    Money base = value, corrected;
    Decimal factor;
    // Stays 6 when the opening calculation stops at an invalid date, so Detalhes still has a code
    // to build its page address from.
    int code = 6;  // the code of the last calculation
    DEF_FONTE();
    HouseDialog dlg("Correção de Valores"_cp, 0, 0, 17, 62, r.OTELAO);
    dlg.setObjectName("AJUSTA_VAL");
    dlg.setCentred(true);
    auto dateField = [&](const char* name, std::string& v, double row) {
        TVGetOptions o = fieldAt(name, GetBinding::of(v), row, 11, 48, "99/99/9999");
        o.calendar = true;
        o.change = pegadataKeys();
        o.valid = [&v](TVGet& g) { return QV_DATA(v, [&g] { g.Refresh(); }); };
        return new TVGet(&dlg, o);
    };
    houseSay(&dlg, 0.6, 1, "De ");
    dateField("DE", from, 0.6);
    houseSay(&dlg, 1.8, 1, "Base ");
    new TVGet(&dlg, fieldAt("BASE", GetBinding::of(base), 1.8, 11, 56, "9999999.99"));
    houseSay(&dlg, 3.0, 1, "Para ");
    dateField("PARA", to, 3.0);
    houseSay(&dlg, 4.2, 1, "Corrigido ");
    TVGetOptions oc = fieldAt("CORRIGIDO", GetBinding::of(corrected), 4.2, 11, 56, "9999999.99");
    oc.readOnly = true;
    TVGet* fCorrected = new TVGet(&dlg, oc);
    houseSay(&dlg, 5.4, 1, "Fator ");
    TVGetOptions of = fieldAt("FATOR", GetBinding::of(factor), 5.4, 11, 56, "9999.99999");
    of.readOnly = true;
    TVGet* fFactor = new TVGet(&dlg, of);
    houseSay(&dlg, 6.8, 1, "Índice "_cp);
    auto* combo = new QComboBox(&dlg);
    combo->setObjectName("INDICE");
    for (const CorrectionIndex& i : correctionIndexes()) combo->addItem(toQ(i.name));
    // `index` counts from 1 and the combo from 0: 3 selects row 2. Zero, a negative number or one
    // beyond the list selects the first row.
    combo->setCurrentIndex(index >= 1 && index <= combo->count() ? index - 1 : 0);
    {
        const layout::PxRect px = layout::toPixels(layout::browseBox(6.0, 11, 100, 14));
        combo->setGeometry(px.x, px.y, px.w, px.h);
    }
    const std::string host = alltrim(setting(kCorrectionHost));
    const std::string note[] = {"Cálculo pela página pública de correção de valores"_cp,
                                host.empty() ? "(endereço não configurado)"_cp : host,
                                "O resultado depende do índice publicado no período;"_cp,
                                "confira a conta em \"Detalhes\"."};
    for (int i = 0; i < 4; ++i) houseSay(&dlg, 8.4 + 1.1 * i, 1, note[i]);

    auto calculate = [&] {
        // Leaving here keeps the earlier result and the earlier `code`, so Detalhes still uses the
        // index of the last calculation that was started.
        if (!isValidDate(from) || !isValidDate(to)) {
            QV_ENTER(2, "Informe as datas De e Para.");
            return;
        }
        const int chosen = combo->currentIndex() + 1;
        code = correctionCode(chosen);
        const Correction c = AJUSTA1_CA(base, from, to, chosen);
        // A failed calculation leaves no earlier result on show.
        corrected = c.ok ? c.corrected : Money();
        factor = c.ok ? c.factor : Decimal();
        fCorrected->Refresh();
        fFactor->Refresh();
    };
    auto open = [](const std::string& url) {
        if (url.empty() || !openInBrowser(url)) QV_ENTER(2, "Não foi possível abrir a página de correção."_cp);
    };
    houseButton(&dlg, 13.2, 1, "&Calcular", calculate, 40, 12);
    houseButton(&dlg, 13.2, 12, "&Detalhes", [&] { open(correctionPageUrl(from, to, code)); }, 40, 12);
    houseButton(&dlg, 13.2, 23, "&Outro Site Correção"_cp, [&] { open(otherCorrectionPageUrl()); }, 80, 12);
    houseButton(&dlg, 13.2, 45, "&Sair", [&] { dlg.done(0); }, 40, 12);
    // Runs before the dialog is shown, so it opens with a result; with an invalid date the message
    // comes first.
    calculate();
    r.ui->runDialog(dlg);
    DEF_FONTE("F");
}

void registerCorrectionScreen(RoutineRegistry& registry) {
    registry.add("AJUSTA_VAL", [](const std::vector<std::string>& a) {
        Money value;
        try {
            // An amount that cannot be parsed is ignored and the dialog opens with the default
            // Money value.
            if (!a.empty() && !isBlank(a[0])) value = Money::parse(alltrim(a[0]));
        } catch (const std::exception&) {
        }
        // A date not given becomes today. An index that is not a number becomes 0, which
        // AJUSTA_VAL takes as the first one.
        const std::string today = rt().today();
        AJUSTA_VAL(value, a.size() > 1 ? a[1] : today, a.size() > 2 ? a[2] : today,
                   a.size() > 3 ? std::atoi(a[3].c_str()) : 1);
    });
}

}  // namespace rv
