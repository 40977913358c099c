/*
 * Loads, edits and stores how the screens look, and where PDFs are saved. The choices are spread
 * over a one-record table (theme and background group in one number), marker files in the temp
 * folder, which count for this workstation's user, and markers in the data folder, which override
 * them. currentLookChoices merges these sources, lookDialog edits the result and storeLookChoices
 * writes it back. SEG900COR yields the code for BTNCOR and also repairs the table and markers as
 * it goes. QVBRANCO.QVI in the data folder forces the white look in all of them.
 */
#include "shell/look.h"

#include <QFileDialog>
#include <QImageReader>

#include <filesystem>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace fs = std::filesystem;

// Theme 0 to 5 and group 0 to 3 give codes 0 to 23. Theme 4 with group 2 is 4 + 12 = 16, and
// decodeLook gets back 16 % 6 = 4 and 16 / 6 = 2.
int encodeLook(int theme, int group) { return theme + 6 * group; }

// A code out of range, such as one from a damaged table, is read as the plain look, so the theme
// and group stay within their ranges.
LookCode decodeLook(int code) {
    if (code < 0 || code > 23) code = kPlainLook;
    return LookCode{code % 6, code / 6};
}

// Several backgrounds share a group, so the code alone cannot tell them apart; QVFUNTEL.QVI keeps
// the exact choice.
int backgroundGroup(int background) {
    switch (background) {
    case 2: case 5: return 1;
    case 3: case 6: return 2;
    case 8: return 3;
    default: return 0;  // 1, 4, 7 ("Preto"), 9
    }
}

// Gives one background to stand for the group, chosen so that backgroundGroup leads back to the
// same group. "Cinza" (5) is stored as group 1 and comes back from here as 2, "Amarelo".
int groupBackground(int group) {
    // Group 3 holds only "Nuvem": reading it back as "Cinza" would move the
    // user to another group at the next store.
    static const int shown[] = {1, 2, 3, 8};
    return group >= 0 && group <= 3 ? shown[group] : 1;
}

