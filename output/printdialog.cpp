// The preview's print dialog, the printing itself and the printer chooser.
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>
#include <filesystem>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "output/outfiles.h"
#include "output/preview.h"
#include "output/printer.h"
#include "output/textreport.h"
#include "platform/files/paths.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace fs = std::filesystem;

namespace rv {

using outfiles::plainName;
using outfiles::withSlash;

namespace {

// The static lives inside the function, so it is built on first use and setPrinterProvider works
// however early it is called. An empty provider means that Qt's own printer list is used.
PrinterProvider& printerProvider() {
    static PrinterProvider p;
    return p;
}

// Returns null when no printer matches. A provider, once set, has the last word: Qt is not asked
// even if the provider returns null. Without one, an empty name means the default printer, while
// an unknown name gives null rather than the default.
std::unique_ptr<QPrinter> printerNamed(const std::string& name) {
    if (printerProvider()) return printerProvider()(name);
    QPrinterInfo info = name.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(toQ(name));
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// Until setTextPrinter replaces it, text jobs go to PRINT_TEXTO. A false result from the function
// stops the remaining copies in PrintPrv.
TextPrinter& textPrinter() {
    static TextPrinter p = [](int range, int from, int to, int current) {
        return PRINT_TEXTO(TextPageRange{range, from, to, current});
    };
    return p;
}

// In PrintPage this decides two things: whether the starting printer is the one remembered in
// ULTPRINT.TXT or the report's own, and whether the file name is taken from the job's name.
bool zib() { return !findInFolder(rt().DIRE_REDE, "ZIB.EXE").empty(); }

// Drops CR and LF wherever they stand, not just at the end, so "AB\r\nCD" becomes "ABCD".
std::string withoutLineEnds(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

// Reads back the name SelPrn stored; a missing or unreadable file gives "".
std::string lastPrinter() {
    std::string f = findInFolder(rt().DIRE_REDE, "ULTPRINT.TXT").str();
    if (f.empty()) return "";
    auto t = readFile(f);
    return t ? alltrim(withoutLineEnds(*t)) : std::string();
}


// The text-report buffer, when it is open, and its record count.
int bufferRecords() {
    // -1 means that the buffer is not open, which is different from 0, an open but empty one.
    // PrintPrv accepts 0 or more, PrintPage offers text mode only above 2.
    int area = areas::byAlias("QVPRINT");
    dbf::Table* t = area ? areas::table(area) : nullptr;
    return t ? int(t->recCount()) : -1;
}

}  // namespace

void setPrinterProvider(PrinterProvider p) { printerProvider() = std::move(p); }
// Setting an empty function makes hasTextPrinter() false: PrintPage then disables the text choice
// and PrintPrv takes the graphic path even for mode 1.
void setTextPrinter(TextPrinter p) { textPrinter() = std::move(p); }
bool hasTextPrinter() { return bool(textPrinter()); }

// Lets the user pick a printer and returns its name, or "" when none is installed or the dialog is
// given up. Callers must treat "" as "keep the present printer".
std::string SelPrn() {
    std::vector<std::string> printers = installedPrinters();
    if (printers.empty()) {
        if (rt().ui) rt().ui->inform("Sem Impressora instalada", "Atenção"_cp);
        return "";
    }
    HouseDialog dlg("Impressoras", 0, 0, 14, 50, rt().OTELAO);
    dlg.setObjectName("IMPRESSORAS");
    auto* list = new QListWidget(&dlg);
    list->setObjectName("Descricao");
    for (const auto& p : printers) list->addItem(toQ(p));
    // installedPrinters() lists the default printer first, when there is one, so accepting at once
    // picks it.
    list->setCurrentRow(0);
    list->setGeometry(10, 10, 360, 150);
    std::string chosen;
    // Shared by the double click and the button. `chosen` is filled nowhere else, so it stays
    // empty on every other way out of the dialog, and that is how a cancel is told apart below.
    auto take = [&] {
        if (list->currentItem()) chosen = fromQ(list->currentItem()->text());
        dlg.accept();
    };
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, [&](QListWidgetItem*) { take(); });
    houseButton(&dlg, 7, 4, "&Selecionar", take, 50, 12);
    houseButton(&dlg, 7, 20, "&Desistir", [&] { dlg.reject(); }, 50, 12);
    rt().ui->runDialog(dlg);
    if (chosen.empty()) return "";
    // The choice is kept for the next time; the desktop's default printer
    // is never changed.
    try {
        atomicReplace(rt().DIRE_REDE + "ULTPRINT.TXT", chosen);
    } catch (const FileError&) {
    }
    // Set even when the file could not be written, so PrintPage still starts with this printer for
    // the rest of the run.
    previewFiles().CIMPRESSORA = chosen;
    return chosen;
}

// Prints pages of the open preview. range: 1 all, 2 the page on show, 3 from..to; mode 1 asks for
// text, anything else for graphics. `dialog` may be null; otherwise it is closed at the end, even
// after a failed copy, but stays open when no printer is found.
void PrintPrv(QWidget* dialog, int range, int from, int to, int copies, int mode, const std::string& printerName) {
    PreviewWindow* w = openPreview();
    if (!w) return;
    TPrinter& o = w->printer();
    const int count = int(o.aMeta.size());
    copies = std::max(1, copies);
    // Mode 1 is a wish, not a guarantee: without a text printer or an open buffer the job goes on
    // to the graphic path below.
    if (mode == 1 && hasTextPrinter() && bufferRecords() >= 0) {
        for (int c = 1; c <= copies; ++c) {
            QV_AGUARDE("Gerando impressão - cópia "_cp + std::to_string(c) + "/" + std::to_string(copies));
            bool ready = textPrinter()(range, from, to, w->page());
            QV_AGUARDE("", 0);
            if (!ready) {
                QV_ENTER(2, "Impressora Desligada !");
                break;
            }
        }
        if (dialog) FECHAW(dialog, "I");
        return;
    }
    // The printer: the one chosen for this job only (the desktop's default
    // is never changed), else the report's.
    std::string name = !isBlank(printerName) ? alltrim(printerName) : o.GetModel();
    // Opened before the page list is built, so a missing printer is reported before any copy is
    // started.
    std::unique_ptr<QPrinter> first = printerNamed(name);
    if (!first) {
        QV_ENTER(2, "Não tem impressora instalada!\rFavor sair do sistema e instalar uma impressora."_cp);
        return;
    }
    std::vector<int> pages;
    if (range == 2) {
        pages.push_back(w->page());
    } else {
        // For range 3 the limits are clamped: `from` is raised to 1, `to` is cut to the page
        // count, and a `to` of 0 or less means the last page. With 10 pages, 8 to 20 gives 8, 9,
        // 10.
        int a = range == 3 ? std::max(1, from) : 1;
        int b = range == 3 && to > 0 ? std::min(to, count) : count;
        for (int i = a; i <= b; ++i) pages.push_back(i);
    }
    for (int c = 1; c <= copies; ++c) {
        QV_AGUARDE("Gerando impressão - cópia "_cp + std::to_string(c) + "/" + std::to_string(copies));
        // The first copy uses the printer already opened. Each later copy opens a new one, as
        // `first` is empty after the move, so every copy is a separate job.
        std::unique_ptr<QPrinter> printer = c == 1 ? std::move(first) : printerNamed(name);
        printer->setDocName(toQ(o.cDocument));
        std::string err;
        bool ok = print::printPages(*printer, o.aMeta, pages, &err);
        QV_AGUARDE("", 0);
        // One failed copy ends the loop; the copies still to come are not tried.
        if (!ok) {
            QV_ENTER(2, "Falha na impressão: "_cp + err);
            break;
        }
    }
    if (dialog) FECHAW(dialog, "I");
}

void PrintPage() {
    PreviewWindow* w = openPreview();
    if (!w) return;
    Runtime& r = rt();
    TPrinter& o = w->printer();
    PreviewFiles& pf = previewFiles();
    std::string printer = zib() ? lastPrinter() : o.GetModel();
    const std::string shown = [&] { return printer.empty() ? std::string("A4") : printer; }();
    // A printer picked through SelPrn earlier in this run goes before both the remembered and the
    // report's own one.
    if (!pf.CIMPRESSORA.empty()) printer = pf.CIMPRESSORA;
    // Text mode: only for a report of the text-report buffer that is open
    // and holds more than its settings line and first page marker.
    int records = bufferRecords();
    // This changes the shared preview state, not a local copy, so the XLS button below disappears
    // too when the buffer is closed.
    if (records < 0) pf.PREV_DOS = false;
    bool textMode = pf.PREV_DOS && records > 2 && hasTextPrinter();
    int copies = 1;
    std::string ncopy = findInFolder(r.DIR_TEMP, "NCOPY").str();
    // Only the first two characters of the file count: "12" gives 12 and "120" also gives 12.
    // Blank or non-numeric text yields 0 and is raised to 1.
    if (!ncopy.empty())
        if (auto t = readFile(ncopy)) copies = std::max(1, int(val(left(*t, 2))));
    pf.DIRARQ = outfiles::previewFolder();
    if (!zib()) pf.NOMARQ = plainName(alltrim(o.cDocument));

    int count = int(o.aMeta.size());
    // These locals are captured by reference in the validators and buttons, so they must be
    // declared before `dlg` and outlive it.
    int from = 1, to = count;
    std::string nomarq = padr(pf.NOMARQ, 50);
    // The padding leaves room to type. The width grows with the path so that a long one is not
    // cut: 30 characters get 80, 100 get 120. The buttons trim the padding off again.
    std::string dirarq = padr(pf.DIRARQ, std::max<int>(80, int(pf.DIRARQ.size()) + 20));

    HouseDialog dlg("Imprimir (" + shown + ")", 0, 0, 25, 76, w);
    dlg.setObjectName("IMPRIMIR");
    new TVBox(0.33, 1, 284, 100, "Opções"_cp, &dlg);
    RadioGroup* rangeRadio =
        houseRadioGroup(&dlg, 1.0, 1.9, {"&Tudo", "&Página Corrente"_cp, "&Selecionar Página"_cp}, 80, 8, 1);
    houseSay(&dlg, 1.0, 24.6, "Qtd.Cópias"_cp);
    TVGetOptions oc = fieldAt("COPIAS", GetBinding::of(copies), 1.0, 22.5, 20, "99");
    // A count below 1 is replaced by 1 and shown again, and the field is refused once so that the
    // user sees the change.
    oc.valid = [&](TVGet& g) {
        if (g.numberValue().toDouble() < 1) {
            copies = 1;
            g.Refresh();
            return false;
        }
        return true;
    };
    new TVGet(&dlg, oc);
    houseSay(&dlg, 2.1, 24.6, "De ");
    // A page number between two others (read when the field is left).
    auto pageBetween = [](const int& low, const int& high) {
        return [&low, &high](TVGet& g) {
            int v = int(g.numberValue().toDouble());
            if (v < low || v > high) {
                QApplication::beep();
                return false;
            }
            return true;
        };
    };
    // Static so that the validator refers to a lasting object; a literal 1 would leave it with a
    // dangling reference.
    static const int kFirstPage = 1;
    TVGetOptions of = fieldAt("DE", GetBinding::of(from), 2.1, 22.5, 28, "9999");
    of.valid = pageBetween(kFirstPage, to);
    auto* fromGet = new TVGet(&dlg, of);
    houseSay(&dlg, 3.2, 24.6, "Até "_cp);
    TVGetOptions ot = fieldAt("ATE", GetBinding::of(to), 3.2, 22.5, 28, "9999");
    ot.valid = pageBetween(from, count);
    auto* toGet = new TVGet(&dlg, ot);
    auto pageFields = [&](int v) {
        fromGet->setEnabled(v == 3);
        toGet->setEnabled(v == 3);
    };
    // Called once directly so that the fields match the initial choice, all pages; later changes
    // arrive through the signal.
    pageFields(1);
    QObject::connect(rangeRadio, &RadioGroup::changed, &dlg, pageFields);
    RadioGroup* modeRadio = houseRadioGroup(&dlg, 4.6, 1.9, {"&Texto", "&Gráfico"_cp}, 60, 8, 2);
    modeRadio->item(1)->setEnabled(textMode);

    const double row = 7.3;
    // The XLS export needs the text buffer, hence the test. Like the mail and file buttons, it
    // first stores the trimmed name and folder in previewFiles().
    if (pf.PREV_DOS)
        houseButton(&dlg, row, 25, "&Gerar XLS", [&] {
            pf.NOMARQ = alltrim(nomarq);
            pf.DIRARQ = alltrim(dirarq);
            GeraArq(&dlg, rangeRadio->value(), from, to, " ", "*");
        }, 55, 12);
    houseButton(&dlg, row, 1.9, "&Imprimir", [&] {
        // `printer` is read when the button is pressed, so a choice made with the printer button
        // below applies to this job.
        PrintPrv(&dlg, rangeRadio->value(), from, to, copies, modeRadio->value(), printer);
    }, 55, 12);
    houseButton(&dlg, row, 13.3, "&Sair", [&] { dlg.reject(); }, 55, 12);
    auto* mail = houseButton(&dlg, row + 1.2, 1.9, "&Enviar por EMail", [&] {
        pf.NOMARQ = alltrim(nomarq);
        pf.DIRARQ = alltrim(dirarq);
        EnviaEmail(&dlg, rangeRadio->value(), from, to);
    }, 55, 12);
    // Without a registered mail routine the button is shown but cannot be pressed.
    mail->setEnabled(r.routines.has(kMailSender));
    houseButton(&dlg, row + 1.2, 13.3, "&Gerar Arquivo", [&] {
        pf.NOMARQ = alltrim(nomarq);
        pf.DIRARQ = alltrim(dirarq);
        GeraArq(&dlg, rangeRadio->value(), from, to);
    }, 55, 12);
    TVGetOptions on;
    on.row = 11.2, on.col = 1.25, on.width = 250;
    on.value = GetBinding::of(nomarq);
    on.name = "NOMARQ";
    on.message = "Informar o nome do arquivo a salvar/enviar (não usar barras)."_cp;
    // Corrects the name instead of refusing it: whatever plainName changes is written back to the
    // field, and the field can always be left.
    on.valid = [&](TVGet& g) {
        std::string s = plainName(g.textValue());
        if (s != g.textValue()) g.cText(s);
        nomarq = s;
        return true;
    };
    new TVGet(&dlg, on);
    TVGetOptions od;
    od.row = 12.4, od.col = 1.25, od.width = 250;
    od.value = GetBinding::of(dirarq);
    od.name = "DIRARQ";
    od.message = "Informar o diretório do arquivo a salvar/enviar."_cp;
    auto* dirGet = new TVGet(&dlg, od);
    housePictureButton(&dlg, 12.4, 49.7, "seta", [&] {
        QFileDialog fd(&dlg, toQ("Select um Diretório"_cp), toQ(alltrim(dirarq)));
        fd.setFileMode(QFileDialog::Directory);
        fd.setOption(QFileDialog::ShowDirsOnly);
        fd.setOption(QFileDialog::DontUseNativeDialog);
        if (rt().ui->runDialog(fd) == QDialog::Accepted && !fd.selectedFiles().isEmpty()) {
            std::string d = fromQ(fd.selectedFiles().first());
            // The folder is kept with a closing slash; the root "/" already has one and is left
            // alone.
            if (d.empty() || d.back() != '/') d += '/';
            dirGet->cText(d);
        }
    }, 16, 16, "&?", "Selecionar o diretório para salvar o arquivo informado."_cp);
    // Giving up the chooser leaves the printer and the title as they were.
    auto* choose = housePictureButton(&dlg, 60, 240, "printer", [&] {
        std::string p = SelPrn();
        if (!p.empty()) {
            printer = p;
            dlg.setWindowTitle(toQ("Imprimir (" + p + ")"));
        }
    }, 16, 16, "", "Impressoras");
    choose->setObjectName("QVSETPRIN");
    r.ui->runDialog(dlg);
}

}  // namespace rv
