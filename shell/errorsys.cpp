/*
 * Turns a run-time error into a report, a message to the user, a log row and the decision whether
 * the program goes on. ERRORSYS installs two hooks, one given an ErrorInfo and one given an
 * exception; both lead to ERRORDIALOG, though the second settles quiet failures itself.
 * ERRORDIALOG builds the report, writes it to ERROR.LOG before showing anything, then classifies
 * the error, informs or asks the user, uploads the file and adds the log row. It ends by returning
 * an outcome or by ending the process. A flag shared through inHandler() marks it as running, so a
 * second error inside it stops the program rather than recursing.
 */
#include "shell/errorsys.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "framework/areas.h"
#include "framework/boundary.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/sys/clock.h"
#include "platform/sys/machine.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/boundary.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "shell/seglog.h"

namespace rv {

namespace fs = std::filesystem;

namespace {

// Set during static initialization, so elapsedText() counts from about the start of the process.
// The steady clock keeps that count right when the wall clock is changed.
const auto programStart = std::chrono::steady_clock::now();

constexpr const char* kCrLf = "\r\n";

// The handler is running (an error inside it ends the program at once).
bool& inHandler() {
    // ERRORDIALOG must clear this on every path that returns to the program; left set, the next
    // error would be taken for one inside the handler and end the process.
    static bool on = false;
    return on;
}

// Failures while closing the tables are swallowed, since nothing can be done about them any more
// and the exit must still happen.
[[noreturn]] void endProgram(int code) {
    try {
        areas::closeAll();
    } catch (...) {
    }
    // _Exit runs no destructors or atexit handlers and need not flush stdio, so pending output is
    // written out here.
    std::fflush(nullptr);
    std::_Exit(code);
}

// Changes A-Z alone and ignores the locale; accented 1252 bytes pass through as they are.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A host text (UTF-8) as program text; characters 1252 lacks become "?".
std::string hostText(const std::string& s) {
    std::string out;
    if (tryUtf8ToCp1252(s, out)) return out;
    out.clear();
    for (char c : s) out += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
    return out;
}

// Pads to at least two digits and does not cut longer numbers: 7 gives "07", 123 gives "123".
std::string two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

std::string clockText(const DateTime& t) { return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second); }

std::string elapsedText() {
    long s = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - programStart).count());
    // 3725 seconds give 1, 62 % 60 = 2 and 5, so "01:02:05". Hours do not wrap at a day: 90000
    // seconds give "25:00:00".
    return two(static_cast<int>(s / 3600)) + ":" + two(static_cast<int>(s / 60 % 60)) + ":" +
           two(static_cast<int>(s % 60));
}

// The program's own visible top-level windows with a title.
std::vector<std::string> ownWindows() {
    std::vector<std::string> out;
    // Widgets exist only under a QApplication; with no application object, or a console one, the
    // list is empty and the report counts 0 windows.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->windowTitle().isEmpty()) out.push_back(fromQ(w->windowTitle()));
    return out;
}

// Multiplies before dividing, so 1 of 3 gives 33 and not 0; the fraction is cut. A whole of zero
// or less gives 0, which covers a total that could not be found out.
int percent(long long part, long long whole) {
    return whole > 0 ? static_cast<int>(part * 100 / whole) : 0;
}

// Plain joining: DIRE_REDE has to end with its own separator.
std::string dataFile(const std::string& name) { return rt().DIRE_REDE + name; }

// ERROR.LOG of the data folder (the name in any case); failures are ignored.
void writeErrorLog(const std::string& text) {
    // An exception leaving here would escape ERRORDIALOG with its running flag still set, so the
    // write is best effort.
    try {
        atomicReplace(dataFile("ERROR.LOG"), text);
    } catch (const FileError&) {
    } catch (const std::exception&) {
    }
}