namespace {

// An empty folder stays empty; adding the slash would turn a bare file name into one at the root.
std::string slash(std::string f) {
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return f;
}

std::string tempFile(const std::string& name) { return slash(rt().DIR_TEMP) + name; }
std::string dataFile(const std::string& name) { return slash(rt().DIRE_REDE) + name; }

// A folder that is not set counts as having no markers.
bool inTemp(const std::string& name) { return !rt().DIR_TEMP.empty() && markerExists(rt().DIR_TEMP, name); }
bool inData(const std::string& name) { return !rt().DIRE_REDE.empty() && markerExists(rt().DIRE_REDE, name); }

void removeIn(const std::string& folder, const std::string& name) {
    if (folder.empty()) return;
    const HostPath p = findInFolder(folder, name);
    if (!p.empty()) removeFile(p.str());
}

void writeText(const std::string& path, const std::string& text) {
    try {
        replaceHostFile(hostPath(path), text);
    } catch (const FileError&) {
        // A marker that could not be written leaves the look as it was.
    }
}

bool copied(const fs::path& from, const fs::path& to) {
    try {
        copyFileAtomic(from, to);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// Opens the look table, first creating whatever is missing, and leaves it on its record. Null on
// failure: SEG900COR then answers the plain look and storeLookChoices skips the code but stores
// the rest.
std::unique_ptr<dbf::Table> openLookTable() {
    const std::string path = tempFile("QVBTNCOR.DBF");
    try {
        if (!fileExists(path)) dbf::Table::create(path, {{"COR", 'N', 2, 0}, {"NOV", 'C', 1, 0}});
        auto t = dbf::Table::open(hostPath(path).string(), dbf::OpenMode::Shared);
        // A table without NOV is replaced by a new one and its COR is not carried over. The record
        // added below has a blank NOV, which makes SEG900COR start from the plain look.
        if (!t->hasField("NOV")) {
            t->close();
            t.reset();
            removeFile(hostPath(path).string());
            dbf::Table::create(path, {{"COR", 'N', 2, 0}, {"NOV", 'C', 1, 0}});
            t = dbf::Table::open(hostPath(path).string(), dbf::OpenMode::Shared);
        }
        if (t->recCount() == 0) {
            if (!t->appendBlank()) return nullptr;
            t->commit();
            // Releases the lock of the appended record, so that writeLookCode can take its own.
            t->unlock();
        }
        t->goTop();
        return t;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Writes COR (and NOV "A") of the one record under its lock.
void writeLookCode(dbf::Table& t, int code) {
    t.goTop();
    // When the lock is refused nothing is written and the caller is not told; the old code stays.
    if (t.eof() || !t.lockRecord()) return;
    try {
        t.setInt("COR", code);
        t.setText("NOV", "A");
        t.commit();
    } catch (const dbf::TableError&) {
    }
    // Stands after the catch so that the lock is released on a failed write too.
    t.unlock();
}

}  // namespace

// Works out the look code in order of rising priority: the stored code, the plain look in two
// cases, then the white look. It is more than a query, since it may write the table and change
// marker files.
int SEG900COR() {
    Runtime& r = rt();
    std::unique_ptr<dbf::Table> t = openLookTable();
    if (!t) return kPlainLook;
    int code = int(t->getInt("COR"));
    if (isBlank(r.MUSU) && inData("QVUSTEMP.QVI") && (inTemp("QVFUNDO.BMP") || inTemp("QVFUNDO.JPG")))
        code = kPlainLook;
    // A blank NOV means that no code was ever stored here; writing the plain code also sets NOV to
    // "A", so this happens once.
    if (isBlank(t->getText("NOV"))) {
        code = kPlainLook;
        writeLookCode(*t, code);
    }
    // The white look removes the markers that contradict it: the other edit-field colours and the
    // black background.
    if (inData("QVBRANCO.QVI")) {
        for (const char* n : {"QVGETAMA.QVI", "QVGETAZU.QVI", "QVGETCIN.QVI"}) removeIn(r.DIR_TEMP, n);
        removeIn(r.DIRE_REDE, "QVPRETO.QVI");
        if (!inTemp("QVGETBRA.QVI")) writeText(tempFile("QVGETBRA.QVI"), "BRANCO");
        // The table keeps the user's theme under the white look, while the caller gets kWhiteLook
        // alone. Comparing first saves a lock and a write at each start when the table is already
        // right.
        const int white = decodeLook(code).theme + kWhiteLook;
        if (int(t->getInt("COR")) != white) writeLookCode(*t, white);
        code = kWhiteLook;
    }
    t->close();
    return code;
}

namespace {

// The two lists run in parallel, in the order of the "Fundo dos GETs" buttons in lookDialog: entry
// i is choice i + 1. Reordering one means reordering all three.
const char* const kFieldFiles[] = {"QVGETAZU.QVI", "QVGETAMA.QVI", "QVGETCIN.QVI", "QVGETBRA.QVI"};
const char* const kFieldWords[] = {"AZUL", "AMARELO", "CINZA", "BRANCO"};

}  // namespace

// Later sources override earlier ones, so the order of the steps matters: the table's code, the
// exact background in QVFUNTEL.QVI, the black marker, then the white one. The choices count from
// 1, as the radio groups do, hence the + 1 on the theme.
LookChoices currentLookChoices() {
    Runtime& r = rt();
    LookChoices c;
    const LookCode lc = decodeLook(SEG900COR());
    c.theme = lc.theme + 1;
    c.background = groupBackground(lc.group);
    if (const auto text = readFile(hostPath(tempFile("QVFUNTEL.QVI")).string()); text && !text->empty()) {
        // Only the first character is looked at; anything but 1 to 9 leaves the background taken
        // from the group.
        const char d = (*text)[0];
        if (d >= '1' && d <= '9') c.background = d - '0';
    }
    c.typing = r.CORVGET == "B" ? 2 : r.CORVGET == "R" ? 3 : 1;
    // "Cinza" when there is no marker. If several are present, the first in the list wins.
    c.fields = 3;
    for (int i = 0; i < 4; ++i)
        if (inTemp(kFieldFiles[i])) {
            c.fields = i + 1;
            break;
        }
    if (inData("QVPRETO.QVI")) c.background = kBackgroundPreto;
    if (inData("QVBRANCO.QVI")) {
        c.background = 3;
        c.fields = 4;
        c.theme = 1;
    }
    return c;
}

// `before` is the background shown when the dialog opened; it tells whether the picture has to be
// copied again. Under the white look the background files are left alone and the edit fields are
// forced to "Branco".
void storeLookChoices(const LookChoices& c, int before) {
    Runtime& r = rt();
    int code = kPlainLook;
    int fields = c.fields;
    if (inData("QVBRANCO.QVI")) {
        code = 1;
        fields = 4;
    } else {
        writeText(tempFile("QVFUNTEL.QVI"), std::to_string(c.background));
        // These two have no picture, so an earlier one must go or it would still be there for the
        // next start.
        if (c.background == 6 || c.background == kBackgroundPreto) {
            removeIn(r.DIR_TEMP, "QVFUNDO.JPG");
            // Copies when the choice changed or the picture is gone; an unchanged choice leaves
            // the present file alone. Background 5 is looked up as qvfundo5.JPG.
            removeIn(r.DIR_TEMP, "QVFUNDO.BMP");
        } else if (c.background != before || !inTemp("QVFUNDO.JPG")) {
            // The pictures come with the installation; one that is missing
            // leaves the plain background.
            const HostPath picture = findInFolder(r.DIRE_REDE, "qvfundo" + std::to_string(c.background) + ".JPG");
            if (!picture.empty()) copied(picture.path(), hostPath(tempFile("QVFUNDO.JPG")));
        }
        // This marker lies in the data folder, so it holds for everyone who uses that folder, not
        // just this user.
        if (c.background == kBackgroundPreto) writeText(dataFile("QVPRETO.QVI"), "PRETO");
        else removeIn(r.DIRE_REDE, "QVPRETO.QVI");
        // Theme 4 with background 5 gives encodeLook(3, 1) = 3 + 6 = 9.
        code = encodeLook(c.theme - 1, backgroundGroup(c.background));
    }
    if (std::unique_ptr<dbf::Table> t = openLookTable()) {
        writeLookCode(*t, code);
        t->close();
    }
    // Typing colour.
    removeIn(r.DIR_TEMP, "QVCORGTB");
    removeIn(r.DIR_TEMP, "QVCORGTR");
    if (c.typing == 2) writeText(tempFile("QVCORGTB"), "");
    if (c.typing == 3) writeText(tempFile("QVCORGTR"), "");
    r.CORVGET = c.typing == 2 ? "B" : c.typing == 3 ? "R" : " ";
    // Edit-field colour.
    for (int i = 0; i < 4; ++i) {
        if (i == fields - 1) writeText(tempFile(kFieldFiles[i]), kFieldWords[i]);
        else removeIn(r.DIR_TEMP, kFieldFiles[i]);
    }
}

// Shows the current choices and stores them again on the way out, whichever button ended the
// dialog; there is no way to cancel.
void lookDialog(const std::string& mode) {
    (void)mode;  // called from the administration window, that window closes (SEG9001 returns "D")
    Runtime& r = rt();
    LookChoices c = currentLookChoices();
    const int before = c.background;
    const bool white = inData("QVBRANCO.QVI");
    DEF_FONTE();
    HouseDialog dlg("Cores das Telas", 0, 0, 19, 64, r.OTELAO);
    dlg.setObjectName("SEG900C");
    dlg.setCentred(true);
    new TVBox(0.3, 1, 28, 8.2, "Botões"_cp, &dlg);
    RadioGroup* themes = houseRadioGroup(&dlg, 1.2, 2, {"Padrão &Windows"_cp, "&Multiplas Cores", "&Verdes",
                                                        "V&ermelhos", "&Azuis", "A&marelos"},
                                         100, 8, c.theme);
    themes->setObjectName("BOTOES");
    new TVBox(0.3, 31, 30, 11.6, "Fundo das Telas", &dlg);
    RadioGroup* backs = houseRadioGroup(&dlg, 1.2, 32, {"Azul", "Amarelo", "Verde", "Vermelho", "Cinza", "Windows",
                                                        "Preto", "Nuvem", "Papel Amassado"},
                                        100, 8, c.background);
    backs->setObjectName("FUNDO");
    new TVBox(8.8, 1, 28, 6.4, "Fundo dos GETs", &dlg);
    RadioGroup* fields = houseRadioGroup(&dlg, 9.7, 2, {"Azul", "Amarelo", "Cinza", "Branco"}, 100, 8, c.fields);
    fields->setObjectName("GETS");
    new TVBox(12.2, 31, 30, 5, "Digitação"_cp, &dlg);
    RadioGroup* typing = houseRadioGroup(&dlg, 13.1, 32, {"Preta", "Azul", "Vermelha"}, 100, 8, c.typing);
    typing->setObjectName("DIGITACAO");
    // The white look dictates these three, so only the typing colour can still be changed.
    if (white) {
        themes->setEnabled(false);
        backs->setEnabled(false);
        fields->setEnabled(false);
    }
    bool wallpaper = false;
    houseButton(&dlg, 16.2, 4, "&OK", [&] { dlg.done(1); }, 40, 12);
    // Just sets a flag and closes: the file dialog opens after this one has ended and the choices
    // are stored.
    houseButton(&dlg, 16.2, 16, "&Fundo da Tela Inicial", [&] {
        wallpaper = true;
        dlg.done(1);
    }, 110, 12);
    r.ui->runDialog(dlg);
    DEF_FONTE("F");
    // However the dialog was closed, the choices are kept.
    c.theme = std::max(1, themes->value());
    // The choices count from 1 and the store subtracts 1 from the theme, so a group with nothing
    // selected is raised to the first choice.
    c.background = std::max(1, backs->value());
    c.fields = std::max(1, fields->value());
    c.typing = std::max(1, typing->value());
    storeLookChoices(c, before);
    if (wallpaper) SEL_FUNDO();
    if (white) r.BTNCOR = kWhiteLook;
    QV_ENTER(2, "Em algumas situações será preciso\rsair do sistema e entrar novamente\rpara efetivar as alterações"_cp);
}

// Checks that the picture can be read before touching a file, so a bad choice leaves the present
// wallpaper in place.
bool setMainWallpaper(const std::string& hostFile) {
    QImageReader reader(QString::fromStdString(hostFile));
    if (!reader.canRead()) {
        QV_ENTER(2, "O arquivo escolhido não é uma imagem que o sistema leia."_cp);
        return false;
    }
    const std::string jpg = dataFile("QVTELAO.JPG");
    // Must come before the copy below, which overwrites QVTELAO.JPG: it keeps the picture now in
    // use as QVTELAO.JP1, unless a QVTELAO.BM1 is already there. A failure here does not stop the
    // change.
    if (fileExists(jpg) && !fileExists(dataFile("QVTELAO.BM1"))) copied(hostPath(jpg), hostPath(dataFile("QVTELAO.JP1")));
    if (!copied(fs::path(hostFile), hostPath(jpg))) {
        QV_ENTER(2, "Não foi possível copiar o arquivo para a pasta de dados."_cp);
        return false;
    }
    // Written last, so the marker appears only once the new picture is in place.
    writeText(dataFile("QVSEMMES.QVI"), "Este arquivo tira BMP da tela principal");
    return true;
}

void SEL_FUNDO() {
    Runtime& r = rt();
    QFileDialog fd(r.OTELAO, toQ("Selecione um arquivo p/Fundo da Tela Principal"),
                   QString::fromStdString(hostPath(r.DIRE_REDE).string()), "BitMaps (*.JPG *.jpg)");
    fd.setObjectName("SEL_FUNDO");
    fd.setFileMode(QFileDialog::ExistingFile);
    fd.setOption(QFileDialog::DontUseNativeDialog);
    if (r.ui->runDialog(fd) != QDialog::Accepted || fd.selectedFiles().isEmpty()) return;
    if (!setMainWallpaper(fd.selectedFiles().first().toStdString())) return;
    QV_ENTER(2, "Sair e entrar novamente no\rsistema para ativar o fundo de tela.\r(Tamanho ideal do BMP 760x560)");
}

// Falls back to the temp folder when QVEMAIL.QVI is missing, unreadable or empty.
std::string pdfFolderText() {
    std::string folder = rt().DIR_TEMP;
    const HostPath qvi = findInFolder(rt().DIRE_REDE, "QVEMAIL.QVI");
    if (qvi.empty()) return folder;
    const auto text = readFile(qvi.str());
    if (!text) return folder;
    std::string t;
    for (char c : *text)
        if (c != '\r' && c != '\n' && c != ' ') t += c;
    if (t.empty()) return folder;
    // A path that starts with a slash or has a drive letter is taken as it is; another gets a
    // leading backslash, so "PDF\" becomes "\PDF\".
    const bool rooted = t[0] == '\\' || t[0] == '/' || (t.size() > 1 && t[1] == ':');
    return rooted ? t : "\\" + t;
}

// The folder is recorded only after it exists or has been made, so a failure keeps the earlier
// setting.
bool storePdfFolder(const std::string& typed) {
    std::string f = alltrim(typed);
    if (f.empty()) return false;
    // Ends the path in the separator it already uses: "/home/pdf" gets "/", "C:\PDF" gets a
    // backslash, and so does a name with no slash at all.
    if (f.back() != '\\' && f.back() != '/') f += f.find('/') != std::string::npos ? "/" : "\\";
    bool made = false;
    try {
        made = folderExists(f) || makeFolder(f);
    } catch (const std::exception&) {
        made = false;
    }
    if (!made) {
        QV_ENTER(2, "Não foi possível criar a pasta "_cp + f);
        return false;
    }
    try {
        atomicReplace(dataFile("QVEMAIL.QVI"), f);
    } catch (const std::exception&) {
        QV_ENTER(2, "Não foi possível gravar a pasta escolhida."_cp);
        return false;
    }
    return true;
}

// Empty when the user cancels or when the chosen path has characters that Windows-1252 cannot
// hold, so callers treat both as no choice.
std::string DIR_PDF1(const std::string& start) {
    QFileDialog fd(rt().OTELAO, toQ("Selecione uma Pasta"));
    fd.setObjectName("DIR_PDF1");
    // A start folder that cannot be resolved is no reason to stop: the dialog then opens in its
    // default place.
    try {
        fd.setDirectory(QString::fromStdString(hostPath(start).string()));
    } catch (const std::exception&) {
    }
    fd.setFileMode(QFileDialog::Directory);
    fd.setOption(QFileDialog::ShowDirsOnly);
    fd.setOption(QFileDialog::DontUseNativeDialog);
    if (rt().ui->runDialog(fd) != QDialog::Accepted || fd.selectedFiles().isEmpty()) return {};
    std::string chosen;
    if (!tryUtf8ToCp1252(fd.selectedFiles().first().toStdString(), chosen)) return {};
    return chosen;
}

void DIR_PDF() {
    // Padded to 120 characters to leave room for typing a longer path.
    std::string folder = padr(pdfFolderText(), 120);
    DEF_FONTE();
    HouseDialog dlg("Pasta p/Salvar PDFs", 0, 0, 6, 60, rt().OTELAO);
    dlg.setObjectName("DIR_PDF");
    dlg.setCentred(true);
    TVGetOptions o;
    o.name = "PASTA";
    o.value = GetBinding::of(folder);
    o.row = 0.8;
    o.col = 1;
    o.width = 230;
    TVGet* get = new TVGet(&dlg, o);
    houseButton(&dlg, 2.6, 3, "&Ok", [&] {
        // A blank field closes the dialog and stores nothing; a folder that could not be stored
        // keeps it open for another try.
        if (!isBlank(get->textValue()) && !storePdfFolder(get->textValue())) return;
        dlg.done(1);
    }, 40, 12);
    houseButton(&dlg, 2.6, 14, "&Pasta", [&] {
        const std::string chosen = DIR_PDF1(get->textValue());
        // Only fills the field; nothing is stored until "Ok".
        if (!chosen.empty()) get->cText(padr(chosen, 120));
    }, 40, 12);
    houseButton(&dlg, 2.6, 25, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    get->setFocus();
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
}

// Makes the routines callable by name. Results go into the runtime, as the registered functions
// return nothing: the look code into BTNCOR, and for DIR_PDF1 a RET_VAL of 1 when a folder was
// chosen, else 0.
void registerLookRoutines() {
    RoutineRegistry& reg = rt().routines;
    reg.add("SEG900COR", [](const std::vector<std::string>&) { rt().BTNCOR = SEG900COR(); });
    reg.add("SEL_FUNDO", [](const std::vector<std::string>&) { SEL_FUNDO(); });
    reg.add("DIR_PDF", [](const std::vector<std::string>&) { DIR_PDF(); });
    reg.add("DIR_PDF1", [](const std::vector<std::string>& a) {
        rt().RET_VAL = DIR_PDF1(a.empty() ? rt().DIR_TEMP : a[0]).empty() ? 0 : 1;
    });
}

}  // namespace rv
