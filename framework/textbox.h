#pragma once
// The multi-line text box of the long-text editor and of the screens' free
// texts: Windows-1252 text in and out, lines ended by CR LF. A character the
// tables cannot hold (outside Windows-1252) is refused as it is typed,
// pasted or composed, with a beep, so the text read back is always what was
// shown. Keys beside the usual ones: Ctrl+PgUp to the start of the text,
// Ctrl+PgDn to its end, Ctrl+T copies the whole text (Ctrl+C the selection,
// Ctrl+V pastes, PgUp/PgDn a window up and down).
#include <QPlainTextEdit>
#include <string>

namespace rv {

class TextBox : public QPlainTextEdit {
public:
    explicit TextBox(QWidget* owner);
    // CR LF, CR or LF end a line.
    void setText(const std::string& text);
    std::string text() const;
    // Characters refused so far by every text box (tests read it).
    static int refusedCount();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
};

}  // namespace rv