// Reads QVI from the first record of QVSALVA.DBF. A missing file, an empty table, a missing field
// or a table error all give "", which productFolder() turns into no subfolder.
std::string installationCode() {
    try {
        auto p = findExisting(dataFile("QVSALVA.DBF"));
        if (!p) return {};
        auto t = dbf::Table::open(p->string(), dbf::OpenMode::ReadOnly);
        t->goTop();
        if (t->eof() || !t->hasField("QVI")) return {};
        return t->getText("QVI");
    } catch (const dbf::TableError&) {
        return {};
    }
}

// --- the analysis dialog ---------------------------------------------------

void showErrorLog() {
    HouseDialog dlg("Error.log", 0, 0, 30, 90, rt().OTELAO);
    dlg.setObjectName("ERRORLOG");
    dlg.setCentred(true);
    auto* view = new QPlainTextEdit(&dlg);
    view->setObjectName("TEXTO");
    view->setReadOnly(true);
    std::string text = readFile(dataFile("ERROR.LOG")).value_or("");
    // The report's lines end in CR LF; the CRs are dropped so that the view gets plain LF line
    // ends.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    view->setPlainText(toQ(text));
    view->setGeometry(8, 8, 700, 400);
    houseButton(&dlg, 27, 40, "&Sair", [&] { FECHAW(&dlg, "S"); }, 60, 14);
    rt().ui->runDialog(dlg);
}

// True when the user chose "&Padrão".
bool analysisDialog(const std::string& errorText, const std::vector<CallLine>& frames, const ErrorInfo& e) {
    Runtime& r = rt();
    HouseDialog dlg("ZI Rirurarozev - Análise do Problema"_cp, 0, 0, 22, 90, r.OTELAO);
    dlg.setObjectName("ANALISE");
    dlg.setCentred(true);
    QFont font(toQ(r.QV_FFM));
    font.setPixelSize(10);
    SayOptions o;
    o.font = &font;
    houseSay(&dlg, 1, 2, "  Descrição do erro: "_cp + errorText, o)->setObjectName("DESCRICAO");
    houseSay(&dlg, 3, 2, "&Processamentos", o);
    auto* list = new QListWidget(&dlg);
    list->setObjectName("PROCESSAMENTOS");
    for (const CallLine& c : frames) list->addItem(toQ(calledFromText(c)));
    list->setGeometry(16, 72, 680, 200);
    // Set by the "&Padrão" button alone, so closing the dialog in any other way counts as not
    // choosing to go on.
    bool chosenDefault = false;
    auto* quit = houseButton(&dlg, 19, 2, "&Sair", [&] { FECHAW(&dlg, "S"); }, 60, 14);
    HouseButton* def = nullptr;
    if (e.canDefault)
        def = houseButton(&dlg, 19, 20, "&Padrão"_cp, [&] {
            chosenDefault = true;
            FECHAW(&dlg, "P");
        }, 60, 14);
    houseButton(&dlg, 19, 38, "Veja Error.log", [] { showErrorLog(); }, 80, 14);
    // Enter picks "&Padrão" only when the error can be defaulted but not retried; with both
    // possible, or neither, it picks "&Sair".
    if (e.canRetry == e.canDefault || !def) quit->setDefault(true);
    else def->setDefault(true);
    r.ui->runDialog(dlg);
    return chosenDefault;
}

// Open failures with system code 32 or 5 and failed append locks, provided the caller can go on
// without the action. canDefault must therefore be set before this is asked.
bool quietFailure(const ErrorInfo& e) {
    return e.canDefault &&
           ((e.genCode == eg::kOpen && (e.osCode == 32 || e.osCode == 5)) || e.genCode == eg::kAppendLock);
}

// The upload of ERROR.LOG; a text for the log row saying how it went.
std::string upload(const std::string& remoteName) {
    Runtime& r = rt();
    if (!r.routines.has("QVFTPUP")) return "Envio por FTP: não disponível"_cp;
    const std::string dir = "recebe/" + productFolder(installationCode());
    // The routine reports success through this shared field, so a 1 left by an earlier call would
    // read as a finished upload.
    r.RET_VAL = 0;
    r.routines.run("QVFTPUP", {"", "", "", dir, dataFile("ERROR.LOG"), remoteName, " ", "T", "F"});
    return r.RET_VAL == 1 ? "Envio por FTP: " + dir + remoteName : "Envio por FTP: não feito"_cp;
}

}  // namespace

