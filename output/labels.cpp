/*
 * Picks suppliers and clients from their tables, turns them into label texts and prints them three
 * across on the graphics printer or one below the other on the text printer. The entry point
 * DXO200 asks what to print, lets the user toggle marks where a selection is wanted, and only then
 * copies the chosen rows into LabelRecord values. From there the data goes either through
 * layoutLabels and drawLabelSheet or through labelBytes, and the tables are not read for label
 * text again. At the end clearMarks goes back to the printed rows by record number. The helpers
 * that lock a row work on the current work area, so selecting the area always comes before
 * locking.
 */
#include "output/labels.h"

#include <algorithm>
#include <cmath>

#include "framework/areas.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "output/doc_layout.h"
#include "output/doc_tables.h"
#include "output/printer.h"
#include "output/textreport.h"
#include "platform/dbf/table.h"
#include "platform/print/rawprinter.h"
#include "platform/text/decimal.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

using namespace docs;

// --- the choice ------------------------------------------------------------------

namespace {

// A column the table does not have (index below 0) gives an empty text, so the two tables need not
// share the same fields.
std::string clean(const dbf::Table& t, int field) {
    return field < 0 ? std::string() : alltrim(withoutControls(t.getText(field)));
}

// The records of one table in company-name order.
void addRecords(std::vector<LabelRecord>& out, dbf::Table* t, bool client, bool markedOnly) {
    if (!t) return;
    // The company-name order set here stays active on the table after the records are collected.
    const int order = orderByKey(*t, "RAZ");
    t->setOrder(order);
    const int raz = t->fieldIndex("RAZ"), re1 = t->fieldIndex("RE1"), end = t->fieldIndex("END"),
              bai = t->fieldIndex("BAI"), cid = t->fieldIndex("CID"), est = t->fieldIndex("EST"),
              cep = t->fieldIndex("CEP"), eti = t->fieldIndex("ETI");
    for (t->goTop(); !t->eof(); t->skip(1)) {
        const bool marked = eti >= 0 && t->getText(eti)[0] == '*';
        // With markedOnly the mark alone decides, so a marked record without a postal code still
        // gets a label. Otherwise a blank CEP leaves the record out, and a table without that
        // column yields nothing.
        if (markedOnly ? !marked : (cep < 0 || isBlank(t->getText(cep)))) continue;
        LabelRecord r;
        r.client = client;
        r.recno = t->recNo();
        // Kept for the full lists too: a record that happens to be marked loses its mark when it
        // is printed under 'F' or 'C'.
        r.marked = marked;
        r.name = clean(*t, raz);
        // The contact is a name in the system's own registers; a number
        // elsewhere is no contact.
        if (re1 >= 0 && t->field(re1).type == 'C') r.contact = clean(*t, re1);
        r.address = clean(*t, end);
        r.district = clean(*t, bai);
        r.city = clean(*t, cid);
        r.state = clean(*t, est);
        r.cep = clean(*t, cep);
        out.push_back(std::move(r));
    }
}

std::string placeLine(const LabelRecord& r) { return docs::placeLine({r.district, r.city, r.state}); }

}  // namespace

std::vector<LabelRecord> labelRecords(dbf::Table* suppliers, dbf::Table* clients, char kind) {
    // Any kind other than the three handled here gives an empty list.
    std::vector<LabelRecord> out;
    if (kind == 'F') addRecords(out, suppliers, false, false);
    else if (kind == 'C') addRecords(out, clients, true, false);
    else if (kind == 'S') {
        addRecords(out, clients, true, true);
        addRecords(out, suppliers, false, true);
    }
    return out;
}

// --- the graphic sheet -------------------------------------------------------------

const print::Font& labelFont(int n) {
    // Entry 0 only pads the array so that fonts can be numbered from 1. Numbers outside 1 to 4 are
    // brought to the nearest end.
    static const print::Font fonts[] = {{"Courier New", 12},
                                        {"Courier New", 12},
                                        {"Courier New", 8, true},
                                        {"Courier New", 8},
                                        {"Courier New", 6, true}};
    return fonts[std::clamp(n, 1, 4)];
}

