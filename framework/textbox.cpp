/*
 * Filters keyboard, clipboard and input-method text by one test, whether Windows-1252 has the
 * character, and converts between the widget's LF lines and the callers' CR LF text. The three
 * event handlers split what arrives with holdable() and report the loss through refuse(). A key
 * press with a refused character is dropped whole, while a paste or a composition keeps the
 * characters that fit.
 */
#include "framework/textbox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"

namespace rv {

namespace {

int gRefused = 0;

// `s` less the characters Windows-1252 cannot hold; `dropped` counts them.
QString holdable(const QString& s, int* dropped) {
    QString out;
    *dropped = 0;
    // Goes by code points and not UTF-16 units, so a character outside the basic plane counts as
    // one refusal, not two.
    for (char32_t cp : s.toUcs4()) {
        unsigned char b = 0;
        if (unicodeToCp1252(cp, b)) out += QString::fromUcs4(&cp, 1);
        else ++*dropped;
    }
    return out;
}

void refuse(int n) {
    if (n <= 0) return;
    gRefused += n;
    QApplication::beep();
}

}  // namespace

TextBox::TextBox(QWidget* owner) : QPlainTextEdit(owner) {}

void TextBox::setText(const std::string& text) {
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lf += text[i];
            continue;
        }
        lf += '\n';
        // The LF of a CR LF pair is skipped: "a\r\nb" gives two lines, "a\r\rb" three.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    setPlainText(toQ(lf));
}

std::string TextBox::text() const {
    std::string cp;
    if (!fromQStrict(toPlainText(), cp)) cp = fromQ(toPlainText());
    std::string out;
    for (char c : cp) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

int TextBox::refusedCount() { return gRefused; }

void TextBox::keyPressEvent(QKeyEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
        moveCursor(e->key() == Qt::Key_PageUp ? QTextCursor::Start : QTextCursor::End,
                   e->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        e->accept();
        return;
    }
    if (ctrl && e->key() == Qt::Key_T) {
        QApplication::clipboard()->setText(toPlainText());
        e->accept();
        return;
    }
    int dropped = 0;
    // The comma expression runs holdable() for its count alone; what it kept is not used.
    if (!e->text().isEmpty() && (holdable(e->text(), &dropped), dropped > 0)) {
        refuse(dropped);
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    int dropped = 0;
    const QString kept = holdable(source->text(), &dropped);
    refuse(dropped);
    if (!kept.isEmpty()) insertPlainText(kept);
}

void TextBox::inputMethodEvent(QInputMethodEvent* e) {
    int dropped = 0;
    const QString kept = holdable(e->commitString(), &dropped);
    if (dropped == 0) {
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    refuse(dropped);
    // The rebuilt event carries the same preedit text and replacement range, so the composition
    // goes on and just the committed text is shortened.
    QInputMethodEvent cut(e->preeditString(), e->attributes());
    cut.setCommitString(kept, e->replacementStart(), e->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}

}  // namespace rv
