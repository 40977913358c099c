/*
 * Shows a table's records in a modal list with an incremental search and turns the button or key
 * used into a result code. QVEDIT settles the order, window and scope, then builds the dialog anew
 * on each pass of a loop. Code 4 in layouts 10, 11, 12 and 22 runs PESQQQL, whose code 3 starts
 * another pass with the search text and record kept. The layout number links the buttons, the Esc
 * and close codes and the codes that need a record, so those tables have to change together. The
 * table's current record and RET_VAL carry the result.
 */
#include "framework/qvedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "platform/dbf/list_orders.h"
#include "platform/dbf/table.h"
#include "platform/expr/expr.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace {

void place(QWidget* w, const layout::Box& b) {
    layout::PxRect r = layout::toPixels(b);
    w->setGeometry(r.x, r.y, r.w, r.h);
}

}  // namespace

// --- QVEDIT ------------------------------------------------------------------------------

QvEditWindow qveditWindow(const QvEditArgs& a) {
    QvEditWindow w;
    int type = a.type;
    if (type == 0) type = (a.layout == 10 || a.layout == 11) ? 10 : 5;
    // Above 900 the list opens at its end and the rest is the type: 905 gives type 5, while 999
    // stands for type 10, not 99.
    if (type > 900) {
        w.fromLast = true;
        type = type == 999 ? 10 : type - 900;
    }
    w.type = type;
    bool narrowLayout = a.layout != 12 && a.layout != 15 && a.layout != 22;
    // Here the default columns 15 to 79 shrink to 23 to 69. A positive rightCol below still
    // replaces the right edge.
    if (narrowLayout && (type == 5 || (type == 55 && a.layout < 10))) {
        w.left = 23;
        w.right = 69;
    }
    if (a.rightCol > 0) w.right = a.rightCol;
    // A negative rightCol is a top row, not a column: -4 gives rows 4 to 13 and columns 1 to 65,
    // whatever the type chose.
    if (a.rightCol < 0) {
        w.top = -a.rightCol;
        w.bottom = w.top + 9;
        w.left = 1;
        w.right = 65;
    }
    // Comes last so that it also overrides the bottom row set from a negative rightCol.
    if (a.tall) w.bottom = 34;
    return w;
}

int qveditEscCode(int layout) {
    switch (layout) {
        case 3: case 4: case 8:
        case 11: case 12: case 14: case 15: case 18: case 22: return 2;
        default: return 0;
    }
}

// Lists the same layouts as qveditEscCode but serves another path: reject() takes this code,
// keyPressEvent the other.
int qveditCloseCode(int layout) {
    switch (layout) {
        case 3: case 4: case 8:
        case 11: case 12: case 14: case 15: case 18: case 22: return 2;
        default: return 0;
    }
}

std::string qveditScopeKey(const QvEditArgs& a) {
    // Without a first scope value the second one is ignored too.
    if (a.scope == "@") return {};
    std::string k = a.scope;
    if (a.scope2 != "@") {
        // Scope "01" with "05/03/2024" gives "0120240305". Text of that shape that is no valid
        // date is appended as it stands.
        if (a.scope2.size() == 10 && a.scope2[2] == '/' && a.scope2[5] == '/' && isValidDate(a.scope2))
            k += dateToKey(a.scope2);
        else
            k += a.scope2;
    }
    return k;
}

namespace {

// The list window's places, in dialog units (layout::kUnitPx pixels each).
// The first row holds the search line (in code-entry mode: "Código ", the
// code box, "Nome " and the search line, side by side); the list starts on
// the row below and the buttons below the list. A control never starts
// before the one it follows has ended, whatever the font's widths.
constexpr double kEdge = 1.6;            // from the window's left edge
constexpr double kFirstRowTop = 1.04;    // the search line's row
constexpr double kLineHeight = 12;       // a line of text, a button
constexpr double kGap = 2;               // between controls on a row
constexpr double kSearchWidth = 170;     // the search line alone
constexpr double kSearchBesideCode = 78; // the search line after the code box
constexpr double kListTop = 14;          // the list's row (row 1 of 14 units)
constexpr double kListLeft = 1.28;
constexpr double kButtonsGap = 4;        // from the list to the buttons
constexpr double kButtonsRow = 82.72;    // the buttons' row (5.5 x 15.04)
constexpr double kTallButtonsRow = 224.1;  // the same in a tall list (14.9 x 15.04)

}  // namespace

