/*
 * Builds a modal prompt that edits a date range and reports whether it was confirmed, and a filled
 * text box that the caller gets back to use in a dialog of its own.
 */
#include "output/doc_dialogs.h"

#include <QPlainTextEdit>

#include <tuple>

#include "framework/house.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "framework/tvget.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv::docs {

bool askRange(const std::string& title, const std::string& name, std::string& from, std::string& to) {
    Runtime& r = rt();
    HouseDialog dlg(title, 0, 0, 5, 40, r.OTELAO);
    dlg.setObjectName(toQ(name));
    houseSay(&dlg, 0.3, 1, "  De              At\xe9");
    for (auto [get, n, col] : {std::tuple{&from, "DE", 1.0}, std::tuple{&to, "ATE", 16.0}}) {
        TVGetOptions o;
        o.row = 1.3, o.col = col, o.width = 45;
        // Bound to the caller's own string, so nothing is copied back after the dialog closes.
        o.value = GetBinding::of(*get);
        o.picture = "99/99/9999";
        o.name = n;
        new TVGet(&dlg, o);
    }
    // Set by "&Ok" alone, so leaving the dialog in another way returns false.
    bool ok = false;
    houseButton(&dlg, 3, 1, "&Ok", [&] {
        ok = true;
        dlg.accept();
    }, 55, 12);
    houseButton(&dlg, 3, 13, "&Desistir", [&] { dlg.reject(); }, 55, 12);
    r.ui->runDialog(dlg);
    return ok;
}

QPlainTextEdit* receiptTextBox(QWidget& owner, const std::string& text, const QRect& where) {
    auto* box = new TextBox(&owner);
    box->setPlainText(toQ(text));
    box->setObjectName("TEXTO");
    box->setGeometry(where);
    // A changed copy: the box keeps its old colours until setPalette.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, QColor(0, 255, 255));
    pal.setColor(QPalette::Text, Qt::black);
    box->setPalette(pal);
    box->moveCursor(QTextCursor::Start);
    return box;
}

}  // namespace rv::docs
