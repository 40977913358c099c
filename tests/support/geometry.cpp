/*
 * Walks the child widgets of a window and turns what it finds into lines of text. layoutProblems
 * checks each control against the window and its own caption, groups the controls by parent, then
 * compares the pairs within each group. accessKeyProblems makes a separate walk and remembers
 * which widget first took each letter. Sizes and places are read as they stand, so the layout must
 * be settled before the call.
 */
#include "tests/support/geometry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <map>

namespace rv::test {

namespace {

bool isControl(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// Inside a control that draws its own parts (a list's header, a combo's
// line edit): not a control of its own.
bool partOfAControl(const QWidget* w, const QWidget* window) {
    // The walk starts at the parent and stops before the window. Every scroll area counts here, so
    // controls placed inside a plain one are left out of the layout checks too.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (isControl(p) || qobject_cast<const QAbstractScrollArea*>(p)) return true;
    return false;
}

std::string nameOf(const QWidget* w) {
    std::string n = w->objectName().toStdString();
    // Qt names inner widgets of its own "qt_...", which tells a reader little, so these are
    // described by class and caption, as in QPushButton "OK".
    if (n.empty() || n.rfind("qt_", 0) == 0) {
        n = w->metaObject()->className();
        QString text;
        if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
        if (!text.isEmpty()) n += " \"" + text.toStdString() + "\"";
    }
    return n;
}

std::string placeOf(const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// The caption's width as drawn (without the mnemonic's '&').
int captionWidth(const QWidget* w, QString text) {
    // Drops each '&' that no other '&' follows: "&Save" is measured as "Save", and "A && B" as "A
    // & B", as they are drawn.
    text.remove(QRegularExpression("&(?!&)"));
    return w->fontMetrics().horizontalAdvance(text);
}

bool captionCut(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        // The test below measures one line of plain text, so wrapped, picture and RichText labels
        // are passed over.
        if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull() || l->textFormat() == Qt::RichText) return false;
        // Margin and frame lie on both sides, the indent on one; a negative indent (Qt's automatic
        // one) adds nothing. With text 80 wide, margin 2, frame 1 and indent 4 the label needs 80
        // + 4 + 2 + 4 = 90 pixels.
        const int margins = 2 * l->margin() + 2 * l->frameWidth() + (l->indent() > 0 ? l->indent() : 0);
        return captionWidth(l, l->text()) + margins > l->width();
    }
    // Must come before the QAbstractButton case, which would match a tool button as well. The size
    // hint takes in icon and style, with one pixel of slack: a hint of 60 passes at width 59 and
    // fails at 58.
    if (auto* b = qobject_cast<const QToolButton*>(w)) {
        if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly) return false;
        return b->sizeHint().width() > b->width() + 1 || b->sizeHint().height() > b->height() + 1;
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return false;
        // A caption 50 pixels wide needs a button of at least 56.
        return captionWidth(b, b->text()) + 6 > b->width();
    }
    return false;
}

}  // namespace

std::vector<std::string> layoutProblems(const QWidget& window) {
    std::vector<std::string> problems;
    std::map<const QWidget*, std::vector<const QWidget*>> byParent;
    const QRect inside(QPoint(0, 0), window.size());
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show if the window did, so a window not yet on
        // screen can be checked.
        if (!isControl(w) || !w->isVisibleTo(&window) || partOfAControl(w, &window)) continue;
        // findChildren also returns child dialogs and popups, which are windows with a place of
        // their own.
        if (w->isWindow()) continue;
        byParent[w->parentWidget()].push_back(w);
        // A nested control's geometry is relative to its parent, so it is mapped to the window
        // before the comparison.
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!inside.contains(r)) problems.push_back(nameOf(w) + " " + placeOf(r) + " outside its window " + placeOf(inside));
        if (captionCut(w)) problems.push_back(nameOf(w) + " " + placeOf(r) + " cuts its caption");
        if (auto* list = qobject_cast<const QTableView*>(w)) {
            // A list's description column (rvFillColumn) lies whole in sight.
            const QVariant fill = list->property("rvFillColumn");
            const int c = fill.isValid() ? fill.toInt() : -1;
            // Both values are in viewport coordinates: a column at 100 and 150 wide ends at 250,
            // which is a problem in a viewport of 240. A list without the property has c = -1 and
            // is not checked.
            if (c >= 0 && list->columnViewportPosition(c) + list->columnWidth(c) > list->viewport()->width())
                problems.push_back(nameOf(w) + " " + placeOf(r) + " hides its description column");
        }
    }
    for (const auto& [parent, controls] : byParent) {
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j) {
                // Siblings share one coordinate system, so no mapping is needed. Controls that
                // only touch do not intersect: x 0 with width 50 and x 50 are fine.
                const QRect a = controls[i]->geometry(), b = controls[j]->geometry();
                if (a.intersects(b))
                    problems.push_back(nameOf(controls[i]) + " " + placeOf(a) + " overlaps " + nameOf(controls[j]) + " " +
                                       placeOf(b));
            }
    }
    return problems;
}

std::vector<std::string> accessKeyProblems(const QWidget& window) {
    std::vector<std::string> problems;
    std::map<QChar, const QWidget*> taken;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
        else if (auto* l = qobject_cast<const QLabel*>(w); l && l->buddy()) text = l->text();
        if (text.isEmpty() || !w->isVisibleTo(&window) || w->window() != &window) continue;
        QChar letter;
        // A doubled '&' is a literal one and is skipped as a pair: "R&&D &Print" yields P. A lone
        // '&' at the end has no letter after it and is never looked at.
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text.at(i) != '&') continue;
            if (text.at(i + 1) != '&') {
                letter = text.at(i + 1).toUpper();
                break;
            }
            ++i;
        }
        // Without a mnemonic the letter is still the null character, which fails this test too.
        if (!letter.isLetterOrNumber()) continue;
        // emplace keeps the first owner, so a third control with the same letter is again reported
        // against the first.
        auto [it, fresh] = taken.emplace(letter, w);
        if (!fresh)
            problems.push_back("Alt+" + QString(letter).toStdString() + " opens " + nameOf(it->second) + " and " +
                               nameOf(w));
    }
    return problems;
}

}  // namespace rv::test