double DXO200A(LabelSheet& sheet, const LabelRecord* const* records, int count, char kind, double row,
               const LabelGeometry& g) {
    static constexpr double kColumns[] = {1, 30, 57};
    static constexpr double kSpans[] = {29, 27, 27};  // column units to the next label
    // Places one row. In the default geometry the third label starts at 57 * 30 = 1710; its span
    // allows 26 * 30 = 780 dots, but the page leaves only 2480 - 1710 = 770, so an 8-point line
    // (20 dots a character) is cut at 38 characters.
    for (int i = 0; i < count && i < 3; ++i) {
        const LabelRecord& r = *records[i];
        const double x = kColumns[i] * g.CC;
        // Room for the line: the label less one column, never past the page.
        const double room = std::min((kSpans[i] - 1) * g.CC, g.pageWidth - x);
        auto say = [&](double y, std::string text, int font) {
            // The leading blank moves the first label's text one character in from the edge, and
            // it counts towards the cut.
            if (i == 0) text = " " + text;
            const double w = g.charWidth[font];
            // A width of 0 means the font was not measured, and the text is then left uncut.
            if (w > 0) {
                // The small addend keeps a quotient that rounding left just under a whole number
                // from losing a character; the lower bound of 0 protects the conversion to an
                // unsigned size when the room is negative.
                const auto fits = size_t(std::max(0.0, std::floor(room / w + 1e-9)));
                if (text.size() > fits) text.resize(fits);
            }
            sheet.texts.push_back({sheet.pages, x, y, std::move(text), font});
        };
        say(row, r.name, r.name.size() > 35 ? 4 : 2);
        const double contact = row + g.LL;
        // A missing contact leaves its line blank; the address below keeps its place either way.
        if (kind != 'F' && !r.contact.empty()) say(contact, "A/C " + r.contact, 3);
        say(contact + g.lineStep, r.address, 3);
        say(contact + 2 * g.lineStep, placeLine(r), 3);
        say(contact + 3 * g.lineStep, postalCode(r.cep), 3);
    }
    return row + 6 * g.LL;
}

LabelSheet layoutLabels(const std::vector<LabelRecord>& records, char kind, int startRow, double offset,
                        const LabelGeometry& g) {
    LabelSheet sheet;
    sheet.texts.reserve(records.size() * 5);
    // With an offset of 3.5 and the default 50 dots a line, top is 175; start row 3 then begins at
    // 175 + 2 * 300 = 775. Only the first page uses the start row, later ones begin at top.
    const double top = offset * g.LL;
    double row = top + (std::clamp(startRow, 1, 9) - 1) * 6 * g.LL;
    const LabelRecord* three[3];
    int held = 0;
    auto flush = [&] {
        // Tested before a row is placed, so a full last page is not followed by an empty one. From
        // top 175 the tenth row starts at 2875 and fits; the next would start at 3175, past 3100,
        // and opens a page.
        if (row > g.pageEnd) {
            ++sheet.pages;
            row = top;
        }
        row = DXO200A(sheet, three, held, kind, row, g);
        held = 0;
    };
    for (const LabelRecord& r : records) {
        // Only pointers are held, which is enough because the records outlive the loop and the
        // sheet stores its own strings.
        three[held++] = &r;
        if (held == 3) flush();
    }
    if (held > 0) flush();
    return sheet;
}

void drawLabelSheet(TPrinter& o, const LabelSheet& sheet) {
    // A single pass over the texts: it relies on layoutLabels appending them in page order, since
    // the inner loop stops at the first text of another page.
    size_t next = 0;
    for (int page = 1; page <= sheet.pages; ++page) {
        o.StartPage();
        for (; next < sheet.texts.size() && sheet.texts[next].page == page; ++next) {
            const LabelText& t = sheet.texts[next];
            o.Say(t.y, t.x, t.text, labelFont(t.font));
        }
        o.EndPage();
    }
}

// --- the text printer ----------------------------------------------------------------