// --- classification ----------------------------------------------------------

std::optional<ErrorClass> classifyError(const std::string& text) {
    const std::string tail = "Esta ocorrência esta sendo encaminhada\rp/ ZIRirurarozev (via FTP).\r"_cp;
    const std::string closing = "Por segurança, o sistema será fechado.\r"_cp;
    struct Group {
        std::vector<std::string> pieces;
        ErrorClass c;
    };
    // Order and letter case both matter, as the first group with a matching piece wins. "workarea
    // not indexed" reaches the last group because its small "w" does not match "Workarea not in"
    // in the first.
    const Group groups[] = {
        {{"Workarea not in", "Alias does not exist:", "FiveWin/3", "Variable does not exist"},
         {"Falha na conexão com o servidor"_cp,
          "Por algum motivo, houve alguma falha\rna conexão com o servidor.\r"_cp + closing +
              "Favor entrar novamente no sistema.\r" + tail}},
        {{"Create error", "Open error"},
         {"Não foi possível criar temporário"_cp,
          "Não foi possível criar o arquivo temporário\rnecessário para a função solicitada.\r"_cp + closing +
              "Favor entrar novamente no sistema.\r" + tail}},
        {{"Argument error: "},
         {"Windows não identificou comando"_cp,
          "Por algum motivo, o Windows não conseguiu\ridentificar o comando desejado.\r"_cp + tail}},
        {{"Data width error"},
         {"Informação inválida"_cp,
          "Por algum motivo, a informação em uso não\resta compativel com o permitido.\r"_cp + tail}},
        {{"workarea not indexed", "corruption detected"},
         {"Arquivos ou Indices Corrompidos",
          "Alguma Tabela do Sistema esta corrompida.\r"_cp + closing +
              "Favor entrar novamente no sistema,\rclassificar as Tabelas e ver se resolveu.\r"
              "Se persistir, entre em contato com a ZIRirurarozev.\r" +
              tail}},
    };
    for (const Group& g : groups)
        for (const std::string& p : g.pieces)
            if (text.find(p) != std::string::npos) return g.c;
    return std::nullopt;
}

// Case-sensitive: "argument error" matches here, while "Argument error: " does not and belongs to
// classifyError(). A match lets the program go on, but only after the report, the dialog and the
// log row.
bool isIgnoredError(const std::string& text) {
    for (const char* p : {"argument error", "TCLIPGET:OVERSTRIKE(", "TCLIPGET:DELETE(", "TCLIPGET:INSERT(",
                          "TCLIPGET:BACKSPACE(", "GET:GETDELSEL", "BUILDPDF"})
        if (text.find(p) != std::string::npos) return true;
    return false;
}

// --- names -------------------------------------------------------------------

std::string productFolder(const std::string& code) {
    const std::string c = left(code, 3);
    std::string folder;
    // Short codes must leave here: find() of an empty text succeeds at position 0 in each list, so
    // a blank code would end up as "KEV/".
    if (c.size() < 3) return folder;
    // Each list is a run of three-letter codes without separators: "EQI" is found in the first and
    // gives "UXE/". An unknown code gives "".
    if (std::string("UXEEQIZIB").find(c) != std::string::npos) folder = "UXE/";
    if (std::string("VAQNUFDAJYAVZIWQUB").find(c) != std::string::npos) folder = "VAQ/";
    if (std::string("KEVROQTUWGEZQVBHUVYULWEKPUZXOTJIV").find(c) != std::string::npos) folder = "KEV/";
    return folder;
}

