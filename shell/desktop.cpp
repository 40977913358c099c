/*
 * Provides the tools around the main window: the month's picture, outside programs, remote
 * support, small parameter files, a button-grid chooser and the about box. They are reached by
 * name through the routine registry, and those with a result leave it in the runtime, where the
 * caller reads it. The runtime also supplies the shared data folder, the user's name and the
 * private temporary folder. Programs are not started from the data folder, because other
 * workstations can write there; it serves as their working folder. Dialogs that switch the font
 * with `DEF_FONTE()` must switch it back with "F".
 */
#include "shell/desktop.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPixmap>
#include <filesystem>

#include "framework/rights.h"
#include "framework/columns.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/maker_files.h"
#include "framework/msgbox.h"
#include "framework/processes.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/crypto/crypto.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "shell/calculator.h"
#include "shell/mainwindow.h"

namespace rv {

namespace fs = std::filesystem;

namespace {

const char* const kOnlyManager = "Somente o MANAGER pode\racessar essa op\xe7\xe3o !!!";
const char* const kContactMaker = "Contactar a ZIRirurarozev";

// The host path of a data-folder file, existing or to be made.
fs::path dataPath(const std::string& name) { return hostPath(rt().DIRE_REDE + name); }

bool inData(const std::string& name) { return bool(findInFolder(rt().DIRE_REDE, name)); }

}  // namespace

// --- month picture ----------------------------------------------------------------------

namespace {

// Copies one data-folder file over another (the old one erased first).
bool copyInData(const std::string& from, const std::string& to) {
    // The source is looked up before anything is erased, so a missing source leaves the target as
    // it was.
    HostPath src = findInFolder(rt().DIRE_REDE, from);
    if (!src) return false;
    try {
        if (HostPath old = findInFolder(rt().DIRE_REDE, to)) removeHostFile(old.path());
        copyFileAtomic(src.path(), dataPath(to));
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// The month's picture shown on the main window while the chooser runs.
class PictureOnDesk {
public:
    PictureOnDesk() {
        MainWindow* w = mainWindow();
        // Without a main window the label stays null, `show` does nothing and the chooser still
        // works.
        if (!w) return;
        label_ = new QLabel(w);
        label_->setObjectName("MUDABMP");
        label_->setScaledContents(true);
        // The position follows the window's own measures: with WCOLU 100 the left edge is 100 *
        // 0.775 * 8 = 620 pixels, and a row difference of 25 gives a top of 400. The size is
        // fixed.
        const double row = w->WLINH - w->XLINH;
        label_->setGeometry(int(w->WCOLU * 0.775 * 8), int(row * 16), 100, 144);
    }
    // The label is a child of the main window and would stay on it as long as the window lives, so
    // it is deleted when the chooser ends.
    ~PictureOnDesk() { delete label_; }
    void show(const std::string& name, bool border) {
        if (!label_) return;
        HostPath p = findInFolder(rt().DIRE_REDE, name);
        // A missing file sets an empty pixmap, which clears the picture shown before.
        label_->setPixmap(p ? QPixmap(QString::fromStdString(p.str())) : QPixmap());
        label_->setFrameStyle(border ? QFrame::Box : QFrame::NoFrame);
        label_->show();
        label_->raise();
    }

private:
    QLabel* label_ = nullptr;
};

}  // namespace

// Returns "" to anyone but the manager, `current` when the month has no picture at all, and
// otherwise the month's name, whether or not a picture was confirmed.
std::string MUDABMP(const std::string& current) {
    if (!isManager()) {
        QV_ENTER(2, kOnlyManager);
        return "";
    }
    const std::string name = QVMES("*");
    // The first three letters make every file name. If they are JAN, the picture is JAN.BMP, its
    // second one JANR.BMP, and the variants are JAN1.BMP to JAN9.BMP, with JAN1R.BMP to JAN9R.BMP
    // beside them.
    const std::string m = name.substr(0, 3);
    const std::string month = m + ".BMP", second = m + "R.BMP";
    auto variant = [&](int d) { return m + char('0' + d) + ".BMP"; };
    auto variantSecond = [&](int d) { return m + char('0' + d) + "R.BMP"; };
    // A missing month picture is restored from variant 9, or failing that from variant 1; only
    // when both are absent is there nothing to choose from.
    if (!inData(month)) copyInData(variant(9), month);
    if (!inData(month)) copyInData(variant(1), month);
    if (!inData(month)) return current;

    PictureOnDesk desk;
    desk.show(month, false);
    // Saves the present picture as variant 9 before the loop starts to overwrite it. It is thus
    // offered last, and when no variant is accepted it is the one left in place.
    if (!inData(variant(9))) copyInData(month, variant(9));
    const std::string wallpaper = mainWindow() ? mainWindow()->XXFUNDO : std::string("*****");
    const bool border = !(wallpaper == "*****" || wallpaper == "     ");
    for (int d = 1; d <= 9; ++d) {
        if (!inData(variant(d))) continue;
        // The variant is put in place before the question, because the preview reads the month's
        // own file. A yes therefore only has to stop the loop.
        copyInData(variant(d), month);
        // The second picture must change together with the first; a variant without one of its own
        // lends its main picture.
        copyInData(inData(variantSecond(d)) ? variantSecond(d) : variant(d), second);
        desk.show(month, border);
        if (QV_ENTER(3, "Posiciona este BMP como padr\xe3o p/este mes?") == 1) break;
    }
    if (MainWindow* w = mainWindow()) {
        // The main window holds the month's name, so it is updated and repainted to pick up the
        // new picture.
        w->XXXMES = name;
        w->update();
    }
    return name;
}

// --- launchers ------------------------------------------------------------------------------

namespace {

// The program a setting of the machine's own configuration names (or its
// default): a bare name is looked up on the PATH by the runner, never in
// the shared data folder, where any workstation user could put a program.
std::string programOf(const std::string& setting, const std::string& def) {
    std::string p = alltrim(rt().settings.get(setting, def));
    // A setting made of blanks only names no program, and the empty name is passed on as it is.
    if (p.empty()) return p;
    if (p.find('/') == std::string::npos && p.find('\\') == std::string::npos) return p;
    if (p[0] == '/') return p;  // a program of this computer, as the setting names it
    // What remains is a path with a drive or backslashes, such as C:\QVEDIT.EXE, which has to be
    // mapped to a path of this computer.
    return hostPath(p).string();
}

// Starts `program`; tells the user when it cannot.
bool launch(const std::string& shown, const std::string& program, std::vector<std::string> args, bool wait = false) {
    ProgramCall call;
    call.program = program;
    call.args = std::move(args);
    // The data folder is only the working folder of the program; where the program itself is found
    // was settled by `programOf`.
    call.folder = hostPath(rt().DIRE_REDE).string();
    call.wait = wait;
    // A program that is not installed gets a message of its own, since the user can put that
    // right; any other failure gets the general one.
    switch (runProgram(call)) {
    case ProgramStart::Started:
        return true;
    case ProgramStart::Missing:
        QV_ENTER(2, "O programa " + shown + " n\xe3o est\xe1 instalado neste computador.");
        return false;
    case ProgramStart::Failed:
        break;
    }
    QV_ENTER(2, "N\xe3o foi poss\xedvel executar o programa " + shown + ".");
    return false;
}

}  // namespace

// The user's name goes along as one argument with a backslash in front: ANA becomes "\ANA". Like
// the three launchers below, it does not wait for the program to end.
void AGE() { launch("da Agenda", programOf("program.agenda", "AGENDA.EXE"), {"\\" + alltrim(rt().MUSU)}); }

void CLO() { launch("do Rel\xf3gio", programOf("program.clock", "clock.exe"), {}); }

void CAL() { launch("Calculadora", programOf("program.calculator", "gnome-calculator"), {}); }

void TEXTO() { launch("Editor de Texto", programOf("program.editor", "qveditor.exe"), {}); }

namespace {

// The maker's remote-support program, verified: its bytes when the data
// folder's REMOTO.EXE matches the digest setting (fetched first when
// missing); a copy that does not match is erased.
std::optional<std::string> verifiedRemoteProgram() {
    Runtime& r = rt();
    const std::string digest = r.settings.get("remote.sha256");
    if (!inData("REMOTO.EXE")) {
        // Fetched under a name of its own in the private folder, checked,
        // and only then put in place.
        const std::string temp = r.DIR_TEMP + "REMOTO" + crypto::toHex(crypto::randomBytes(4)) + ".TMP";
        bool ok = fetchFromMaker("/qvversao/", "remoto.exe", temp);
        std::optional<std::string> bytes = ok ? readFile(temp) : std::nullopt;
        // Removed as soon as it is read, whether or not the fetch worked. From here on only the
        // bytes in memory count, so what is checked is exactly what is written.
        removeFile(temp);
        // Bytes that fail the check are dropped here, before the data folder receives anything.
        if (!bytes || !digestMatches(*bytes, digest)) return std::nullopt;
        try {
            atomicReplace(r.DIRE_REDE + "REMOTO.EXE", *bytes);
        } catch (const FileError&) {
            return std::nullopt;
        }
    }
    // Checked before every run: a program planted or changed in the shared
    // folder never runs.
    std::optional<std::string> bytes = readFile(r.DIRE_REDE + "REMOTO.EXE");
    if (!bytes || !digestMatches(*bytes, digest)) {
        // Erased only when a digest is set: without one, a failed match says nothing about the
        // file, and a copy placed there on purpose would be lost. With it gone, the next call
        // fetches a new one.
        if (bytes && !alltrim(digest).empty()) removeFile(r.DIRE_REDE + "REMOTO.EXE");
        return std::nullopt;
    }
    // Hands back the bytes and not the path, so the caller runs what was checked even if the
    // shared file changes afterwards.
    return bytes;
}

}  // namespace

void ACESSO_QVI() {
    Runtime& r = rt();
    const std::string installed = alltrim(r.settings.get("remote.program"));
    // A remote program set for this machine takes precedence; REMOTO.EXE is then neither fetched
    // nor read.
    if (!installed.empty()) {
        launch("de acesso remoto", programOf("remote.program", ""), {});
        return;
    }
    std::optional<std::string> bytes = verifiedRemoteProgram();
    if (!bytes) {
        QV_ENTER(2, kContactMaker);
        return;
    }
    // The verified bytes run from the user's private folder, so nothing can
    // change them between the check and the start.
    const std::string copy = r.DIR_TEMP + "REMOTO.EXE";
    try {
        atomicReplace(copy, *bytes);
    } catch (const FileError&) {
        QV_ENTER(2, kContactMaker);
        return;
    }
    const fs::path host = hostPath(copy);
    try {
        // A newly written file normally lacks the execute permission, so without this step the
        // start would fail. 0700 gives it to the owner alone.
        setFileMode(host, 0700);
    } catch (const FileError&) {
        QV_ENTER(2, kContactMaker);
        return;
    }
    launch("de acesso remoto", host.string(), {});
}

bool KEV900W1() {
    // For the user ANA the marker is ANA.EDI in the data folder; while it exists the answer is
    // false and the user is told to close the editor.
    if (markerExists(rt().DIRE_REDE, alltrim(rt().MUSU) + ".EDI")) {
        QV_ENTER(2, "Editor de Texto deve ser fechado.");
        return false;
    }
    return true;
}

std::string kev900wTail(const std::string& argument) {
    // With user ANA, folder "/tmp/a b/" and argument "X Y" the result is "ANA.TXT/tmp/a?b////X?Y".
    // The blanks are replaced after joining, so those inside the folder are covered too and the
    // tail stays one word.
    std::string tail = alltrim(rt().MUSU) + ".TXT" + rt().DIR_TEMP + "///" + argument;
    for (char& c : tail)
        if (c == ' ') c = '?';
    return tail;
}

void KEV900W(const std::string& argument) {
    // Qt stacks override cursors, so this call needs the matching restore below. No return may be
    // added between the two, or the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string tail = kev900wTail(argument);
    // The editor of this machine's configuration, else the one in the
    // user's own drive C:; never a program of the shared data folder.
    const std::string editor = programOf("program.qvedit", "C:\\QVEDIT.EXE");
    if (markerExists(rt().DIRE_REDE, "QVVEREDT")) rt().ui->inform("Vai Chamar QVEdit", "Aten\xe7\xe3o");
    // Waits for the editor to end, so the cursor is restored and the main window brought to the
    // front only when the user is back.
    launch("QVEdit", editor, {tail}, true);
    QApplication::restoreOverrideCursor();
    if (QWidget* w = rt().OTELAO) w->activateWindow();
}

// --- the parameter-file tool -------------------------------------------------------------

std::string parameterFileRefusal(const std::string& name, const std::string& ext) {
    // Returns the reason for a refusal, or "" when the name can be used. Both parts are trimmed
    // first because they come from fields padded with blanks.
    const std::string n = alltrim(name), e = alltrim(ext);
    if (n.empty()) return "Informe o nome do arquivo.";
    if (!isSafeName(n, 8) || (!e.empty() && !isSafeName(e, 3)))
        return "Nome inv\xe1lido: use apenas letras de A a Z, algarismos e _\r(at\xe9 8 no nome e 3 na extens\xe3o).";
    // These are the extensions of tables, indexes, memos and programs, which live in the same data
    // folder; the tool must not overwrite or delete one of them.
    static const char* const refused[] = {"DBF", "NTX", "DBT", "FPT", "CDX", "EXE", "DLL", "BAT"};
    for (const char* r : refused)
        if (e == r) return "A extens\xe3o " + e + " n\xe3o pode ser usada em uma parametriza\xe7\xe3o.";
    return "";
}

namespace {

// The blanks of the fields are dropped: "PAR     " with "CFG" gives PAR.CFG, and with a blank
// extension just PAR, without a dot.
std::string parameterFileName(const std::string& name, const std::string& ext) {
    return alltrim(name) + (isBlank(ext) ? "" : "." + alltrim(ext));
}

}  // namespace

void CRIA_ARQX() {
    Runtime& r = rt();
    if (!isManager()) {
        QV_ENTER(2, kOnlyManager);
        return;
    }
    // The starting blanks set the width of each field: 8 for the name, 3 for the extension and 80
    // for the text.
    std::string name(8, ' '), ext(3, ' '), text(80, ' ');
    DEF_FONTE();
    HouseDialog dlg("Criar Arquivo Parametriza\xe7\xe3o", 12, 30, 18.5, 70, r.OTELAO);
    dlg.setObjectName("CRIA_ARQX");
    houseSay(&dlg, 0.10, 0.8, "Nome ");
    houseSay(&dlg, 0.96, 0.8, "Extens\xe3o ");
    houseSay(&dlg, 1.82, 0.8, "Conte\xfa" "do ");
    // Declared ahead of `load`, which refers to it, and set when the text field is created after
    // the other two; `load` tests it for null.
    TVGet* textField = nullptr;
    // CRIA_ARQX1: the text of the file named, when it exists.
    auto load = [&](TVGet&) {
        // Passes even when the name is refused, so the user can move between fields with a
        // half-filled name. The refusal is shown after the dialog.
        if (!parameterFileRefusal(name, ext).empty()) return true;
        const std::string file = parameterFileName(name, ext);
        if (auto s = readFile(r.DIRE_REDE + file); s && fileExists(r.DIRE_REDE + file)) {
            // Only the first 80 characters fit the field; a shorter text is padded to its full
            // width.
            text = padr(s->substr(0, 80), 80);
            if (textField) textField->Refresh();
        }
        return true;
    };
    auto nameOpts = fieldAt("NOME", GetBinding::of(name), 0.10, 4.5, 36, "@!");
    nameOpts.valid = load;
    new TVGet(&dlg, nameOpts);
    auto extOpts = fieldAt("EXTENSAO", GetBinding::of(ext), 0.89, 4.5, 16, "@!");
    extOpts.valid = load;
    new TVGet(&dlg, extOpts);
    textField = new TVGet(&dlg, fieldAt("CONTEUDO", GetBinding::of(text), 1.68, 4.5, 124));
    // Starts as "F", so a dialog closed without a button counts as giving up.
    std::string code = "F";
    houseButton(&dlg, 2.30, 3, "&OK", [&] { code = FECHAW(&dlg, "O"); }, 40, 12);
    houseButton(&dlg, 2.30, 11, "&Excluir", [&] { code = FECHAW(&dlg, "*"); }, 40, 12);
    houseButton(&dlg, 2.30, 19, "&Desistir", [&] { code = FECHAW(&dlg, "F"); }, 40, 12);
    r.ui->runDialog(dlg);
    DEF_FONTE("F");
    if (code == "F") return;

    // The real check: nothing is written or deleted before the name has passed it.
    if (std::string why = parameterFileRefusal(name, ext); !why.empty()) {
        QV_ENTER(2, why);
        return;
    }
    const std::string file = parameterFileName(name, ext);
    const std::string path = r.DIRE_REDE + file;
    const bool exists = fileExists(path);
    try {
        if (code == "O") {
            const std::string typed = padr(text, 80);
            if (exists) {
                const std::string old = readFile(path).value_or("");
                if (typed.compare(0, old.size(), old) == 0 && old.size() <= typed.size()) {
                    QV_ENTER(2, "Parametriza\xe7\xe3o ja existe\r" + path);
                } else {
                    atomicReplace(path, rtrim(typed));
                    QV_ENTER(2, "Parametriza\xe7\xe3o alterada\r" + path);
                }
            } else {
                std::string t = rtrim(typed);
                // A new file whose text starts with seven blanks counts as not filled in, and gets
                // the date and the user's name as its content.
                if (typed.compare(0, 7, "       ") == 0) t = "Criado em " + r.today() + " por " + alltrim(r.MUSU);
                atomicReplace(path, t);
                QV_ENTER(2, "Criado Parametriza\xe7\xe3o\r" + path);
            }
        } else if (code == "*") {
            if (!exists) {
                QV_ENTER(2, "Parametriza\xe7\xe3o inexistente\r" + path);
            } else if (QV_ENTER(3, "Deseja mesmo EXCLUIR esta Parametriza\xe7\xe3o?\r" + path) == 1) {
                // A failed removal is reported through the return value, unlike the writes above,
                // whose errors arrive as a `FileError`.
                if (removeFile(path)) QV_ENTER(2, "Parametriza\xe7\xe3o Excluida\r" + path);
                else QV_ENTER(2, "N\xe3o foi poss\xedvel excluir\r" + path);
            }
        }
    } catch (const FileError& e) {
        QV_ENTER(2, e.what());
    }
}

// --- the button-grid chooser ------------------------------------------------------------

SelBotaoLayout selBotaoLayout(int captions) {
    SelBotaoLayout l;
    // Rounds up to whole columns of ten, at least one and at most four: 23 captions give (23 + 9)
    // / 10 * 10 = 30 places, 0 give 10, and 57 are held at 40.
    l.places = std::min(40, std::max(10, (captions + 9) / 10 * 10));
    l.rightCol = captions <= 10 ? 25.4 : captions <= 20 ? 46 : captions <= 30 ? 66.4 : 87;
    // Below ten captions the height follows their number: 4 give 3.18 * 4 + 3 = 15.72. From ten on
    // a column is full, and 34.80 is the same formula at ten.
    l.bottomRow = captions < 10 ? 3.18 * captions + 3 : 34.80;
    return l;
}

namespace {

const char* const kBack = "(anterior)";
const char* const kForward = "(posterior)";

// One page of the chooser: the caption pressed ("" when closed otherwise).
std::string selBotaoPage(const SelBotaoArgs& a, const std::vector<std::string>& captions, bool arrows) {
    // The arrows count as one more caption because they occupy a place: 39 captions with arrows
    // need the 40-place layout.
    const SelBotaoLayout l = selBotaoLayout(int(captions.size()) + (arrows ? 1 : 0));
    DEF_FONTE();
    HouseDialog dlg("Selecionar", 3, 5, l.bottomRow, l.rightCol, a.owner ? a.owner : rt().OTELAO);
    dlg.setObjectName("SEL_BOTAO");
    dlg.setCentred(true);
    // The first caption decides the font for the whole page, so all buttons look alike.
    const QFont font = !captions.empty() && captions[0].size() < 15 ? houseFont("Times New Roman", 8, -30, true)
                                                                      : OFONTSAY();
    std::string chosen;
    for (int i = 0; i < l.places; ++i) {
        // Fills the grid column by column: the button with i = 23 is in column 2, row 3, so its
        // top is 3 * 24 + 2 = 74 and its left 1 + 2 * 81 = 163.
        const int column = i / 10, row = i % 10;
        // The last place is left free for the two arrow buttons.
        if (arrows && i == 39) break;
        // Places beyond the captions still get a button, with five blanks on it; the handler
        // ignores a press on such a caption, so the grid looks complete.
        const std::string caption = size_t(i) < captions.size() ? captions[size_t(i)] : std::string(5, ' ');
        auto* b = houseButton(&dlg, row * 24 + 2, 1 + column * 81, caption,
                              [&, caption] {
                                  if (caption.compare(0, 5, "     ") == 0) return;
                                  chosen = caption;
                                  dlg.accept();
                              },
                              80, 22, nullptr, true);
        b->setObjectName(QString("PLACE%1").arg(i + 1));
        b->setFont(font);
    }
    if (arrows) {
        for (const char* arrow : {kBack, kForward}) {
            const bool back = arrow == kBack;
            // Both arrows share the fortieth place, whose corner is at 9 * 24 + 2 = 218 and 1 + 3
            // * 81 = 244. Two buttons 39 wide, at 244 and 285, end at 324, just as one button 80
            // wide would.
            auto* b = houseButton(&dlg, 218, back ? 244 : 285, back ? "<" : ">",
                                  [&, arrow] {
                                      chosen = arrow;
                                      dlg.accept();
                                  },
                                  39, 22, nullptr, true);
            b->setToolTip(toQ(arrow));
            b->setObjectName(back ? "SETAE" : "SETAD");
        }
    }
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
    return chosen;
}

}  // namespace

// Works from a given list of captions or, when that is empty, from the records of the current
// table. With kind "V" the number returned is the place in the list, counted from 1, or the record
// number; with another kind it is 0. Giving up returns a caption of five blanks.
SelBotaoResult SEL_BOTAO(const SelBotaoArgs& a) {
    SelBotaoResult none;
    none.caption = std::string(5, ' ');
    if (!a.captions.empty()) {
        std::vector<std::string> caps(a.captions.begin(), a.captions.begin() + std::min<size_t>(40, a.captions.size()));
        const std::string c = selBotaoPage(a, caps, false);
        if (c.empty()) return none;
        // The page returns only the text pressed, so the place is found by comparing; of two equal
        // captions the first one counts.
        for (size_t i = 0; i < caps.size(); ++i)
            if (caps[i] == c) return {a.kind == "V" ? int(i + 1) : 0, c};
        return none;
    }
    dbf::Table& t = rt().areas.cur();
    const ColumnText caption(QvColumn(a.captionExpr));
    const bool bounded = !isBlank(a.whileExpr);
    // The constant expression stands in when there is no condition, so that the object can be
    // built; `inside` then does not evaluate it.
    const ColumnText whileText(QvColumn(bounded ? a.whileExpr : "''"));
    // Both sides are trimmed on the right, so a field padded with blanks still equals a shorter
    // key. The end of the table is tested first, so no expression is evaluated there.
    auto inside = [&] { return !t.eof() && (!bounded || rtrim(whileText(t)) == rtrim(a.key)); };
    // With a condition the list starts at the key; without one it starts at the record the caller
    // left current.
    if (bounded) t.seek(a.key);
    const std::uint32_t first = t.eof() ? 0 : t.recNo();
    std::vector<std::uint32_t> back;  // ANT_BOTAO
    bool more = false;                // MAIS_BOTAO
    for (;;) {
        // Noted before the records are read, since reading moves the table; this is where a later
        // "<" has to return to.
        const std::uint32_t pageStart = t.eof() ? 0 : t.recNo();
        std::vector<std::string> caps;
        std::vector<std::uint32_t> recs;  // VET_BOTAO1
        // Stops at 39 so that a place remains for the arrows if more records follow.
        while (inside() && caps.size() < 39) {
            caps.push_back(caption(t));
            recs.push_back(t.recNo());
            t.skip();
        }
        // A 40th record takes the last place when it is the last one.
        if (inside()) {
            // Looks one record further to decide: with exactly 40 records all of them fit on one
            // page without arrows, with 45 the page shows 39 and the arrows.
            const std::uint32_t fortieth = t.recNo();
            const std::string c = caption(t);
            t.skip();
            if (inside()) {
                // Once set it stays set, so the pages after the first keep their arrows and the
                // user can go back from the last one.
                more = true;
                // Undoes the look ahead, so the next page begins with the fortieth record and none
                // is skipped.
                t.goTo(fortieth);
            } else {
                caps.push_back(c);
                recs.push_back(fortieth);
            }
        }
        const std::string c = selBotaoPage(a, caps, more);
        if (c.empty()) return none;
        if (c == kForward) {
            back.push_back(pageStart);
            continue;  // the table stands on the record after the page
        }
        if (c == kBack) {
            // On the third page the list holds the starts of pages one and two, and "<" takes the
            // last of them. On the first page it is empty, and the same page is shown again from
            // `first`.
            std::uint32_t to = first;
            if (!back.empty()) {
                to = back.back();
                back.pop_back();
            }
            // Record number 0 means the table was already at its end when the start was noted, so
            // there is no record to go to.
            if (to) t.goTo(to);
            else t.goTop();
            continue;
        }
        for (size_t i = 0; i < caps.size(); ++i) {
            if (caps[i] != c) continue;
            // The chosen record is made current whatever the kind, so the caller can read its
            // fields straight from the table.
            t.goTo(recs[i]);
            return {a.kind == "V" ? int(recs[i]) : 0, c};
        }
        return none;
    }
}

// --- the about box -------------------------------------------------------------------------

void SOBRE() {
    DEF_FONTE();
    HouseDialog dlg("ZIRirurarozev", 4, 1, 14.80, 75.50, rt().OTELAO);
    dlg.setObjectName("SOBRE");
    dlg.setCentred(true);
    auto* picture = new QLabel(&dlg);
    picture->setObjectName("QVINICI1");
    // Without the picture file the label shows a text instead, so the box is never blank.
    if (HostPath p = findInFolder(rt().DIRE_REDE, "QVINICI1.BMP")) picture->setPixmap(QPixmap(QString::fromStdString(p.str())));
    else picture->setText(QString::fromUtf8("Rovavozi Deviduzede"));
    picture->move(0, 0);
    houseButton(&dlg, 5.60, 20, "&Sair", [&] { FECHAW(&dlg, "S"); }, 32, 12);
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
}

// --- registration ------------------------------------------------------------------------

void registerDesktopTools() {
    RoutineRegistry& reg = rt().routines;
    // Arguments left out at the end of a call get the default. The routines capture this helper by
    // value because they are called long after this function has returned.
    auto arg = [](const std::vector<std::string>& a, size_t i, const std::string& def = "") {
        return i < a.size() ? a[i] : def;
    };
    reg.add("MSGCALC", [](const std::vector<std::string>&) { MSGCALC(); });
    reg.add("AJUDA", [](const std::vector<std::string>&) { AJUDA(); });
    reg.add("MUDABMP", [arg](const std::vector<std::string>& a) {
        // The result replaces the runtime's NOMM, where the rest of the program finds the month's
        // name.
        const std::string r = MUDABMP(arg(a, 0, "AAA.AAA"));
        rt().NOMM = r;
    });
    reg.add("AGE", [](const std::vector<std::string>&) { AGE(); });
    reg.add("CLO", [](const std::vector<std::string>&) { CLO(); });
    reg.add("CAL", [](const std::vector<std::string>&) { CAL(); });
    reg.add("TEXTO", [](const std::vector<std::string>&) { TEXTO(); });
    reg.add("ACESSO_QVI", [](const std::vector<std::string>&) { ACESSO_QVI(); });
    reg.add("KEV900W", [arg](const std::vector<std::string>& a) { KEV900W(arg(a, 0)); });
    // Callers by name cannot take a C++ result, so the answer is left in RET_VAL as 1 or 0.
    reg.add("KEV900W1", [](const std::vector<std::string>&) { rt().RET_VAL = KEV900W1() ? 1 : 0; });
    reg.add("CRIA_ARQX", [](const std::vector<std::string>&) { CRIA_ARQX(); });
    reg.add("SOBRE", [](const std::vector<std::string>&) { SOBRE(); });
    // Called by name, the chooser always works on the current table, since no captions are passed.
    // The fourth argument is not read, and a missing second one becomes a blank, which means no
    // condition.
    reg.add("SEL_BOTAO", [arg](const std::vector<std::string>& a) {
        SelBotaoArgs s;
        s.captionExpr = arg(a, 0);
        s.whileExpr = arg(a, 1, " ");
        s.key = arg(a, 2);
        s.kind = arg(a, 4, "V");
        const SelBotaoResult r = SEL_BOTAO(s);
        rt().RET_VAL = r.number;
        rt().QV_OPCAO = r.caption;
    });
    installCalculatorKey();
}

}  // namespace rv
