/*
 * Shows one client or supplier as a read-only form and leads from there to the list of that
 * partner's entries. A CardKind holds what differs between the two sides, so one set of functions
 * serves both. runCard opens the tables and then alternates between the picker and showCard until
 * the letter from showCard, or a picker without a choice, ends the loop. The current record of the
 * partner table is the shared state: the picker sets it, the card's buttons move it and cardValue
 * reads it. partnerEntries expects the entries table to be open already under the alias it is
 * given.
 */
#include "reports/partner_cards.h"

#include <cstdint>
#include <map>

#include "framework/areas.h"
#include "framework/dates.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/pickers.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "ledger/entries.h"
#include "ledger/payables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "reports/entry_inquiry.h"

namespace rv::reports {

namespace {

// The first row of the list is this many records before the partner's last entry. With 30 entries
// the list starts at the 13th; with 17 or fewer it starts at the first.
constexpr int kRowsBeforeLast = 17;

// The result can be null: partnerEntries tests it, while the card functions dereference it at once
// and so depend on runCard having opened cardTables first.
dbf::Table* opened(const std::string& alias) { return areas::table(areas::byAlias(alias)); }

// What a side's card is made of.
struct CardKind {
    bool clients;
    // These aliases must agree with the ones cardTables opens, since the tables are looked up
    // again by name.
    std::string entries, partners;  // aliases
    std::string pickerTitle, title, select, entriesButton, entriesTitle;
};

// The values are matched to the fields of CardKind by position, so a new field there needs its
// value at the same place in both functions.
CardKind clientCard() {
    return {true, "REC", "CLIENTES", "Clientes", "Ficha do Cliente", "Sel.&Cliente", "Ctas a &Receber",
            "Ctas a Receber"};
}

CardKind supplierCard() {
    return {false, "DXO", "FORNEC", "Fornecedores", "Ficha do Fornecedor", "Sel.&Fornec.", "&Ctas a Pagar",
            "Ctas a Pagar"};
}

// Order numbers follow the position in the name list: setOrder(4) on the entries means the fourth
// name, COMRECP or COMDXOP. Inserting a name before it would make partnerEntries search by the
// wrong key.
TableSet cardTables(const CardKind& k) {
    const std::string f = k.clients ? "COMREC" : "COMDXO";
    return {TableUse(f).as(k.entries).orders({f, f + "C", f + "L", f + "P", f + "X"}),
            "DXOBAN",
            TableUse("DXOLOC").orders({"DXOLOC", "DXOLOCD"}),
            partnerTable(k.clients ? 'R' : 'P', k.partners),
            TableUse("DXOCCC").orders({"DXOCCC", "DXOCCCC"}),
            TableUse("DXOCTA").orders({"DXOCTA"})};
}

// One row of the card: labels and fields side by side.
struct CardItem {
    const char* label;
    // Also the key of the value map in showCard; an empty string makes the item a label without a
    // field.
    const char* field;
    // Label and field columns are counted on different scales: "Estado" has its label at 26 and
    // its field at 20, so the two numbers can't be compared.
    double labelCol, fieldCol, width;
};

// The order of the rows is the order on screen. A field name may appear once per card, because two
// items with the same name would share one string in showCard.
std::vector<std::vector<CardItem>> cardRows(bool clients) {
    std::vector<std::vector<CardItem>> rows{
        {{"Nome Fantasia ", "GUE", 1, 8, 110}},
        {{" Raz\xe3o Social ", "RAZ", 1, 8, 200}},
        {{"     CNPJ/CPF ", "CGC", 1, 8, 64}},
        {{"     Endere\xe7o ", "END", 1, 8, 200}},
        {{"       Bairro ", "BAI", 1, 8, 90}},
        {{"       Cidade ", "CID", 1, 8, 90}, {"Estado ", "EST", 26, 20, 16}, {"CEP ", "CEP", 37, 27, 44}},
        {{"   Telefone 1 ", "FO1", 1, 8, 48}, {"DDD ", "DD1", 26, 20, 24}},
        {{"            2 ", "FO2", 1, 8, 48}, {"DDD ", "DD2", 26, 20, 24}},
    };
    if (clients) {
        rows.push_back({{"Insc.Estadual ", "INS", 1, 8, 64}, {"CEI ", "CEI", 26, 20, 90}});
        rows.push_back({{"         Tipo ", "TIP", 1, 8, 16}, {"(Agrupamento do Cliente)", "", 16, 0, 0}});
    } else {
        rows.push_back({{"Insc.Estadual ", "INS", 1, 8, 64}});
        rows.push_back({{"         Tipo ", "TIP", 1, 8, 16}, {"(Agrupamento do Fornecedor)", "", 16, 0, 0}});
    }
    rows.push_back({{"Obs ", "OBS", 5.5, 8, 180}});
    if (clients) {
        rows.push_back({{"Respons\xe1vel 1 ", "RE1", 1, 8, 140}});
        rows.push_back({{"            2 ", "RE2", 1, 8, 140}});
        rows.push_back({{"            3 ", "RE3", 1, 8, 140}});
        // The literal is split because "a" is a hexadecimal digit: written together, the compiler
        // would read it as part of the \xe7 escape.
        rows.push_back({{"Cobran\xe7" "a: End ", "EEN", 1, 8, 200}});
        rows.push_back({{"       Bairro ", "EBA", 1, 8, 90}});
        rows.push_back({{"       Cidade ", "ECI", 1, 8, 90}, {"Estado ", "EES", 26, 20, 16}, {"CEP ", "ECE", 37, 27, 44}});
    }
    return rows;
}

// The card of the partner the register stands on; returns the button's
// letter: "C" pick another, "S" leave.
std::string showCard(const CardKind& k) {
    Runtime& r = rt();
    dbf::Table& partners = *opened(k.partners);
    const auto rows = cardRows(k.clients);
    // The fields are bound to these strings. A std::map keeps its elements in place as keys are
    // added, so the bindings stay valid, and v is declared before the dialog so that it outlives
    // it.
    std::map<std::string, std::string> v;
    auto load = [&] {
        // Past the end of the table there is no record to read, so the fields are blanked instead.
        for (const auto& row : rows)
            for (const CardItem& c : row)
                if (*c.field) v[c.field] = partners.eof() ? std::string() : cardValue(partners, c.field, k.clients);
    };
    load();
    HouseDialog dlg(k.title, 0, 0, 24, 66, r.OTELAO);
    dlg.setObjectName(k.clients ? "DXO460" : "DXO480");
    dlg.setCentred(true);
    double at = 0;
    for (const auto& row : rows) {
        for (const CardItem& c : row) {
            houseSay(&dlg, at * 13 / 12, c.labelCol, c.label);  // a label row is 12 units, a field row 13
            if (!*c.field) continue;
            TVGetOptions o = fieldAt(c.field, GetBinding::of(v[c.field]), at, c.fieldCol, c.width);
            o.readOnly = true;
            new TVGet(&dlg, o);
        }
        // The rows sit closer than a full field row: 0.79 of 13 units is 10.27 units. The second
        // row's label therefore goes to 0.79 * 13 / 12 = 0.86 label rows.
        at += 0.79;
    }
    std::string letter = "";
    auto step = [&](int n) {
        // Stepping beyond either end returns to the first or last partner. The strings are
        // reloaded before the refresh, which shows what they hold.
        partners.skip(n);
        if (partners.bof()) partners.goTop();
        if (partners.eof()) partners.goBottom();
        load();
        refreshFields(&dlg);
    };
    // Converts from field rows to the button scale, with a gap of 0.6 below the last row. A client
    // card has 17 rows, so at is 13.43 and the buttons go to 14.03 * 13 / 15.04 = 12.13; a
    // supplier card has 11 rows and gets 8.03.
    const double buttons = (at + 0.6) * 13 / 15.04;
    houseButton(&dlg, buttons, 2, k.select, [&] { letter = FECHAW(&dlg, "C"); }, 44, 12);
    houseButton(&dlg, buttons, 13, "&Anterior", [&] { step(-1); }, 40, 12);
    houseButton(&dlg, buttons, 23, "&Posterior", [&] { step(1); }, 40, 12);
    houseButton(&dlg, buttons, 33, k.entriesButton, [&] {
        if (!partners.eof()) partnerEntries(k.clients, k.entries, partners.getInt("COD"));
    }, 52, 12);
    houseButton(&dlg, buttons, 47, "&Sair", [&] { letter = FECHAW(&dlg, "S"); }, 40, 12);
    r.ui->runDialog(dlg);
    return letter;
}

void runCard(const CardKind& k) {
    Runtime& r = rt();
    ScreenScope screen("", cardTables(k));
    if (!screen) return;
    opened(k.entries)->setOrder(4);
    dbf::Table& partners = *opened(k.partners);
    partners.setOrder(partnerNameOrder());
    partners.goTop();
    for (;;) {
        // Repeated on every round because partnerEntries leaves the entries area selected.
        r.areas.select(k.partners);
        r.NOME = k.pickerTitle;
        DXO001(10);
        if (r.RET_VAL != 1 || partners.eof()) break;
        std::string letter;
        // Closing the card otherwise shows it again.
        do letter = showCard(k);
        while (letter.empty());
        if (letter == "S") break;
    }
}

}  // namespace

std::string cardValue(const dbf::Table& t, const std::string& name, bool clients) {
    auto text = [&t](const std::string& field) -> std::optional<std::string> {
        // A field of the same name but another type counts as absent, so the other name is still
        // tried.
        const int i = t.fieldIndex(field);
        if (i < 0 || t.field(i).type != 'C') return std::nullopt;
        return t.getText(i);
    };
    // A field that exists but is blank is returned as it is; the other names serve registers that
    // lack the field altogether.
    if (auto own = text(name)) return *own;
    static const std::map<std::string, std::string> shared{
        {"FO1", "FON"},  {"DD1", "DDD"},  {"RE1", "RES1"}, {"RE2", "RES2"}, {"EEN", "ENDCO"},
        {"EBA", "BAIC"}, {"ECI", "CIDC"}, {"EES", "ESTC"}, {"ECE", "CEPC"}};
    std::string other;
    // The second phone is the one field whose other name depends on the side, so it is kept out of
    // the table above.
    if (name == "FO2") other = clients ? "CEL" : "FAX";
    else if (auto it = shared.find(name); it != shared.end()) other = it->second;
    if (!other.empty())
        if (auto v = text(other)) return *v;
    return {};
}

bool partnerEntries(bool clients, const std::string& entries, std::int64_t code) {
    dbf::Table* tp = opened(entries);
    if (!tp) return false;
    dbf::Table& t = *tp;
    rt().areas.select(entries);
    t.setOrder(4);
    // The number is right-aligned in six places, as the index stores it: code 42 becomes four
    // blanks and "42".
    const std::string key = str(code, 6);
    if (!t.seek(key, false)) return false;
    // From 17 rows before the partner's last entry, or its first.
    t.seek(key, false, true);
    for (int i = 0; i < kRowsBeforeLast; ++i) {
        t.skip(-1);
        // Stepping back has left the partner's entries, at the top of the table or in another
        // code, so the position returns to the first of its own.
        if (t.bof() || t.currentKey().compare(0, key.size(), key) != 0) {
            t.seek(key, false);  // its first
            break;
        }
    }
    // Captured by value below, because the column function is stored in the list's description.
    const std::string today = dateToKey(QVDATE());
    QvColumn::Fn picture;
    if (clients) picture = [](const dbf::Table& r) { return std::to_string(DXO4968(r)); };
    else picture = [today](const dbf::Table& r) { return std::to_string(DXO0109(r, " ", today)); };
    EntryListLook look;
    look.name = clients ? "DXO4601" : "DXO4801";
    look.title = clients ? "Ctas a Receber" : "Ctas a Pagar";
    look.columns = {QvColumn(picture, "", 2),
                    QvColumn("DAT", "Data"),
                    QvColumn("DES", "Descri\xe7\xe3o"),
                    QvColumn([](const dbf::Table& r) { return str(r.getMoney("VAL"), 8, 2); }, "Valor", 0, 1),
                    QvColumn("CCC", "C.Custo"),
                    QvColumn([](const dbf::Table& r) { return DXO4959(r); }, "Local")};
    look.pictures = clients ? statusPictures(2) : statusPictures(3);
    look.scope = key;
    EntryDetail d;
    d.side = clients ? EntrySide::Receivable : EntrySide::Payable;
    d.entries = entries;
    d.partners = clients ? "CLIENTES" : "FORNEC";
    d.partner = code;
    d.older = clients;
    showEntryList(look, d);
    return true;
}

void DXO460() { runCard(clientCard()); }

void DXO480() { runCard(supplierCard()); }

void registerCardRoutines() {
    RoutineRegistry& reg = rt().routines;
    reg.add("DXO460", [](const std::vector<std::string>&) { DXO460(); });
    reg.add("DXO480", [](const std::vector<std::string>&) { DXO480(); });
}

}  // namespace rv::reports