// The company is added only when user and company are both filled in. "A&&B Ltda." on 5 March 2024
// at 14:07:09 gives "E240305140709A&B_Ltda_.LOG".
std::string errorUploadName(const DateTime& now, const std::string& user, const std::string& company) {
    std::string part;
    if (!alltrim(user).empty() && !alltrim(company).empty()) {
        std::string c = alltrim(company);
        for (std::size_t i = 0; i < c.size(); ++i) {
            char ch = c[i];
            if (ch == '&' && i + 1 < c.size() && c[i + 1] == '&') continue;  // "&&" -> "&"
            if (ch == '.' || ch == ' ') ch = '_';
            const bool allowed = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                                 ch == '_' || ch == '&' || ch == '-';
            // Anything else, path separators and accented letters included, is left out of the
            // file name.
            if (allowed) part += ch;
        }
        // Cut after the filtering, so the 20 places go to characters that are really used.
        part = left(part, 20);
    }
    return "E" + two(now.date.year % 100) + two(now.date.month) + two(now.date.day) + two(now.hour) +
           two(now.minute) + two(now.second) + part + ".LOG";
}

// --- secrets -----------------------------------------------------------------

std::string withoutSecrets(std::string text) {
    std::vector<std::string> secrets = knownSecrets();
    for (const auto& [key, value] : rt().settings.all()) {
        const std::string k = lowerAscii(key);
        // Values under four characters are not masked, as they would blank out ordinary pieces of
        // the report.
        if ((k.find("password") != std::string::npos || k.find("senha") != std::string::npos ||
             k.find("key") != std::string::npos || k.find("token") != std::string::npos) &&
            value.size() >= 4)
            secrets.push_back(value);
    }
    // Longer first, so a secret that holds another is masked whole.
    std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& s : secrets) {
        // The search goes on after the eight asterisks just written, so a secret made of asterisks
        // cannot match its own mask for ever.
        for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 8))
            text.replace(at, s.size(), "********");
    }
    return text;
}

// --- the report --------------------------------------------------------------

std::string errorReport(const ErrorInfo& e, const std::vector<CallLine>& frames) {
    // Lines are collected first and joined at the end, so one masking pass covers them all, window
    // titles and arguments too. A line added after that pass would go out unmasked.
    Runtime& r = rt();
    std::vector<std::string> l;
    l.push_back("Aplicacao  ");
    l.push_back("=========  ");
    const std::string exe = sys::programFile();
    const FileStat exeStat = exe.empty() ? FileStat{} : statFile(exe);
    l.push_back("  Caminho: " + hostText(exe) + " (" + std::to_string(sizeof(void*) * 8) + " bits)");
    l.push_back("  Tamanho: " + alltrim(transform(static_cast<double>(exeStat.size), "999,999,999")) + " bytes");
    l.push_back("  Tempo do inicio: " + elapsedText());
    const DateTime now = r.clock.now();
    l.push_back("  Erro ocorrido em : " + formatDate(now.date) + ", " + clockText(now));
    if (exeStat.exists) {
        const sys::LocalTime tm = sys::localTimeOf(exeStat.modified);
        if (tm.year > 0) {
            DateTime f{{tm.year, tm.month, tm.day}, tm.hour, tm.minute, tm.second};
            // The version shown is the program file's modification time, cut to hours and minutes:
            // "14:07:09" becomes "14:07".
            l.push_back("  Versão em uso: "_cp + formatDate(f.date) + " " + left(clockText(f), 5));
        }
    }
    l.push_back("  Usuario/Cliente: " + alltrim(r.MUSU) + "/" + alltrim(r.MTELA));
    l.push_back("  Descricao do erro: " + ERRORMESSAGE(e));
    if (!e.fileName.empty() && !e.operation.empty()) l.push_back("  Detalhe: " + e.operation);
    if (!e.args.empty()) {
        l.push_back("   Argumentos:");
        for (std::size_t i = 0; i < e.args.size(); ++i)
            l.push_back("     [" + padl(std::to_string(i + 1), 4) + "] = " + std::string(1, e.args[i].type) + "   " +
                        e.args[i].value);
    }
    l.push_back("");
    l.push_back("Stack Calls");
    l.push_back("===========");
    for (std::size_t i = 0; i < frames.size() && i < 72; ++i) l.push_back(calledFromText(frames[i]));
    l.push_back("");
    l.push_back("Sistema");
    l.push_back("=======");
    const sys::MachineFacts m = sys::machineFacts();
    l.push_back("   Tipo CPU: " + hostText(m.cpuModel) + " " + (m.cpuMhz.empty() ? "0" : m.cpuMhz) + " Mhz");
    const long long availKb = m.memoryAvailableKb, totalKb = m.memoryTotalKb;
    l.push_back("    Memoria: " + std::to_string(availKb + 768) + " KB livres, " +
                std::to_string(availKb / 1024 + 1) + " megas");
    l.push_back("");
    const long long fdLimit = m.openFileLimit;
    const long long rssKb = m.residentKb;
    // These three labels carry available memory, open files against their limit, and resident
    // memory against the total. With 51 files open of 1024, the second shows 4 %.
    l.push_back("   Recurso disponivel: " + std::to_string(percent(availKb, totalKb)) + " %");
    l.push_back("       GDI  utilizado: " + std::to_string(percent(m.openFiles, fdLimit)) + " %");
    l.push_back("       User utilizado: " + std::to_string(percent(rssKb, totalKb)) + " %");
    l.push_back("");
    l.push_back(std::string("   Compilador: ") +
#if defined(__clang__)
                "clang " __clang_version__
#elif defined(__GNUC__)
                "GCC " __VERSION__
#else
                "C++"
#endif
                + " / Qt " + qVersion());
    if (!m.system.empty()) l.push_back("   Sistema: " + hostText(m.system));
    l.push_back("");
    const std::vector<std::string> windows = ownWindows();
    l.push_back("   Total da aplicacao de Windows em uso: " + std::to_string(windows.size()));
    for (std::size_t i = 0; i < windows.size(); ++i)
        l.push_back("    " + padl(std::to_string(i + 1), 3) + " " + windows[i]);
    l.push_back("");
    l.push_back("Variaveis em uso");
    l.push_back("================");
    std::string out;
    for (const std::string& s : l) out += s + kCrLf;
    return withoutSecrets(out);
}