// Each box is placed from the end of the one before, so wider labels push the rest to the right.
// Example without a code box, for rows 7 to 16, columns 23 to 69, two columns and no font name:
// the list is 46 * 4 - 5 = 179 wide and 9 * 8 - 2 + 1 = 71 high. It starts at 15.04, because the
// search line ends at 13.04 and the gap is 2, and so ends at 86.04.
QvEditPlan qveditPlan(const QvEditArgs& a, const QvEditWindow& w, double codeLabelWidth, double nameLabelWidth) {
    QvEditPlan p;
    auto after = [](const layout::Box& b, double gap, double width) {
        return layout::Box{b.top, b.right + gap, b.bottom, b.right + gap + width};
    };
    const double top = kFirstRowTop, bottom = kFirstRowTop + kLineHeight;
    if (a.codeDigits > 5) {
        p.codeLabel = {top, kEdge, bottom, kEdge + codeLabelWidth};
        // Six digits give 38 units. 11 is a mode rather than a length, hence its fixed width.
        const double codeWidth = a.codeDigits == 11 ? 60 : 5 * a.codeDigits + 8;
        p.code = after(p.codeLabel, kGap, codeWidth);
        p.nameLabel = after(p.code, 3 * kGap, nameLabelWidth);
        p.search = after(p.nameLabel, kGap, kSearchBesideCode);
    } else {
        p.search = {top, kEdge, bottom, kEdge + kSearchWidth};
    }
    const double aa = a.tall ? 11 : (a.fontName.empty() ? 2 : 1);
    const double listWidth = (w.right - w.left) * 4 - 5;
    const double listHeight = (w.bottom - w.top) * 8 - aa + 1 + (a.columns.size() == 1 ? 1 : 0) + (a.tall ? 1 : 0);
    const double listTop = std::max(kListTop, bottom + kGap);
    p.list = {listTop, kListLeft, listTop + listHeight, kListLeft + listWidth};
    // The fixed row is a minimum: a list ending at 86.04 moves the buttons from 82.72 to 90.04.
    p.buttonsTop = std::max(a.tall ? kTallButtonsRow : kButtonsRow, p.list.bottom + kButtonsGap);
    p.height = p.buttonsTop + kLineHeight + 2 * kEdge;
    p.width = std::max(p.list.right, p.search.right) + kEdge;
    return p;
}

