// The compose dialog "Enviar EMail", its "&Anexar" action QVSEND1, and the
// file picker the sender uses.
#include <QFileDialog>

#include "comms/sendmail.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "framework/tvget.h"
#include "platform/files/paths.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace {

// The compose dialog while it is open (QVSEND1 acts on it).
struct ComposeForm {
    // Each entry is padded with blanks and edited in place by its field. composeMail fills all
    // four before it makes the fields, because a push_back made later could move the strings the
    // fields are bound to.
    std::vector<std::string> files;  // the four attachment fields
    std::vector<TVGet*> fields;
};
// Null while no compose dialog runs. composeMail saves the former value and puts it back
// afterwards, so a dialog opened from within another hands the role back when it closes.
ComposeForm* openForm = nullptr;

TVGet* makeField(QWidget* owner, const char* name, std::string& value, double row, double col, double width,
                 bool readOnly = false) {
    TVGetOptions o = fieldAt(name, GetBinding::of(value), row, col, width);
    o.readOnly = readOnly;
    return new TVGet(owner, o);
}

}  // namespace

// Gives the first blank field, or the last one when all are filled, which is then overwritten:
// with only the first two of four used the result is 2, with all four used 3. For no fields at all
// it gives 0, which is no valid index, so QVSEND1 relies on the four entries composeMail makes.
std::size_t attachmentSlot(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (isBlank(fields[i])) return i;
    return fields.empty() ? 0 : fields.size() - 1;
}

TextBox* mailTextEdit(QWidget* owner, const char* name, const std::string& text, double row, double col,
                      double bottom, double width) {
    auto* memo = new TextBox(owner);
    memo->setObjectName(name);
    showMailText(*memo, text);
    // Rows are multiplied by 13 and columns by 8, while width is added unscaled: column 9 with
    // width 260 runs from 72 to 332.
    auto r = layout::toPixels({row * 13, col * 8, bottom * 13, col * 8 + width});
    memo->setGeometry(r.x, r.y, r.w, r.h);
    Rgb blue = rt().COR_AZUL;
    memo->setStyleSheet(QString("QPlainTextEdit { background: rgb(%1,%2,%3); color: black; }")
                            .arg(blue.r)
                            .arg(blue.g)
                            .arg(blue.b));
    return memo;
}

void showMailText(TextBox& edit, const std::string& text) {
    edit.setText(text);
    edit.moveCursor(QTextCursor::Start);
}

// The strict conversion serves only as a test; the text handed back comes from the box itself. On
// failure `text` keeps its old value, and the Ok button uses the false result to leave the dialog
// open.
bool typedMailText(const TextBox& edit, std::string& text, bool quiet) {
    std::string typed;
    if (!fromQStrict(edit.toPlainText(), typed)) {
        if (!quiet) QV_ENTER(2, "O texto tem caracteres que o sistema n\xe3o aceita.");
        return false;
    }
    text = edit.text();
    return true;
}

// Cancelling, choosing nothing and choosing a name that cannot be converted all return an empty
// string, so callers need only one test.
std::string pickFile(const std::string& title, const std::string& folder, const std::vector<std::string>& filters) {
    QFileDialog dlg(rt().OTELAO, toQ(title));
    dlg.setObjectName(toQ(title));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!folder.empty()) dlg.setDirectory(QString::fromStdString(hostPath(folder).string()));
    QStringList f;
    for (auto& x : filters) f << toQ(x);
    if (!f.isEmpty()) dlg.setNameFilters(f);
    if (rt().ui->runDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    std::string chosen;
    if (!fromQStrict(dlg.selectedFiles().front(), chosen)) {
        QV_ENTER(2, "O nome do arquivo tem caracteres que o sistema n\xe3o aceita.");
        return {};
    }
    return chosen;
}

void QVSEND1() {
    if (!openForm) return;
    std::string chosen = pickFile("Selecione o arquivo p/Anexar", "", {});
    if (chosen.empty()) return;
    std::size_t slot = attachmentSlot(openForm->files);
    // The width grows with the name, since padding to a fixed 80 would cut a longer path and the
    // attachment would not be found.
    openForm->files[slot] = padr(chosen, std::max<int>(int(chosen.size()), 80));
    if (slot < openForm->fields.size()) openForm->fields[slot]->Refresh();
}

// The user edits padded copies. The caller's variables change only when Ok was accepted and the
// recipient is not blank; otherwise the result is false and they stay as they were.
bool composeMail(const std::string& from, std::string& to, std::string& subject, std::string& text,
                 std::vector<std::string>& files) {
    std::string de = padr(from, std::max<int>(int(from.size()), 50));
    std::string para = padr(to, std::max<int>(int(to.size()), 50));
    std::string assunto = padr(subject, std::max<int>(int(subject.size()), 100));
    ComposeForm form;
    for (std::size_t i = 0; i < 4; ++i) {
        std::string f = i < files.size() ? files[i] : std::string();
        form.files.push_back(padr(f, std::max<int>(int(f.size()), 80)));
    }

    HouseDialog dlg("Enviar EMail", 0, 0, 22, 82, rt().OTELAO);
    dlg.setObjectName("QVSENDMAIL");
    dlg.setCentred(true);
    houseSay(&dlg, 0.6, 1, "De ");
    makeField(&dlg, "DE", de, 0.6, 9, 200, true);
    houseSay(&dlg, 1.8, 1, "Para ");
    TVGetOptions po = fieldAt("PARA", GetBinding::of(para), 1.8, 9, 200);
    // The action captures this pointer by reference because the field is created only after its
    // options are complete; a captured copy would stay null.
    TVGet* paraField = nullptr;
    po.action = [&](TVGet&) { PARAEMAIL(para, paraField); };
    paraField = new TVGet(&dlg, po);
    houseSay(&dlg, 3.0, 1, "Assunto ");
    makeField(&dlg, "ASSUNTO", assunto, 3.0, 9, 260);
    houseSay(&dlg, 4.2, 1, "Texto ");
    TextBox* memo = mailTextEdit(&dlg, "TEXTO", text, 4.2, 9, 12.2, 260);
    houseSay(&dlg, 13.0, 1, "Anexos ");
    for (int i = 0; i < 4; ++i) {
        std::string name = "ANEXO" + std::to_string(i + 1);
        form.fields.push_back(makeField(&dlg, name.c_str(), form.files[std::size_t(i)], 13.0 + 1.2 * i, 9, 260));
    }
    bool ok = false;
    houseButton(&dlg, 18.2, 10, "&Anexar", [&] { QVSEND1(); }, 40, 12);
    std::string typed;
    // `ok` is set only after the text has converted, so a refused text leaves the dialog open with
    // everything typed still there.
    houseButton(&dlg, 18.2, 24, "&Ok", [&] {
        if (!typedMailText(*memo, typed)) return;
        ok = true;
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 18.2, 38, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    paraField->setFocus();
    ComposeForm* previous = openForm;
    openForm = &form;
    rt().ui->runDialog(dlg);
    openForm = previous;
    if (!ok || isBlank(para)) return false;
    to = alltrim(para);
    subject = trim(assunto);
    text = typed;
    files.clear();
    for (auto& f : form.files)
        if (!isBlank(f)) files.push_back(alltrim(f));
    return true;
}

}  // namespace rv