// --- pruning -----------------------------------------------------------------

bool pruneLog(const Ymd& today) {
    auto path = findExisting(rt().DIRE_REDE + "SEGLOG.DBF");
    if (!path) return false;
    try {
        // Exclusive because pack() rewrites the table; when it cannot be had, as while another
        // workstation has the log open, pruning is given up and false returned.
        auto t = dbf::Table::open(path->string(), dbf::OpenMode::Exclusive);
        const std::uint32_t n = t->recCount();
        if (n <= 300) return false;
        // On 20 May 2024 ordinary rows are kept from 10 May 2024 and rows whose text starts with
        // "BACKUP" from 27 May 2023, both days included. A row without a readable date is dropped.
        const Ymd recent = addDays(today, -10), backups = addDays(today, -359);
        for (std::uint32_t i = 1; i <= n; ++i) {
            t->goTo(i);
            if (t->deleted()) continue;
            auto d = parseDate(t->getText("DAT"));
            bool keep = d && (*d >= recent || (*d >= backups && t->getMemo("DES").rfind("BACKUP", 0) == 0));
            if (!keep) t->deleteRecord();
        }
        // Records were only marked so far, which kept the numbers of the loop steady; packing
        // removes them.
        t->pack();
        t->close();
        return true;
    } catch (const dbf::TableError&) {
        return false;
    }
}

// --- the handler ---------------------------------------------------------------

ErrorOutcome ERRORDIALOG(const ErrorInfo& e) { return ERRORDIALOG(e, activeFrames()); }