namespace {

// `width` is a minimum in dialog units, which placeButtons raises for a long caption; PESQQQL
// gives its buttons a fixed width instead.
struct ButtonDef {
    std::string caption;
    int code;
    double width;
    // The search text goes to NOMM before the button's code is handled.
    bool copiesSearch = false;
};

// Whether the code chosen in `layout` acts on the list's current record (so
// an empty list has nothing to give it): choosing, changing, deleting,
// consulting, settling; never the exit, "&Novo" or the search anywhere.
bool codeNeedsRecord(int layout, int code) {
    switch (layout) {
        case 6: return false;                      // the exit is 1
        case 8: case 12: case 18: case 22: return code == 1 || code == 3;
        case 9: return code == 1 || code == 2;     // the two settlements
        case 15: return code == 1;                 // "&OK" is 0
        default: return code == 1;
    }
}

std::vector<ButtonDef> layoutButtons(const QvEditArgs& a) {
    const std::string& ex = a.exitCaption;
    // The "&" counts as well: "&Encerrar" has nine characters and stays at 40.
    double exw = ex.size() > 9 ? 48 : 40;
    const std::string pq = "&Pesq.Qualquer Posição"_cp;
    // The order in each list is the order on screen from left to right. Two buttons may share a
    // code, as "&Selecionar" and "&OK" do in layout 3, and the caller cannot tell them apart.
    switch (a.layout) {
        case 2: return {{"&OK", 1, 40}, {ex, 0, exw}};
        case 3: return {{"&Selecionar", 1, 44}, {"&OK", 1, 40}, {ex, 2, exw}};
        case 4: return {{"&Selecionar", 1, 44}, {"&Novo", 0, 40, true}, {ex, 2, exw}};
        case 14: return {{"&Excluir", 1, 40}, {"&Novo", 0, 40, true}, {ex, 2, exw}};
        case 5: return {{"&Selecionar", 1, 44}, {ex, 0, exw}};
        case 6: return {{ex, 1, exw}};
        case 7: return {{"&Consultar", 1, 40}, {ex, 0, exw}};
        case 8: return {{"&Selecionar", 1, 42}, {"&Novo", 0, 26, true}, {"&Alterar", 3, 30}, {ex, 2, exw}};
        case 18: return {{"&Excluir", 1, 42}, {"&Novo", 0, 26, true}, {"&Alterar", 3, 30}, {ex, 2, exw}};
        case 9: return {{"&Baixar", 1, 40}, {"&Receber Sem Custo+Recibo", 2, 110}, {ex, 0, exw}};
        case 10: return {{"&Selecionar", 1, 42}, {pq, 4, 90, true}, {ex, 2, exw}};
        case 11: return {{"&Selecionar", 1, 42}, {"&Novo", 0, 40, true}, {pq, 4, 90, true}, {ex, 2, exw}};
        case 12:
            return {{"&Selecionar", 1, 42}, {"&Novo", 0, 28, true}, {"&Alterar", 3, 38},
                    {pq, 4, 86, true}, {ex, 2, exw}};
        case 15: return {{"&Alterar", 1, 44}, {"&OK", 0, 44}, {ex, 2, exw}};
        case 22:
            return {{"&Consultar", 1, 42}, {"&Novo", 0, 28, true}, {"&Alterar", 3, 38}, {"&QQ", 4, 17, true},
                    {a.caption5, 5, 28, true}, {a.caption6, 6, 31, true}, {ex, 2, exw}};
        default: return {{"&OK", 1, 40}};
    }
}

// The list window: Enter chooses, Esc and closing give the layout's codes.
class QvEditDialog : public HouseDialog {
public:
    QvEditDialog(const std::string& title, double r1, double c1, double r2, double c2)
        : HouseDialog(title, r1, c1, r2, c2, rt().OTELAO) {}

    int code = 0;
    int escCode = 0;
    int closeCode = 0;
    // Set once a code is final. reject() then leaves `code` alone.
    bool decided = false;
    std::function<void()> onEnter;

    void finish(int c) {
        code = c;
        decided = true;
        done(QDialog::Accepted);
    }

    // Qt also comes here when the window is closed by its frame, hence the close code.
    void reject() override {
        if (!decided) code = closeCode;
        decided = true;
        QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Plain Esc is taken before QDialog can turn it into reject(), which would give the close
        // code instead of the Esc code.
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            finish(escCode);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Enter on a focused button presses that button; with the focus elsewhere it goes to
            // onEnter.
            if (auto* b = qobject_cast<QAbstractButton*>(focusWidget())) {
                b->click();
                return;
            }
            if (onEnter) onEnter();
            return;
        }
        HouseDialog::keyPressEvent(e);
    }
};

