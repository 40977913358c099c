/*
 * Backs the edit cards of clients and suppliers: it moves values between a table record and a card
 * held in memory, builds the input fields and small dialogs over that card, and checks what was
 * typed. A card has to be blanked or loaded before its fields are built, because the fields bind
 * to the stored strings and take their size from them. The checks tell the user themselves and
 * return false, so a caller only has to stop. Nothing here writes to a table; the lookups move
 * record pointers or the selected work area and put back what their caller relies on.
 */
#include "registers/partners.h"

#include <array>

#include <QFont>

#include "framework/house.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "registers/taxnumber.h"
#include "registers/web.h"
#include "schema/registry.h"

namespace rv::reg {

// --- the cards ------------------------------------------------------------------

int cardFieldWidth(const dbf::Table& t, const CardLayout& l, const std::string& name) {
    // The open table wins over the registry, so a table with other widths is edited at its own.
    // The registry result is used unchecked, so the layout must name a registered table.
    const int i = t.fieldIndex(name);
    if (i >= 0) return t.field(i).length;
    const dbf::FieldDef* f = schema::findTable(l.table)->field(name);
    return f ? f->length : 20;
}

void blankCard(PartnerCard& c, const dbf::Table& t, const CardLayout& l) {
    for (const auto* list : l.lists)
        for (const std::string& n : *list) c.v[n] = space(cardFieldWidth(t, l, n));
}

void loadCard(PartnerCard& c, const dbf::Table& t, const CardLayout& l) {
    // Blanking first leaves fields the table lacks at full width and clears what an earlier record
    // left in them.
    blankCard(c, t, l);
    for (const auto* list : l.lists)
        for (const std::string& n : *list)
            if (t.hasField(n)) c.v[n] = t.getText(n);
    c.cod = t.getInt("COD");
    c.isNew = false;
    c.loaded = loadedRecord(t);
    c.loadedCgc = c.v["CGC"];
}

void sayBeside(QWidget* owner, double row, double col, const std::string& text) {
    houseSay(owner, row * 13.0 / 12.0, col, text);
}

TVGet* cardField(QWidget* owner, PartnerCard& c, const char* name, double row, double col,
                 const std::string& picture, std::function<bool(TVGet&)> valid, double chars) {
    // The edit field binds to this string inside the map, whose entries stay in place when others
    // are added, so the card must outlive the widget. The string's length also sets the default
    // width: 10 characters give 3.5 * 10 + 8 = 43.
    std::string& value = c.v[name];
    TVGetOptions o = fieldAt(name, GetBinding::of(value), row, col,
                             3.5 * (chars > 0 ? chars : double(value.size())) + 8, picture);
    o.valid = std::move(valid);
    return new TVGet(owner, o);
}

bool twoBoxes(PartnerCard& c, const std::string& name, const std::string& title, const char* box,
              const std::vector<std::pair<std::string, std::string>>& fields) {
    // Editing works on copies, so closing the dialog without the button leaves the card as it was.
    std::map<std::string, std::string> copy;
    for (int k = 1; k <= 2; ++k)
        for (const auto& f : fields) copy[f.first + std::to_string(k)] = c.v[f.first + std::to_string(k)];
    HouseDialog dlg(title + trim(c.v["GUE"]), 0, 0, 17, 66, rt().OTELAO);
    dlg.setObjectName(QString::fromStdString(name));
    dlg.setCentred(true);
    TVGet* first = nullptr;
    for (int k = 1; k <= 2; ++k) {
        const double top = 0.8 + (k - 1) * 7.0;
        new TVBox(top * 13.0 / 12.0 - 0.4, 0.5, 62, 6.4, box + std::string(" ") + std::to_string(k), &dlg);
        double row = top + 0.4;
        for (const auto& [base, caption] : fields) {
            const std::string n = base + std::to_string(k);
            sayBeside(&dlg, row, 2, caption);
            TVGet* g = field(&dlg, n.c_str(), copy[n], row, 14);
            if (!first) first = g;
            row += 1.2;
        }
    }
    bool ok = false;
    houseButton(&dlg, 15.0, 25, "&OK", [&] {
        ok = true;
        dlg.done(1);
    }, 40, 12);
    if (first) first->setFocus();
    rt().ui->runDialog(dlg);
    if (ok)
        for (const auto& [n, value] : copy) c.v[n] = value;
    return ok;
}


int chooseVia(const std::string& title, const std::string& name, double bottom,
              const std::vector<std::pair<std::string, int>>& choices) {
    int via = 0;
    HouseDialog dlg(title, 0, 0, bottom, 40, rt().OTELAO);
    dlg.setObjectName(QString::fromStdString(name));
    dlg.setCentred(true);
    const QFont big("Times New Roman", 14, QFont::Bold);
    double row = 0.8;
    for (const auto& [caption, value] : choices) {
        HouseButton* b = houseButton(&dlg, row, 5, caption, [&dlg, &via, value = value] {
            via = value;
            dlg.done(1);
        }, 120, 22);
        b->setFont(big);
        // True only for the first button, at row 0.8; the next one is already at 3.0.
        if (row < 1) b->setFocus();
        row += 2.2;
    }
    rt().ui->runDialog(dlg);
    return via;
}

bool isStateCode(const std::string& uf) {
    static const std::array<const char*, 27> codes{"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                                   "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                                   "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    // Tested before the length, so an empty string passes as well as blanks. The comparison below
    // is case-sensitive: "SP" passes, "sp" does not.
    if (isBlank(uf)) return true;
    if (uf.size() != 2) return false;
    for (const char* c : codes)
        if (uf == c) return true;
    return false;
}

bool validStateField(const std::string& uf) {
    if (isStateCode(uf)) return true;
    inform("Estado inválido: informe a sigla de um dos 27 estados (SP, RJ, TO ...) ou deixe em branco."_cp);
    return false;
}

bool taxDigitsRight(const std::string& number) {
    if (isBlank(left(number, 6))) return true;
    std::string okj;
    // The verdict comes back in okj; the returned digits serve only the message, which shows 00
    // when there are none.
    const std::optional<int> digits = VERCGC(number, okj);
    if (okj == "T") return true;
    inform("CNPJ/CPF errado (Digito verificador calculado = " + strzero(digits.value_or(0), 2) + ")");
    return false;
}

// Passing 0 as self, as for a new record, compares every record, since numbering starts at 1. The
// field must exist in the table.
std::uint32_t otherWithValue(dbf::Table& t, const std::string& field, const std::string& value, std::uint32_t self) {
    if (isBlank(value)) return 0;
    const std::uint32_t at = t.recNo();
    const int i = t.fieldIndex(field);
    const std::string want = padr(value, t.field(i).length);
    std::uint32_t found = 0;
    const std::uint32_t n = t.recCount();
    for (std::uint32_t r = 1; r <= n && !found; ++r) {
        if (r == self) continue;
        t.goTo(r);
        if (!t.deleted() && t.getText(i) == want) found = r;
    }
    t.goTo(at);
    return found;
}

std::optional<Street> pickStreet(int addressWidth, int districtWidth, int cityWidth) {
    dbf::Table* cep = rt().areas.byAlias("CEP");
    if (!cep) return std::nullopt;
    const int back = rt().areas.current();
    rt().areas.select("CEP");
    rt().NOME = "Endereços"_cp;
    QvEditArgs a;
    a.layout = 10;
    a.columns = {{"ENDERECO", "Endereço"_cp}, {"BAIRRO", "Bairro"}, {"UF", "UF"}};
    a.alias = "CEP";
    const int r = QVEDIT(*cep, a);
    std::optional<Street> s;
    // An empty list can leave the table at its end, where there is no street to read.
    if (r == 1 && !cep->eof()) {
        const std::string code = cep->getText("CEP");
        s = Street{};
        s->address = padr(alltrim(cep->getText("TIPO")) + " " + alltrim(cep->getText("ENDERECO")), addressWidth);
        s->district = padr(alltrim(cep->getText("BAIRRO")), districtWidth);
        s->state = isBlank(cep->getText("UF")) ? "SP" : cep->getText("UF");
        // Skips the sixth character, the separator: "12345-678" becomes "12345678".
        s->cep = substr(code, 1, 5) + substr(code, 7, 3);
        s->city = padr(alltrim(cep->getText("CIDADE")), cityWidth);
    }
    rt().areas.select(back);
    return s;
}

std::string defaultCity() { return setting(kDefaultCity); }

}  // namespace rv::reg