// The frames come from the caller because a caught exception has already unwound the stack it was
// thrown from.
ErrorOutcome ERRORDIALOG(const ErrorInfo& e, const std::vector<CallLine>& frames) {
    Runtime& r = rt();
    // 1, 2: conditions that pass without a report.
    if (e.genCode == eg::kZeroDivision) return ErrorOutcome::Zero;
    if (quietFailure(e)) {
        networkErrorFlag() = true;
        return ErrorOutcome::Default;
    }
    // 3: an error inside the handler itself.
    if (inHandler()) {
        std::fputs("rovavozi: erro dentro do tratamento de erros\n", stderr);
        endProgram(1);
    }
    // From here on, errors raised by the dialogs, the upload or the log row also count as errors
    // inside the handler.
    inHandler() = true;
    const std::string text = ERRORMESSAGE(e);
    std::string report;
    // 4, 5: the report, written at once.
    try {
        report = errorReport(e, frames);
    } catch (const std::exception& x) {
        // The exception's text may quote a setting, so it is masked before it reaches the screen
        // or stderr.
        const std::string why = withoutSecrets(x.what());
        std::fprintf(stderr, "rovavozi: %s\n", cp1252ToUtf8(why).c_str());
        if (r.ui) QV_ENTER(2, why + " from Errorsys, line:" + padl(std::to_string(__LINE__), 5));
        endProgram(1);
    }
    // Written before any window opens, so the report is on disk even if a later step ends the
    // program.
    writeErrorLog(report);
    std::fprintf(stderr, "rovavozi: %s\n", cp1252ToUtf8(withoutSecrets(text)).c_str());

    // 6: the classification and its message.
    const bool noLog = fileExists("C:\\QVSEMLOG");
    std::optional<ErrorClass> cls;
    if (!noLog) cls = classifyError(text);
    const std::string code = "(" + std::to_string(e.genCode) + ")";
    // With genCode 15 a corrupt table gives "Arquivos ou Indices Corrompidos(15)" and an
    // unclassified error just "(15)".
    const std::string classification = cls ? cls->name + code : code;
    if (cls && r.ui) QV_ENTER(2, cls->message + "\r" + alltrim(areas::alias(areas::current())));

    // 7: the analysis dialog.
    bool chosenDefault = false;
    if (!cls && r.ui) chosenDefault = analysisDialog(withoutSecrets(text), frames, e);

    // 8: ERROR.LOG with the classification.
    const std::string logged = "    (" + classification + ")" + kCrLf + report;
    // Must come before the upload, which sends the file from disk. How the upload went is added to
    // the log row alone.
    writeErrorLog(logged);

    // 9: the upload and the log row.
    if (!noLog) {
        const std::string sent = upload(errorUploadName(r.clock.now(), r.MUSU, r.MTELA));
        if (appendLogRow(r.today(), logged + sent + kCrLf)) pruneLog(r.clock.now().date);
    }

    // 10: errors the program goes on after.
    if (isIgnoredError(text)) {
        networkErrorFlag() = true;
        inHandler() = false;
        return ErrorOutcome::Default;
    }
    // 11. The default action goes on with the screens as they are (their
    // tables stay open; the boundary has released the locks).
    inHandler() = false;
    // Only the analysis dialog can set this, so a classified error that is not on the ignored list
    // ends the program, as does any such error without a user interface.
    if (chosenDefault) return ErrorOutcome::Default;
    endProgram(1);
}

void ERRORSYS() {
    setErrorDialog([](const ErrorInfo& e) { return ERRORDIALOG(e); });
    setErrorHandler([](std::exception_ptr error) {
        std::vector<CallLine> frames = takeErrorFrames();
        // Done before any message opens, so other workstations are not kept waiting while the user
        // reads it.
        releaseAllLocks();
        ErrorInfo e = errorInfoOf(error);
        // The action that failed is abandoned; the program can go on.
        e.canDefault = true;
        // Asked here as well because ERRORDIALOG would pass over such a failure without a word,
        // while here the user has to be told why the action did not happen.
        if (quietFailure(e)) {
            // Held by another workstation: said in Portuguese, no report.
            if (rt().ui) QV_ENTER(2, errorMessage(error));
            return;
        }
        // The outcome is not needed: if the call returns, the failed action is simply dropped and
        // the program continues.
        ERRORDIALOG(e, frames);
    });
}

}  // namespace rv
