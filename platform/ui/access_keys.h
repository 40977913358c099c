#pragma once
// Access keys (Alt+letter, the '&' of a caption) unique within a window.
#include <QString>

class QWidget;

namespace rv {

// The letter a caption gives Alt (upper case; null without one). "&&" is a
// plain '&'.
QChar accessKeyOf(const QString& caption);
// The caption with its access key on the character at `at` (an index into
// the text as shown, without the '&'); at < 0: without any.
QString withAccessKeyAt(const QString& caption, qsizetype at);

// Gives each control of `window` (buttons, check boxes, radio buttons,
// labels of a field) a letter of its own: in the order the controls were
// made, a control whose letter an earlier one took gets the next letter of
// its caption that is still free (after its own, then from the start), or
// none when every letter is taken. Hidden controls count too, as they may
// be shown later.
void uniqueAccessKeys(QWidget& window);

}  // namespace rv