std::string labelBytes(const std::vector<LabelRecord>& records) {
    std::string out;
    TextPrinterPage p([&](std::string_view b) {
        out.append(b);
        return true;
    });
    // The literals are split because a hex escape takes every hex digit that follows; written
    // together, the "2" and the "C" would become part of the escape.
    p.codes("\x1B" "2" "\x1B" "C" "\x42");  // six lines per inch, a page of 66 lines
    p.startPage();
    int line = 4;  // after three blank lines
    for (const LabelRecord& r : records) {
        p.say(line, 2, r.name, true);
        const bool longAddress = r.address.size() > 40;
        p.say(line + 2, longAddress ? 3 : 2, r.address, false, longAddress);
        const std::string place = placeLine(r);
        const bool longPlace = place.size() > 35;
        p.say(line + 3, longPlace ? 3 : 2, place, false, longPlace);
        p.say(line + 4, 2, postalCode(r.cep), true);
        line += 6;
    }
    // The last line ended and one blank line.
    p.say(line, 1, "");
    p.finish();
    return out;
}

// --- the screen ------------------------------------------------------------------------

namespace {

// Clears the marks of the printed records, each under its own lock.
void clearMarks(const std::vector<LabelRecord>& records) {
    const int was = areas::current();
    for (const LabelRecord& r : records) {
        if (!r.marked) continue;
        const int area = areas::byAlias(r.client ? "CLIENTES" : "FORNEC");
        dbf::Table* t = areas::table(area);
        if (!t) continue;
        areas::select(area);
        t->goTo(r.recno);
        // A record that cannot be locked is passed over and keeps its mark, so it turns up again
        // in the next selection.
        if (!LOCK_REG()) continue;
        t->setText("ETI", " ");
        LIB_REG();
    }
    areas::select(was);
}

// The start row and the offset; false when given up.
bool askStart(int& startRow, Decimal& offset) {
    Runtime& r = rt();
    HouseDialog dlg("Primeira Etiqueta a ser Impressa", 0, 0, 14, 44, r.OTELAO);
    dlg.setObjectName("PRIMEIRA_ETIQUETA");
    RadioGroup* rows = houseRadioGroup(&dlg, 0.5, 2,
                                       {"&1-Primeira tripla", "&2-Segunda tripla", "&3-Terceira tripla",
                                        "&4-Quarta tripla", "&5-Quinta tripla", "&6-Sexta tripla",
                                        "&7-Setima tripla", "&8-Oitava tripla", "&9-Nona tripla"},
                                       70, 8, startRow);
    rows->setObjectName("TRIPLA");
    dlg.setCentred(true);
    // Labels and fields convert their columns by their own factors.
    houseSay(&dlg, 1.5, 110 / 5.28, "Deslocamento");
    houseSay(&dlg, 2.5, 110 / 5.28, " inicial de");
    TVGetOptions o = fieldAt("DESLOCAMENTO", GetBinding::of(offset), 3.5, 112 / 8.0, 20, "9.9");
    new TVGet(&dlg, o);
    houseSay(&dlg, 3.5, 136 / 5.28, "linhas");
    bool ok = false;
    houseButton(&dlg, 11.5, 2, "&Ok", [&] {
        ok = true;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 11.5, 16, "&Desistir", [&] { dlg.reject(); }, 55, 12);
    r.ui->runDialog(dlg);
    // Without a choice the first row is taken. This is set even when the user gives up, so the
    // caller has to go by the result.
    startRow = rows->value() > 0 ? rows->value() : 1;
    return ok;
}

}  // namespace

void DXO200C(int layout, const std::string& title) {
    const int area = areas::current();
    dbf::Table* t = areas::table(area);
    if (!t) return;
    const std::string alias = areas::alias(area);
    t->setOrder(orderByKey(*t, "GUE"));
    t->goTop();
    // Each pass shows the list again. A result of 1 toggles the current record; any other result,
    // or standing at the end of the table, leaves the loop.
    for (;;) {
        rt().NOME = title;
        QvEditArgs a;
        a.layout = layout;
        a.columns = {{"GUE", "Nome de Guerra"}, {"ETI", "Etiqueta"}};
        a.alias = alias;
        if (QVEDIT(*t, a) != 1 || t->eof()) break;
        areas::select(area);
        if (LOCK_REG()) {
            // Re-read under the lock, so that the toggle starts from the stored mark and not from
            // what the list showed.
            t->refresh();
            t->setText("ETI", t->getText("ETI")[0] == '*' ? " " : "*");
            LIB_REG();
        }
    }
    areas::select(area);
}

bool DXO200D(const std::vector<LabelRecord>& records) {
    QV_AGUARDE("Imprimindo Etiquetas");
    std::unique_ptr<print::RawPrinter> printer = openTextPrinterAsking();
    if (!printer) {
        QV_AGUARDE("", 0);
        return false;
    }
    const bool written = printer->write(labelBytes(records));
    // Closed even after a failed write, and either failure counts, because the caller clears the
    // marks only on true.
    const bool closed = printer->close();
    QV_AGUARDE("", 0);
    if (!written || !closed) {
        QV_ENTER(2, "Impressora Desligada !");
        return false;
    }
    return true;
}

void DXO200(const std::string& kindText, const std::string& flag) {
    ScreenScope screen("40", {"DXOFOR", "DXOCLI", "DXOPAR"});
    if (!screen) return;
    dbf::Table* suppliers = areas::table(areas::byAlias("FORNEC"));
    dbf::Table* clients = areas::table(areas::byAlias("CLIENTES"));
    dbf::Table* param = areas::table(areas::byAlias("PARAM"));
    const bool stored = param && param->hasField("ETIL1");
    if (param) param->goTop();
    // 35 with one decimal is 3.5 lines, the offset used when PARAM has no ETIL1 field or no
    // record.
    Decimal offset(35, 1);
    if (stored && !param->eof()) offset = Decimal(param->getScaled("ETIL1", 1), 1);
    const Decimal startOffset = offset;

    const char kind = kindText.empty() ? ' ' : upperChar(kindText[0]);
    if (kind == 'F' || kind == 'C') {
        const std::string who = kind == 'F' ? "Fornecedores" : "Clientes";
        if (QV_ENTER(3, "Deseja mesmo emitir etiquetas dos " + who + "?") != 1) return;
    } else if (kind == 'S') {
        for (const auto& [alias, who] : {std::pair{"FORNEC", "Fornecedores"}, std::pair{"CLIENTES", "Clientes"}}) {
            // Declining only skips the list: marks already in that table still count for the
            // printing.
            if (QV_ENTER(3, std::string("Deseja selecionar ") + who + "?") != 1) continue;
            areas::select(areas::byAlias(alias));
            DXO200C(5, who);
        }
    } else {
        return;
    }

    // Collected after the lists are closed, so that the marks just set are included.
    const std::vector<LabelRecord> records = labelRecords(suppliers, clients, kind);
    if (upper(alltrim(flag)) == "D") {
        if (DXO200D(records)) clearMarks(records);
        return;
    }
    int startRow = 1;
    if (!askStart(startRow, offset)) return;
    // Written back only when the user changed it. If the lock fails, the new offset still applies
    // to this run.
    if (stored && !(offset == startOffset) && !param->eof()) {
        const int was = areas::current();
        areas::select(areas::byAlias("PARAM"));
        if (LOCK_REG()) {
            param->setScaled(param->fieldIndex("ETIL1"), offset.rescaled(1).units(), 1);
            LIB_REG();
        }
        areas::select(was);
    }

    QV_AGUARDE("Gerando Etiquetas");
    // The print job has to be open before the geometry is worked out, since resolution, page width
    // and font sizes are asked of its printer object.
    TPrinter& o = PRINTBEGIN("Etiquetas", false, true);
    LabelGeometry g;
    const double FC = o.nLogPixelX() / 300.0, FL = o.nLogPixelY() / 300.0;
    g.CC = 30 * FC;
    g.LL = 50 * FL;
    g.pageEnd = 3100 * FL;
    g.pageWidth = o.nHorzRes();
    for (int f = 1; f <= 4; ++f) g.charWidth[f] = o.GetTextWidth("0", labelFont(f));
    g.lineStep = std::max(0.5 * g.LL, o.GetTextHeight("X", labelFont(3)));
    const double lines = offset.toDouble();
    const LabelSheet sheet = layoutLabels(records, kind, startRow, lines, g);
    drawLabelSheet(o, sheet);
    clearMarks(records);
    QV_AGUARDE("", 0);
    PRINTEND();
}

}  // namespace rv
