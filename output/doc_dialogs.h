#pragma once
// The small dialogs of the printed documents: the date range of a run, the
// editable text of a document, and what the user chose in a document's
// dialog.
#include <string>

class QPlainTextEdit;
class QRect;
class QWidget;

namespace rv::docs {

// "&Emitir", "&Próximo" (the next record of a run) or "&Sair".
enum class Choice { Print, Next, Quit };

// The date-range dialog of a document run ("  De              Até");
// false when given up.
bool askRange(const std::string& title, const std::string& name, std::string& from, std::string& to);
// The editable text of a document dialog (black on cyan), object name TEXTO.
QPlainTextEdit* receiptTextBox(QWidget& owner, const std::string& text, const QRect& where);

}  // namespace rv::docs