// Keys of the search box that belong to the list.
class SearchKeys : public QObject {
public:
    SearchKeys(QObject* parent, QvBrowse* list) : QObject(parent), list_(list) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            switch (k->key()) {
                case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
                    // The list moves while the focus stays in the search box, so the user can go
                    // on typing. Returning true keeps the key from the box itself.
                    QApplication::sendEvent(list_, e);
                    return true;
                default: break;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QvBrowse* list_;
};

// Tab out of the code box runs its look-up (which may keep the focus).
class CodeKeys : public QObject {
public:
    CodeKeys(QObject* parent, std::function<bool()> lookUp) : QObject(parent), lookUp_(std::move(lookUp)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The look-up answers whether the focus may leave: true lets Tab through, false swallows
        // it. Shift+Tab arrives as Key_Backtab and passes without a look-up.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) return !lookUp_();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> lookUp_;
};

void placeButtons(QWidget* dlg, const std::vector<ButtonDef>& defs, double top, double listWidth,
                  const std::function<void(const ButtonDef&)>& act) {
    // Buttons side by side, 4 units apart, centred under the list; each at
    // least as wide as its caption.
    const QFontMetrics fm(dlg->font());
    std::vector<double> widths;
    double total = 0;
    for (const auto& b : defs) {
        QString shown = toQ(b.caption);
        // A single "&" only marks the shortcut letter and is not drawn, so it must not count in
        // the width; of "&&" one stays, as on the button.
        shown.remove(QRegularExpression("&(?!&)"));
        widths.push_back(std::max(b.width, (fm.horizontalAdvance(shown) + 12) / layout::kUnitPx));
        total += widths.back() + 4;
    }
    // Takes off the gap added after the last button.
    total -= 4;
    // Two buttons of 44 and 40 make 88 with their gap and start at 45.5 under a list 179 wide. A
    // row wider than the list starts at 2 instead of a negative place.
    double x = std::max(2.0, (listWidth - total) / 2);
    for (size_t i = 0; i < defs.size(); ++i) {
        const ButtonDef& b = defs[i];
        // The handler copies `b` and `act`, since QVEDIT passes temporaries that are gone before
        // the window runs.
        auto* btn = houseButton(dlg, 0, 0, b.caption, [b, act] { act(b); }, widths[i], kLineHeight);
        place(btn, layout::Box{top, x, top + kLineHeight, x + widths[i]});
        btn->setAutoDefault(false);
        btn->setDefault(false);
        x += widths[i] + 4;
    }
}

bool hasMarker(const std::string& folder, const std::string& name) {
    return !folder.empty() && !findInFolder(folder, name).empty();
}

}  // namespace

int QVEDIT(const QvEditArgs& in) {
    dbf::Table* t = rt().areas.table();
    if (!t) {
        rt().RET_VAL = 0;
        return 0;
    }
    QvEditArgs a = in;
    // Only the work areas know this alias; the overload on a table takes it from the arguments.
    if (a.alias.empty()) a.alias = rt().areas.alias(rt().areas.current());
    return QVEDIT(*t, a);
}

int QVEDIT(dbf::Table& t, const QvEditArgs& in) {
    Runtime& r = rt();
    QvEditArgs a = in;
    if (!a.others) a.others = [](std::string_view alias) -> const dbf::Table* { return rt().areas.byAlias(alias); };
    std::unique_ptr<dbf::RecordOrder> natural;
    // The caller's order wins over the controlling one. With neither, `natural` supplies one and
    // owns it until the function returns, so `order` is not null from here on.
    dbf::Order* order = a.order ? a.order : t.controllingOrder();
    if (!order) {
        natural = std::make_unique<dbf::RecordOrder>(t);
        order = natural.get();
    }
    const QvEditWindow w = qveditWindow(a);
    const std::string scopeKey = qveditScopeKey(a);
    // With a scopeExpr of "@" the scope key merely sets where the list opens; with another value
    // it limits the records shown.
    const bool ranged = !scopeKey.empty() && a.scopeExpr != "@";

    // Scope that no key starts with: no window.
    if (ranged) {
        std::optional<dbf::OrderEntry> e;
        if (order) {
            order->beginRead();
            e = order->seek(scopeKey);
            order->endRead();
        }
        bool any = false;
        // seek may stop at a key beyond the scope, so the prefix is compared. A match alone is not
        // enough: entries whose records are deleted and hidden are passed over, and if no other is
        // left no window opens. The test moves the table's current record.
        for (; e && e->key.compare(0, scopeKey.size(), scopeKey) == 0; e = order->next(*e)) {
            t.goTo(e->recno);
            if (!dbf::deletedHidden() || !t.deleted()) {
                any = true;
                break;
            }
        }
        if (!any) {
            r.RET_VAL = 0;
            return 0;
        }
    }

    // With a DEVAZE marker in DIRE_REDE, a message first shows each column's expression and its
    // value on the table's current record.
    if (hasMarker(r.DIRE_REDE, "DEVAZE")) {
        std::string s;
        for (const auto& c : a.columns) s += (s.empty() ? "" : "\r") + c.expr + " = " + ColumnText(c, a.alias, a.others)(t);
        QV_ENTER(2, s);
    }

    // `resume` and `search` live outside the loop because the dialog and its controls end with
    // each pass; they bring the list back as it was after "&Voltar".
    std::optional<dbf::OrderEntry> resume;
    std::string search;
    int code = 0;
    for (;;) {
        // Matched by DEF_FONTE("F") once the dialog has ended, on both ways out of it.
        DEF_FONTE();
        r.RET_VAL = qveditCloseCode(a.layout);
        const double top = w.top, bottom = w.bottom, left = w.left, right = w.right;
        QvEditDialog dlg(r.NOME, top - 3, left, bottom + 2, right);
        dlg.setObjectName("QVEDIT");
        // Row 7 is the default, so a window moved by a negative rightCol keeps its place, except
        // that -7 gives the same row and is centred too.
        dlg.setCentred(top == 7);
        dlg.escCode = qveditEscCode(a.layout);
        dlg.closeCode = qveditCloseCode(a.layout);
        dlg.code = dlg.closeCode;

        QFont font = a.fontName.empty() ? OFONTSAY() : houseFont(a.fontName, 8, -12, true);
        dlg.setFont(font);

        // The search line (and the code box), the list and the buttons, as
        // the plan places them.
        const QFontMetrics sayMetrics(OFONTSAY());
        // The two extra units leave some room after the text.
        auto unitsOf = [&](const std::string& text) { return sayMetrics.horizontalAdvance(toQ(text)) / layout::kUnitPx + 2; };
        const QvEditPlan plan = qveditPlan(a, w, unitsOf("Código "_cp), unitsOf("Nome "));
        auto* box = new QLineEdit(&dlg);
        box->setObjectName("MMDES2");
        box->setFont(OFONTSAY());
        place(box, plan.search);
        QLineEdit* codeBox = nullptr;
        bool codeFound = false;
        if (a.codeDigits > 5) {
            place(houseSay(&dlg, 0, 0, "Código "_cp), plan.codeLabel);
            place(houseSay(&dlg, 0, 0, "Nome "), plan.nameLabel);
            codeBox = new QLineEdit(&dlg);
            codeBox->setObjectName("MCODIGO");
            codeBox->setMaxLength(a.codeDigits == 11 ? 10 : a.codeDigits);
            place(codeBox, plan.code);
        }
        // setText does not raise textEdited, so restoring the text does not start a search and
        // move the list away from `resume`.
        box->setText(toQ(search));

        // The list.
        auto* list = new QvBrowse(&dlg, t, order);
        list->setObjectName("QVLIST");
        list->setFont(font);
        place(list, plan.list);
        list->setColumns(a.columns, a.alias, a.others);
        list->setRowColour(a.rowColourFn ? a.rowColourFn : rowColourOf(a.rowColour, a.alias, a.others));
        list->setZebra(r.QV_LINES);
        if (ranged) list->setRange(scopeKey, scopeKey);

        // The first case that applies sets the starting row. If the remembered entry cannot be
        // reached, the list opens as on a first pass; a scope key that does not limit the list
        // comes next, then "!", then the end or the top.
        if (resume && list->goToEntry(*resume)) {
        } else if (!ranged && scopeKey.size() && a.scope != "!") {
            list->seekNear(scopeKey);
        } else if (a.scope == "!") {
            list->seekNear("!");
        } else if (w.fromLast) {
            list->goBottom();
        } else {
            list->goTop();
        }

        auto choose = [&](int c) {
            // A choice on an empty list has no record: nothing is chosen.
            if (list->empty() && codeNeedsRecord(a.layout, c)) {
                QApplication::beep();
                return;
            }
            // The caller reads the chosen record from the table, so the table is brought to the
            // list's row before the dialog ends.
            list->syncTable();
            dlg.finish(c);
        };
        // Leaving the code box with a code: look it up.
        auto lookUp = [&]() -> bool {
            std::string typed;
            fromQStrict(codeBox->text(), typed);
            typed = alltrim(rv::upper(typed));
            // An empty code box may be left freely; the search line then does the work.
            if (typed.empty()) return true;
            dbf::Order* o = t.orderAt(a.codeOrder);
            std::vector<std::string> keys;
            if (a.codeDigits == 11) {
                keys.push_back(typed);
            } else {
                const size_t w = size_t(a.codeDigits);
                // Codes may be stored padded with blanks or with zeros, so both are tried, blanks
                // first: with six digits "123" gives "   123" and then "000123".
                std::string digits = typed.size() < w ? typed : typed.substr(0, w);
                keys.push_back(std::string(w - digits.size(), ' ') + digits);
                keys.push_back(std::string(w - digits.size(), '0') + digits);
            }
            std::optional<dbf::OrderEntry> hit;
            if (o) {
                o->beginRead();
                for (const auto& k : keys) {
                    auto e = o->seek(k);
                    // seek can land on a following key, so only a key that starts with the code
                    // counts; longer keys match too.
                    if (e && e->key.compare(0, k.size(), k) == 0) {
                        hit = e;
                        break;
                    }
                }
                o->endRead();
            }
            if (!hit) {
                QV_ENTER(2, "Código não encontrado"_cp);
                codeBox->setFocus();
                return false;
            }
            t.goTo(hit->recno);
            // Tells the code after the dialog to keep this record. Otherwise list->syncTable()
            // there would put the table back on the list's row.
            codeFound = true;
            if (a.typedCode) *a.typedCode = typed;
            dlg.finish(1);
            // The dialog is already finished, so false here just stops Tab or Enter from moving
            // the focus.
            return false;
        };
        // In the code box Enter acts like Tab: an empty code leads to the search line, a code
        // found ends the dialog. Elsewhere it chooses the list's row.
        dlg.onEnter = [&] {
            if (codeBox && dlg.focusWidget() == codeBox) {
                if (lookUp()) box->setFocus();
                return;
            }
            choose(1);
        };
        if (codeBox) {
            auto* leave = new CodeKeys(codeBox, lookUp);
            codeBox->installEventFilter(leave);
        }
        list->onChoose = [&] { choose(1); };

        const bool capitals = a.searchCase == " ";
        QObject::connect(box, &QLineEdit::textEdited, &dlg, [&](const QString& q) {
            std::string typed;
            // Text that cannot be converted is undone: the last accepted text comes back and the
            // list stays where it is.
            if (!fromQStrict(q, typed)) {
                box->setText(toQ(search));
                QApplication::beep();
                return;
            }
            if (capitals) {
                std::string up = rv::upper(typed);
                if (up != typed) {
                    // setText puts the cursor at the end, so its place is kept for typing in the
                    // middle of the text. It raises no textEdited, so this handler is not entered
                    // again.
                    int pos = box->cursorPosition();
                    box->setText(toQ(up));
                    box->setCursorPosition(pos);
                }
                typed = up;
            }
            search = typed;
            r.MMDES2 = search;
            // In a limited list the scope leads the key: scope "01" and "BA" typed seek "01BA",
            // and an emptied line seeks "01". Without a limit an emptied line goes to the top.
            // Outer blanks are dropped from the key but stay in `search`.
            std::string key = (ranged ? scopeKey : std::string()) + alltrim(search);
            if (key.empty())
                list->goTop();
            else
                list->seekNear(key);
        });
        box->installEventFilter(new SearchKeys(box, list));

        // Buttons below the list.
        placeButtons(&dlg, layoutButtons(a), plan.buttonsTop, plan.list.width(), [&](const ButtonDef& b) {
            if (b.copiesSearch) r.NOMM = search;
            choose(b.code);
        });
        // The rows and columns asked for may be too small for the plan, whose label widths depend
        // on the font. The window is only enlarged, not shrunk.
        const layout::PxRect need = layout::toPixels({0, 0, plan.height, plan.width});
        dlg.resize(std::max(dlg.width(), need.w), std::max(dlg.height(), need.h));

        (codeBox ? static_cast<QWidget*>(codeBox) : box)->setFocus();
        r.ui->runDialog(dlg);
        code = dlg.code;
        if (!dlg.decided) code = dlg.closeCode;
        if (codeFound) {
            DEF_FONTE("F");
            r.RET_VAL = 1;
            break;
        }
        // Reached after Esc and closing too, so the table is left on the list's row even when
        // nothing was chosen. `resume` keeps that entry for a possible next pass.
        list->syncTable();
        resume = list->currentEntry();
        DEF_FONTE("F");
        r.RET_VAL = code;

        bool anywhere = code == 4 && (a.layout == 10 || a.layout == 11 || a.layout == 12 || a.layout == 22);
        if (!anywhere || !order) break;
        int c = PESQQQL(t, *order, a, search);
        if (c == 3) {
            // PESQQQL leaves the table on its own row; "&Voltar" goes back to the record this list
            // was on.
            if (resume) t.goTo(resume->recno);
            continue;
        }
        // The other codes of the search window end this one as well, so "&Encerrar" there closes
        // both.
        code = c;
        r.RET_VAL = c;
        break;
    }
    r.MMDES2.clear();
    return r.RET_VAL;
}

int PESQQQL(dbf::Table& t, dbf::Order& order, const QvEditArgs& a, const std::string& text) {
    Runtime& r = rt();
    const std::string scopeKey = qveditScopeKey(a);
    // Has to be the same rule as in QVEDIT, or the search would cover other records than the list
    // it came from.
    const bool ranged = !scopeKey.empty() && a.scopeExpr != "@";
    const std::string needle = alltrim(text);
    std::unique_ptr<dbf::EntryOrder> temp;
    dbf::Order* shown = &order;
    // Blank text searches nothing and shows the whole order. Otherwise `temp` holds the matches
    // and is declared before the dialog, so it outlives the list reading from it.
    if (!needle.empty()) {
        temp = std::make_unique<dbf::EntryOrder>(order, dbf::anywhereMatches(t, order, needle, ranged ? scopeKey : "",
                                                                    ranged ? scopeKey : ""));
        shown = temp.get();
    }

    DEF_FONTE();
    QvEditDialog dlg(r.NOME + " c/'" + text + "'", 0, 0, 15, 73.7);
    dlg.setObjectName("PESQQQL");
    dlg.setCentred(true);
    dlg.escCode = 2;
    dlg.closeCode = 2;
    dlg.code = 2;
    dlg.setFont(QVSAY());
    auto* list = new QvBrowse(&dlg, t, shown);
    list->setObjectName("QVLIST");
    place(list, layout::Box{0.1 * 14, 0.2 * 8, 0.1 * 14 + 96, 0.2 * 8 + 288});
    list->setColumns(a.columns, a.alias, a.others);
    list->setZebra(r.QV_LINES, r.C_AMARELA);
    if (ranged) list->setRange(scopeKey, scopeKey);
    list->goTop();
    auto choose = [&](int c) {
        // The other codes need no record, so "&Novo", "&Voltar" and "&Encerrar" work on an empty
        // result.
        if (c == 1 && list->empty()) {  // nothing found: nothing to choose
            QApplication::beep();
            return;
        }
        list->syncTable();
        dlg.finish(c);
    };
    list->onChoose = [&] { choose(1); };
    dlg.onEnter = [&] { choose(1); };
    std::vector<ButtonDef> defs{{"&Selecionar", 1, 44}};
    // Code 0 is offered here for layout 11 alone, although layouts 12 and 22 also lead to this
    // window.
    if (a.layout == 11) defs.push_back({"&Novo", 0, 44});
    defs.push_back({"&Voltar", 3, 44});
    defs.push_back({"&Encerrar", 2, 44});
    double col = 1;
    for (const auto& b : defs) {
        auto* btn = houseButton(&dlg, 6.60, col, b.caption, [&, b] { choose(b.code); }, 44, 12);
        btn->setAutoDefault(false);
        // The buttons start at columns 1, 16 and 31, and at 46 when "&Novo" is among them.
        col += 15;
    }
    list->setFocus();
    r.ui->runDialog(dlg);
    int code = dlg.decided ? dlg.code : 2;
    // Done whatever the code, so the table follows this list even after "&Voltar"; QVEDIT then
    // undoes the move.
    list->syncTable();
    auto chosen = list->currentEntry();
    DEF_FONTE("F");
    // The list's own order again, on the chosen record.
    if (chosen) t.goTo(chosen->recno);
    r.RET_VAL = code;
    return code;
}

}  // namespace rv
