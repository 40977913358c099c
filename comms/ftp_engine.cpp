/*
 * Sends, fetches, lists and deletes files on FTP servers, one at a time or in batches under a
 * progress dialog. makeUploadQueue writes the files to send into ARQFTP.DBF, and QVFTPUP and
 * FTPSENDFILES read that table when no file is named. The sessions live in one shared Kept object:
 * QVFTPUP can leave its session open for QVADDFILE, QVGETFILE and its own later calls, until mode
 * "F" drops it. FTPSENDFILES uses a separate session and first proves that it can write. An empty
 * site selects the maker's account.
 */
#include "comms/ftp_engine.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "framework/settings.h"
#include "framework/house.h"
#include "framework/maker_files.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/sys/host.h"
#include "platform/sys/process.h"
#include "platform/net/ftp.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "schema/registry.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace fs = std::filesystem;

namespace {


// --- small helpers ----------------------------------------------------------

bool marker(const std::string& name) { return fileExists(rt().DIRE_REDE + name); }

void box(bool show, const std::string& text) {
    if (show) QV_ENTER(2, text);
}

std::string replaced(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

std::string lowerAscii(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The pause between tries of a send (setting ftp.retry.ms, 1000 by default).
void retryPause() {
    // Zero, a negative number or text that is not a number switches the pause off. The sleep
    // blocks the calling thread, so an open progress dialog does not repaint meanwhile.
    long ms = std::atol(rt().settings.get("ftp.retry.ms", "1000").c_str());
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The host of a site text: without "ftp://", a path or a port.
std::string hostOf(std::string site) {
    // The scheme has to go first, because the cuts at "/" and ":" would otherwise stop inside it.
    // After that "srv:2121/in" becomes "srv:2121" and then "srv". The port is dropped here;
    // accountFor takes it from the settings or a marker file.
    site = alltrim(site);
    for (const char* scheme : {"ftp://", "ftps://", "FTP://", "FTPS://"})
        if (site.rfind(scheme, 0) == 0) site = site.substr(std::string(scheme).size());
    if (auto p = site.find('/'); p != std::string::npos) site = site.substr(0, p);
    if (auto p = site.find(':'); p != std::string::npos) site = site.substr(0, p);
    return site;
}

struct Login {
    // `site` may still hold a scheme, port or path; hostOf strips them where a bare host is
    // needed. makerPortKey stays empty for an account given by the caller, and that emptiness is
    // what accountFor tests.
    std::string site, login, password;
    // The maker's account (or its fallback): the port of its own setting
    // (not the data folder's QVPORFTP marker) and never plain FTP.
    std::string makerPortKey;
};

// The last value is the name of a setting, not a port number; accountFor looks the port up under
// it. Only the password comes from the private settings.
Login makerAccount() {
    return {rt().settings.get("ftp.maker.site"), rt().settings.get("ftp.maker.login"),
            privateSetting("ftp.maker.password"), "ftp.maker.port"};
}

Login fallbackAccount() {
    return {rt().settings.get("ftp.fallback.site"), rt().settings.get("ftp.fallback.login"),
            privateSetting("ftp.fallback.password"), "ftp.fallback.port"};
}

// A server of the maker: the site begins with one of its servers' names.
bool isMakerServer(const std::string& site) {
    // The comparison is by prefix and ignores case. A server that is not configured is skipped,
    // since an empty prefix would match any site.
    std::string h = lowerAscii(hostOf(site));
    for (const Login& a : {makerAccount(), fallbackAccount()}) {
        std::string m = lowerAscii(hostOf(a.site));
        if (!m.empty() && h.rfind(m, 0) == 0) return true;
    }
    return false;
}

// The name a dialog shows for a server: the fallback as the main one.
std::string shownServer(const std::string& site) {
    std::string fb = hostOf(fallbackAccount().site);
    if (!fb.empty() && lowerAscii(hostOf(site)) == lowerAscii(fb)) return hostOf(makerAccount().site);
    return hostOf(site);
}

// True means the callers replace the account by the maker's and the folder by "/teste/". The tag
// "QV" switches this off whatever the site or the marker files say.
bool testSwitch(const std::string& site, const std::string& tag) {
    if (alltrim(tag) == "QV") return false;
    return upper(alltrim(site)).rfind("DEVAZE", 0) == 0 || marker("QVNAOFTP") || fileExists("C:\\QVNAOFTP");
}

// Turns a Login into what a session needs. The two branches differ in where the port comes from
// and in whether an unencrypted connection may be used at all.
net::FtpAccount accountFor(const Login& l, bool passive) {
    net::FtpAccount a;
    a.host = hostOf(l.site);
    a.user = alltrim(l.login);
    a.password = l.password;
    if (!l.makerPortKey.empty()) {
        // Text that is not a number gives 0, so "abc" and "70000" both end as port 21.
        const int port = std::atoi(rt().settings.get(l.makerPortKey, "21").c_str());
        a.port = port > 0 && port < 65536 ? port : 21;
        a.allowPlain = false;
    } else {
        a.port = ftpPort();
        // Unencrypted FTP has to be allowed host by host: the setting's name ends in the
        // lower-case host and its value must be exactly "S".
        a.allowPlain = rt().settings.get("ftp.plain." + lowerAscii(a.host)) == "S";
    }
    a.passive = passive;
    a.caFile = rt().settings.get("ftp.cafile");
    // Zero or a negative value leaves the timeout that FtpAccount starts with.
    long timeout = std::atol(rt().settings.get("ftp.timeout", "600").c_str());
    if (timeout > 0) a.timeoutSeconds = timeout;
    return a;
}

// The connection kept between calls (OFTP of the xBase routines) and the
// one FTPSENDFILES keeps (ONET).
struct Kept {
    // Owned here and null when nothing is open. QVFTPUP fills it; QVADDFILE and QVGETFILE only
    // borrow it.
    std::unique_ptr<net::FtpSession> OFTP;
    Login login;
    std::string dir;
    std::unique_ptr<net::FtpSession> ONET;
    // Set while a call from stored text (a top-bar action) runs.
    bool storedCall = false;
};
// One object for the whole program, made at the first call, so a session outlives the routine that
// opened it.
Kept& kept() {
    static Kept k;
    return k;
}

// Remote path of a name under a folder: cDir + the name with "/" made "-",
// unless the name starts with "/" (or is a drive path).
std::string remoteUnder(const std::string& dir, std::string name) {
    // `dir` must already end in "/", because the two are simply joined. With "/in/" the name
    // "a/b&c.txt" becomes "/in/a-b-c.txt", while "/x/y&z" keeps its slashes and becomes "/x/y-z".
    name = replaced(alltrim(name), '&', '-');
    if (!name.empty() && (name[0] == '/' || (name.size() > 1 && name[1] == ':'))) return name;
    return dir + replaced(name, '/', '-');
}

// `local` is already a full program path when the row comes from readQueue; `remote` is as stored
// and still has to pass through remoteUnder.
struct QueueRow {
    std::string local, remote;
};

// Where the queue keeps copies of files that lie outside the data folder:
// a folder of the user's private drive, so the row's text stays short.
constexpr const char* kSpool = "C:\\FILAFTP\\";

// A relative name in the queue is a file of the data folder.
bool isRelativeName(const std::string& name) {
    return !name.empty() && name[0] != '/' && name[0] != '\\' && !(name.size() > 1 && name[1] == ':');
}

// The program path of a row's local file.
std::string queuedPath(const std::string& de) { return isRelativeName(de) ? rt().DIRE_REDE + de : de; }

// The rows of ARQFTP.DBF; nullopt when the table cannot be opened.
std::optional<std::vector<QueueRow>> readQueue() {
    // An absent or unreadable table gives nullopt and an empty table gives an empty vector.
    // QVFTPUP treats both as nothing to send; FTPSENDFILES fails only on the first.
    const std::string path = rt().DIRE_REDE + "ARQFTP.DBF";
    if (!fileExists(path)) return std::nullopt;
    try {
        auto t = dbf::Table::open(path, dbf::OpenMode::Shared);
        std::vector<QueueRow> rows;
        for (t->goTop(); !t->eof(); t->skip()) {
            // A blank name stays blank. Expanding it would give the data folder itself instead of
            // an empty entry that the senders can recognise.
            const std::string de = alltrim(t->getText("DE"));
            rows.push_back({de.empty() ? de : queuedPath(de), alltrim(t->getText("PA"))});
        }
        t->close();
        return rows;
    } catch (const dbf::TableError&) {
        return std::nullopt;
    }
}

// The host path of a local file of a transfer ("" when it cannot be one).
// A name from stored text (a top-bar action, a row of the shared queue
// ARQFTP.DBF), which anyone who writes the shared folder can change, is
// taken only in the data folder and the user's temporary folder: never a
// private file sent out, never a download put in place elsewhere.
std::string hostLocal(const std::string& programPath, bool stored = false) {
    // The spool is accepted only with `stored`, that is for names handled as queue rows. A top-bar
    // action that names a spool file directly gets an empty result, which the callers treat as a
    // file that cannot be transferred.
    if ((stored || kept().storedCall) && !liesUnder(programPath, rt().DIRE_REDE) &&
        !liesUnder(programPath, rt().DIR_TEMP) && !(stored && liesUnder(programPath, kSpool)))
        return {};
    try {
        return hostPath(programPath).string();
    } catch (const FileError&) {
        return {};
    }
}

// --- the progress dialogs ----------------------------------------------------

// "Enviando arquivos para ..." / "Recebendo arquivos de ...": text lines, a
// meter and a button; `work` runs once the dialog is shown, then the dialog
// closes (closeAtEnd) or its button reads "&Ok".
class TransferDialog {
public:
    // Lays the parts out from the number of text lines: with 3 lines the meter starts at row 4.8
    // and the button at row 6.6. `buttonEnabled` decides whether the user can cancel while the
    // work runs.
    TransferDialog(const char* name, const std::string& title, int lines, const std::string& button,
                   bool buttonEnabled)
        : dlg_(title, 0, 0, 4 + 1.4 * lines + 2, 64, rt().OTELAO) {
        dlg_.setObjectName(name);
        dlg_.setCentred(true);
        for (int i = 0; i < lines; ++i) labels_.push_back(houseSay(&dlg_, 0.6 + 1.4 * i, 1, padr("", 60)));
        bar_ = new QProgressBar(&dlg_);
        bar_->setObjectName("METER");
        bar_->setRange(0, 100);
        bar_->setStyleSheet("QProgressBar { background: white; } QProgressBar::chunk { background: navy; }");
        double row = 0.6 + 1.4 * lines;
        auto g = layout::toPixels({row * 13, 1 * 8, (row + 1.2) * 13, 62 * 8});
        bar_->setGeometry(g.x, g.y, g.w, g.h);
        // The button has two roles, told apart by done_. Before the work has ended it cancels: the
        // dialog closes at once, but the work goes on until it looks at cancelled() itself.
        button_ = houseButton(&dlg_, row + 1.8, 24, button, [this] {
            if (done_) {
                dlg_.done(1);
                return;
            }
            cancelled_ = true;
            dlg_.done(0);
            HANGUP(0);
        }, 40, 12);
        button_->setEnabled(buttonEnabled);
    }
    // The work runs in the same thread as the dialog, so pending events are processed here to get
    // the new text painted and clicks noticed. A button handler can therefore run inside this
    // call.
    void say(int line, const std::string& text) {
        labels_[std::size_t(line)]->setText(toQ(text));
        QApplication::processEvents();
    }
    void meter(int percent) {
        bar_->setValue(std::clamp(percent, 0, 100));
        QApplication::processEvents();  // keeps painting, takes the cancel
    }
    bool cancelled() const { return cancelled_; }
    // Runs the dialog; `work` once it shows.
    void run(const std::function<void()>& work, bool closeAtEnd) {
        // A posted call, not a timer: timers (the window's own, a click
        // scheduled by a test) must still fire while the work runs.
        QMetaObject::invokeMethod(&dlg_, [this, work, closeAtEnd] {
            // done_ is set only afterwards, so a click during the work counts as a cancel. A
            // cancel has already closed the dialog, hence the test for visibility before it is
            // closed again.
            work();
            done_ = true;
            if (closeAtEnd || cancelled_) {
                if (dlg_.isVisible()) dlg_.done(1);
            } else {
                button_->setText("&Ok");
                button_->setEnabled(true);
            }
        }, Qt::QueuedConnection);
        // The call queued above starts once this event loop runs, and run() returns only when the
        // dialog has ended. That is why callers can capture their locals by reference in `work`.
        rt().ui->runDialog(dlg_);
    }

private:
    HouseDialog dlg_;
    std::vector<QLabel*> labels_;
    QProgressBar* bar_ = nullptr;
    QPushButton* button_ = nullptr;
    bool cancelled_ = false;
    bool done_ = false;
};

// --- sending -------------------------------------------------------------------

// One send with the tries of the single-file route: up to 3, a pause apart.
bool sendWithTries(net::FtpSession& s, const std::string& local, const std::string& remote, int tries,
                   const net::FtpProgress& progress = {}) {
    // The pause comes before each repeat, not before the first try, so 3 tries wait at most twice.
    // A cancelled upload is not repeated.
    for (int i = 0; i < tries; ++i) {
        if (i) retryPause();
        net::FtpResult r = s.upload(local, remote, progress);
        if (r.ok) return true;
        if (r.cancelled) return false;
    }
    return false;
}

// SENDFILES1: the queue loop of QVFTPUP. Returns true when every row went.
bool SENDFILES1(net::FtpSession& s, const std::vector<QueueRow>& rows, const std::string& dir, bool goOn,
                bool show, TransferDialog& dlg) {
    // Becomes false at the first row that fails and never goes back, so with `goOn` the remaining
    // rows are still tried but the result tells that something was left out.
    bool all = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QueueRow& row = rows[i];
        std::string remote = remoteUnder(dir, row.remote);
        dlg.say(1, "Enviando arquivo " + std::to_string(i + 1));
        dlg.say(2, remote);
        std::string local = hostLocal(row.local, true);
        bool sent = false;
        // A row whose file is absent or lies in a place hostLocal refuses is not tried at all, yet
        // it counts as failed like any other.
        if (!local.empty() && isRegularFile(local)) {
            sent = sendWithTries(s, local, remote, 3);
            // After the first 3 tries the session is closed and opened again before each further
            // one, for the case that the connection itself was lost. A row can so be uploaded up
            // to 6 times before it is given up.
            for (int extra = 0; !sent && extra < 3; ++extra) {
                box(show, "Problemas no envio do arquivo \r" + row.local + "\r" + remote);
                s.close();
                s.open();
                sent = sendWithTries(s, local, remote, 1);
            }
        }
        if (!sent) {
            all = false;
            if (!goOn) {
                box(show, "Reiniciar a rotina.");
                return false;
            }
        }
        // Progress counts rows, not bytes: after the second of 4 rows the meter stands at 50.
        // Failed rows move it too.
        dlg.meter(int((i + 1) * 100 / rows.size()));
    }
    return all;
}

}  // namespace

// --- listing -------------------------------------------------------------------

std::optional<FtpEntry> parseListLine(const std::string& line, int currentYear) {
    // Looks for a month name with a number before it (the size) and one after it (the day), then a
    // time or a year. "-rw-r--r-- 1 u g 2048 Mar 05 14:30 a b.txt" gives size 2048, day 05/03 of
    // currentYear, 14:30 and the name "a b.txt". A line that does not fit gives nullopt.
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Folders ("d") and symbolic links ("l") are left out, so callers see only files.
    if (line.empty() || line[0] == 'd' || line[0] == 'l') return std::nullopt;
    // Fields with their positions.
    struct Field {
        std::string text;
        std::size_t start, end;
    };
    // The positions are kept because a file name may hold blanks: it has to be cut from the line
    // itself and cannot be put together again from the words.
    std::vector<Field> f;
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t st = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > st) f.push_back({line.substr(st, i - st), st, i});
    }
    auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Starts at 1 because the size stands before the month, and needs three words after it. A word
    // that only looks like a month does not end the search: in "u Mar 2048 Mar 05" the first "Mar"
    // has no number before it and is passed over.
    for (std::size_t k = 1; k + 3 < f.size(); ++k) {
        int month = 0;
        for (int m = 0; m < 12; ++m)
            if (f[k].text == months[m]) month = m + 1;
        if (!month || !digits(f[k - 1].text) || !digits(f[k + 1].text)) continue;
        int day = std::atoi(f[k + 1].text.c_str());
        const std::string& ty = f[k + 2].text;
        // A line with a time carries no year and takes currentYear; a line with a year carries no
        // time and keeps 00:00.
        int year = currentYear;
        std::string time = "00:00";
        if (ty.size() == 5 && ty[2] == ':' && digits(ty.substr(0, 2)) && digits(ty.substr(3))) time = ty;
        else if (digits(ty) && ty.size() == 4) year = std::atoi(ty.c_str());
        else continue;
        if (day < 1 || day > 31) continue;
        FtpEntry e;
        // The name: everything after the blank that ends the time-or-year.
        std::size_t nameStart = f[k + 2].end + 1;
        if (nameStart > line.size()) continue;
        e.name = line.substr(nameStart);
        if (e.name.empty()) continue;
        e.size = std::atoll(f[k - 1].text.c_str());
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
        e.date = buf;
        e.time = time;
        return e;
    }
    return std::nullopt;
}

// Case matters. A mask without "*" is a prefix, so "QV" accepts "QVA.ZIP", and a blank mask
// accepts every name.
bool ftpMaskMatch(const std::string& name, const std::string& mask) {
    std::string m = alltrim(mask);
    if (m.empty() || m == "*.*" || m == "*") return true;
    auto first = m.find('*');
    if (first == std::string::npos) return name.rfind(m, 0) == 0;
    // Only the first and the last "*" divide the mask. The prefix must start the name, while the
    // middle and the suffix may stand anywhere in it.
    auto last = m.rfind('*');
    std::string prefix = m.substr(0, first);
    std::string middle = first == last ? std::string() : m.substr(first + 1, last - first - 1);
    std::string suffix = m.substr(last + 1);
    if (!prefix.empty() && name.rfind(prefix, 0) != 0) return false;
    if (name.find(middle) == std::string::npos || name.find(suffix) == std::string::npos) return false;
    // Removes the parts one after another to see that they do not share characters. For "AB*BC"
    // and the name "ABC", taking out "AB" leaves "C", which no longer holds "BC"; 2 characters are
    // gone where 4 are needed, so the name is refused.
    std::string rest = name;
    for (const std::string* part : {&prefix, &middle, &suffix})
        if (!part->empty()) rest = strtran(rest, *part, "");
    return name.size() - rest.size() >= prefix.size() + middle.size() + suffix.size();
}

int ftpPort() {
    // The first marker file that exists decides. If its content is no usable port the answer is 21
    // and the second file is not read.
    for (const char* f : {"QVPORFTP.QVI", "QVPORFTP.TXT"}) {
        if (!fileExists(rt().DIRE_REDE + f)) continue;
        // The whole first word: a port above 9999 has five digits.
        int port = std::atoi(readMarkerValue(rt().DIRE_REDE + f).c_str());
        return port > 0 && port < 65536 ? port : 21;
    }
    return 21;
}

// Does nothing; a transfer is really stopped by the dialog's cancelled flag, which the transfer
// loops check.
bool HANGUP(long) { return true; }

namespace {

// The host's name resolves to an address other than 0.0.0.0.
bool resolves(const std::string& host) { return sys::nameResolves(host); }

}  // namespace

bool TEM_INTERNET(const std::string& ftpSite) {
    // The server of the transfer first: a site with no outside name service
    // still reaches its own FTP server.
    if (resolves(hostOf(ftpSite))) return true;
    // A true result here means only that the outside host has a name, not that the FTP server can
    // be reached; opening the session settles that.
    return resolves(rt().settings.get("internet.host", "www.google.com"));
}

// Works in order: the spool is emptied, each file is checked and given the name its row will hold,
// and only then is ARQFTP.DBF removed and rebuilt. The first file that is absent or cannot be
// copied ends the routine with a message and false.
bool makeUploadQueue(const std::vector<std::pair<std::string, std::string>>& rows) {
    Runtime& r = rt();
    // The spool holds only the files of the queue being made.
    const std::string spool = hostPath(kSpool).string();
    try {
        removeTree(spool);
    } catch (const FileError&) {
        // Left-overs are overwritten below.
    }
    std::vector<std::pair<std::string, std::string>> stored;
    for (const auto& [local, remote] : rows) {
        auto found = findExisting(local);
        if (!found || !isRegularFile(*found)) {
            QV_ENTER(2, local + "\r n\xe3o encontrado para envio.");
            return false;
        }
        std::string de;
        if (liesUnder(local, r.DIRE_REDE)) {
            // A file of the data folder is stored relative to it with backslashes, "sub/a.xml" as
            // "sub\a.xml". If the name does not convert to the table's character set or is too
            // long for the field, `de` stays empty and the file goes through the spool instead.
            const fs::path rel = relativeHostPath(*found, hostPath(r.DIRE_REDE));
            std::string relText;
            if (!rel.empty() && tryUtf8ToCp1252(rel.generic_string(), relText)) {
                for (char& c : relText)
                    if (c == '/') c = '\\';
                if (relText.size() <= kQueueLocalWidth) de = relText;
            }
        }
        if (de.empty()) {
            // A copy in the spool: under its own name when that is plain and
            // short, else under a name of its own.
            const std::string own = upperName(found->filename().string());
            const bool plain = own.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.") == std::string::npos &&
                               own.find("..") == std::string::npos && own[0] != '.';
            // Two files of one name from different folders would overwrite each other in the
            // spool. With one row already stored under that name, the second becomes "Q0002" plus
            // its extension.
            de = std::string(kSpool) + own;
            bool taken = false;
            for (const auto& row : stored) taken = taken || row.first == de;
            if (!plain || taken || de.size() > kQueueLocalWidth) {
                std::string ext = found->extension().string();
                // The length includes the dot, so ".xml" is kept and ".html" is dropped.
                if (ext.size() > 4 || ext.find_first_not_of(".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
                                          std::string::npos)
                    ext.clear();
                de = std::string(kSpool) + "Q" + strzero(std::int64_t(stored.size() + 1), 4) + upperName(ext);
            }
            bool copied = true;
            try {
                makeFolders(spool);
                // Only the user may enter the folder, since it holds copies of files from outside
                // the shared data folder.
                setFileMode(spool, 0700);
                // What is sent later is this copy, so changes made to the original after queueing
                // do not count. A file of the data folder is not copied and goes out as it is at
                // the time of sending.
                copyFileAtomic(*found, hostPath(de));
            } catch (const FileError&) {
                copied = false;
            }
            if (!copied || !fileExists(de)) {
                QV_ENTER(2, local + "\r n\xe3o p\xf4" "de ser posto na fila de envio.");
                return false;
            }
        }
        stored.push_back({de, remote});
    }
    const std::string path = r.DIRE_REDE + "ARQFTP.DBF";
    try {
        removeFile(path);
        dbf::Table::create(hostPath(path).string(), schema::findTable("ARQFTP")->fields);
        // Opened exclusively so that no other workstation reads the queue while its rows are being
        // added.
        auto t = dbf::Table::open(hostPath(path).string(), dbf::OpenMode::Exclusive);
        for (const auto& [de, pa] : stored) {
            t->appendBlank();
            t->setText("DE", de);
            t->setText("PA", pa);
        }
        t->close();
        return true;
    } catch (const dbf::TableError& e) {
        QV_ENTER(2, e.what());
        return false;
    }
}

// True only for a program that started, ended by itself and gave exit code 0. An empty list is
// refused first because argv[0] is the program.
bool MYRUN(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    const sys::ProgramEnd end =
        sys::startProgram(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), "", true);
    return end.outcome == sys::StartOutcome::Started && end.exited && end.exitCode == 0;
}

namespace {

// The remote path of QVADDFILE / QVGETFILE and the host path of the local file.
bool onOpenConnection(const std::string& cDir, const std::string& cRemote, const std::string& cLocal,
                      std::string& remote, std::string& local) {
    // Unlike remoteUnder this changes no characters and adds no slash, so a cDir that is meant as
    // a folder must end in "/".
    remote = alltrim(cRemote);
    if (remote.empty() || remote[0] != '/') remote = alltrim(cDir) + remote;
    local = hostLocal(alltrim(cLocal));
    return kept().OFTP && !local.empty();
}

}  // namespace

// Makes a single try on the session that QVFTPUP left open with mode "A" or "X". Without an open
// session, or with a local path that hostLocal refuses, it returns false and shows nothing.
bool QVADDFILE(const std::string& cDir, const std::string& cLocal, const std::string& cRemote) {
    std::string remote, local;
    return onOpenConnection(cDir, cRemote, cLocal, remote, local) && kept().OFTP->upload(local, remote).ok;
}

bool QVGETFILE(const std::string& cDir, const std::string& cRemote, const std::string& cLocal) {
    std::string remote, local;
    return onOpenConnection(cDir, cRemote, cLocal, remote, local) && kept().OFTP->download(remote, local).ok;
}

// --- QVFTPUP ------------------------------------------------------------------

FtpOutcome QVFTPUP(const std::string& cSite, const std::string& cLogin, const std::string& cPassword,
                   const std::string& cDir, const std::string& cFile, const std::string& cOther,
                   const std::string& cMode, bool lGoOn, bool lShow, const std::string& cTag) {
    Kept& k = kept();
    FtpOutcome out;
    // Only the first character counts. " ", "P", "L" and "T" open a session, do one job and drop
    // it; "A" and "X" open it and leave it open; "D", "G" and "l" work on the one already open;
    // "F" drops it.
    const std::string mode = cMode.empty() ? " " : cMode.substr(0, 1);
    Login login{alltrim(cSite), alltrim(cLogin), cPassword, {}};
    std::string dir = alltrim(cDir);
    std::string file = alltrim(cFile);
    std::string other = alltrim(cOther);
    // A site shorter than two characters stands for the maker's account, and the login and
    // password passed in are then ignored.
    if (login.site.size() < 2) {
        login = makerAccount();
        if (dir.empty()) dir = "/";
    }

    if (mode == "F") {
        k.OFTP.reset();
        out.ok = true;
        return out;
    }
    if ((mode == " " || mode == "A" || mode == "X") && testSwitch(cSite, cTag)) {
        // Sends of a test installation go to the maker's test folder, never
        // to a customer's own server.
        login = makerAccount();
        dir = "/teste/";
    }
    // The folder is joined to names without a separator below, so the slash has to be there.
    if (!dir.empty() && dir.back() != '/') dir += '/';

    // The queue: blank file in the sending modes.
    std::optional<std::vector<QueueRow>> queue;
    bool fileFromQueue = false;
    // A blank file means the queue. One row is turned into an ordinary single send, and
    // fileFromQueue remembers its origin so that hostLocal applies the rule for stored names. An
    // absent or empty queue ends the call as not ok before any connection is made.
    if ((mode == " " || mode == "X") && file.empty()) {
        queue = readQueue();
        if (!queue || queue->empty()) return out;
        if (queue->size() == 1) {
            fileFromQueue = true;
            file = (*queue)[0].local;
            other = (*queue)[0].remote;
            queue.reset();
        }
    }

    const bool opens = mode == " " || mode == "P" || mode == "L" || mode == "T" || mode == "A" || mode == "X";
    if (opens) {
        if (hostOf(login.site).empty()) {
            box(lShow, "N\xe3o foi poss\xedvel conectar com o servidor FTP \r(servidor n\xe3o configurado)");
            return out;
        }
        std::unique_ptr<net::FtpSession> s;
        net::FtpResult r;
        try {
            // Passive mode is used unless the marker file is there. If opening fails, the other
            // mode is tried once on the same session, since many networks let only one of the two
            // through.
            s = std::make_unique<net::FtpSession>(accountFor(login, !marker("QVATIVO.QVI")));
            r = s->open();
            if (!r.ok && !r.cancelled) {
                s->setPassive(!s->account().passive);
                r = s->open();
            }
        } catch (const std::exception& e) {
            // An exception becomes an ordinary failed result, so both kinds of failure are
            // reported by the same message.
            r.ok = false;
            r.error = e.what();
        }
        if (!r.ok) {
            std::string text = "N\xe3o foi poss\xedvel conectar com o servidor FTP \r" + hostOf(login.site) + "\r" +
                               login.login + "\r" + dir;
            if (!file.empty()) text += "\r" + file + "\r" + other;
            if (queue) text += "\rArquivo";
            text += r.reply ? "\rResposta do servidor: " + std::to_string(r.reply)
                            : "\rErro na conex\xe3o: " + r.error;
            box(lShow, text);
            return out;
        }
        // The kept session is replaced only once the new one is open; a failed attempt leaves the
        // earlier one usable.
        k.OFTP = std::move(s);
        k.login = login;
        k.dir = dir;
    }
    if (!k.OFTP) {
        box(lShow, "Conex\xe3o n\xe3o inicializada");
        return out;
    }
    net::FtpSession& s = *k.OFTP;
    // Every exit below goes through here, so that the one-job modes drop their session on failure
    // too. `s` refers to that session and must not be used after finish has run.
    auto finish = [&](bool ok) {
        if (mode == " " || mode == "P" || mode == "L" || mode == "T") k.OFTP.reset();
        out.ok = ok;
        return out;
    };

    if (mode == "A" || mode == "X") return finish(true);

    // A file that starts with "/" is a full path; any other lies under `dir`. The session stays
    // open for further calls.
    if (mode == "D") {
        net::FtpResult r = s.remove((!file.empty() && file[0] == '/') ? file : dir + file);
        return finish(r.ok);
    }

    if (mode == "L" || mode == "l" || mode == "T") {
        std::vector<std::string> lines;
        // In the listing modes `file` is a mask, not a name. Lines that parseListLine cannot read
        // are left out silently, and only a refused listing makes the outcome not ok.
        net::FtpResult r = s.list(dir, lines);
        if (!r.ok) return finish(false);
        int year = rt().clock.now().date.year;
        for (const std::string& line : lines) {
            auto e = parseListLine(line, year);
            if (e && ftpMaskMatch(e->name, file)) out.list.push_back(*e);
        }
        return finish(true);
    }

    if (mode == "G" || mode == "P") {
        // The direction turns the arguments round: `file` is the name on the server and `other` is
        // where the download is put.
        std::string remote = (!file.empty() && file[0] == '/') ? file : dir + file;
        std::string local = hostLocal(other);
        if (marker("DEVAZE.FTP")) box(lShow, hostOf(login.site) + "\r" + login.login + "\r" + dir + "\r" + file);
        net::FtpResult r;
        if (!local.empty()) r = s.download(remote, local);
        if (!r.ok) {
            // 550 is the server's reply for a file it does not have or will not give, hence the
            // separate message; anything else gets the general one.
            if (r.reply == 550) box(lShow, "Arquivo n\xe3o encontrado !\r" + dir + "\r" + file);
            else box(lShow, "Arquivo " + remote + "\rNao recebido corretamente.");
        }
        return finish(r.ok);
    }

    // Sending.
    if (queue) {
        // Set by the work inside the dialog, which has finished by the time run returns. The
        // button is disabled in this dialog, so the queue cannot be cancelled from it, and the
        // dialog closes by itself.
        bool ok = false;
        TransferDialog dlg("SENDFILES1", "Enviando arquivos para " + shownServer(login.site), 3, "&Cancelar", false);
        dlg.run([&] {
            dlg.say(0, "Qtde de arquivos a enviar " + std::to_string(queue->size()));
            ok = SENDFILES1(s, *queue, dir, lGoOn, lShow, dlg);
        }, true);
        return finish(ok);
    }
    // Without a name for the server the local file's own is used: "C:\X\A&B.XML" is sent as
    // "A-B.XML". A name with no separator is taken whole, because npos + 1 is 0.
    std::string remoteName = replaced(other.empty() ? file.substr(file.find_last_of("\\/:") + 1) : other, '&', '-');
    std::string local = hostLocal(file, fileFromQueue);
    if (local.empty() || !isRegularFile(local)) {
        box(lShow, file + "\r n\xe3o encontrado para envio.");
        return finish(false);
    }
    std::string remote = remoteUnder(dir, remoteName);
    if (marker("DEVAZEF")) box(lShow, file + "\r" + remote);
    if (lShow) QV_AGUARDE("Enviando arquivo " + remoteName, 1);
    // QVADDFILE (marker QVFTPADD.QVI) is the same upload on the open
    // connection; both take up to 3 tries.
    bool sent = sendWithTries(s, local, remote, 3);
    if (lShow) QV_AGUARDE("", 0);
    if (!sent)
        box(lShow, "Problemas no envio do arquivo \r" + file + "\r" + dir + "\r" + remoteName + "\rSEM PARAMETRO" +
                       (marker("QVFTPADD.QVI") ? " QVFTPADD.QVI" : ""));
    return finish(sent);
}

// --- FTPSENDFILES -----------------------------------------------------------

namespace {

// Steps 3 to 6 of FTPSENDFILES: a connection that can write. nullptr when
// none could be made (the box already shown unless quiet).
std::unique_ptr<net::FtpSession> writableConnection(Login& login, const std::string& dir, bool& passive,
                                                    bool quiet) {
    // `login` and `passive` belong to the caller and are changed here, so a later connection of
    // the same batch starts with the account and mode that worked.
    bool fallbackTaken = false;
    for (int attempt = 1;; ++attempt) {
        if (!quiet)
            QV_AGUARDE("Abrindo FTP " + std::string(passive ? "Passivo" : "Ativo") + " " + hostOf(login.site) + " " +
                           login.login + " " + dir,
                       1);
        std::unique_ptr<net::FtpSession> s;
        net::FtpResult r;
        try {
            s = std::make_unique<net::FtpSession>(accountFor(login, passive));
            r = s->open();
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        if (!quiet) QV_AGUARDE("", 0);
        if (!r.ok) {
            // The first failure only switches between passive and active mode; the account changes
            // after both have failed.
            if (attempt == 1) {
                passive = !passive;
                continue;
            }
            if (!fallbackTaken && isMakerServer(login.site) && !hostOf(fallbackAccount().site).empty()) {
                login = fallbackAccount();
                fallbackTaken = true;
                // The loop's increment makes this 1 again, so the second account also gets both
                // modes: up to four openings in all. fallbackTaken keeps the change from happening
                // twice.
                attempt = 0;
                continue;
            }
            if (!quiet)
                QV_ENTER(2, "N\xe3o foi estabelecida uma conex\xe3o com o servidor FTP.\r" + hostOf(login.site) + "\r" +
                                login.login + "\r" + dir);
            return nullptr;
        }
        // The write test: PAR1.DBF of the data folder sent and seen there.
        const std::string testLocal = rt().DIRE_REDE + "PAR1.DBF";
        // A data folder without this table gets a small text file in its place, so there is
        // something to send. If that cannot be written either, the upload below fails and counts
        // as a failed write test.
        if (!fileExists(testLocal)) {
            try {
                atomicReplace(testLocal, "Teste de gravacao no servidor FTP\r\n");
            } catch (const FileError&) {
            }
        }
        // An old test file is removed only when the listing shows it: a
        // refused delete would cost the connection.
        std::vector<std::string> names;
        if (s->list(dir, names, true).ok && std::find(names.begin(), names.end(), "PAR1.DBF") != names.end())
            s->remove(dir + "PAR1.DBF");
        std::int64_t size = -1;
        // An accepted upload is not enough: the server must also report a size above zero for the
        // file, which shows that the data really arrived.
        bool wrote = s->upload(hostLocal(testLocal), dir + "PAR1.DBF").ok && s->size(dir + "PAR1.DBF", size).ok &&
                     size > 0;
        if (!wrote) {
            // A failed write also gets one try in the other mode, because a data connection can
            // fail where the login worked. It does not lead to the second account.
            if (attempt == 1) {
                passive = !passive;
                continue;
            }
            if (!quiet)
                QV_ENTER(2, "N\xe3o foi poss\xedvel gravar no servidor FTP.\r" + hostOf(login.site) + "\r" +
                                login.login + "\r" + dir);
            return nullptr;
        }
        // The test file is taken away again before the caller receives the session, which it then
        // owns.
        s->remove(dir + "PAR1.DBF");
        return s;
    }
}

}  // namespace

bool FTPSENDFILES(const std::string& cSite, const std::string& cLogin, const std::string& cPassword,
                  const std::string& cDir, bool lPassive, const std::string& cMode, const std::string& cFile,
                  const std::string& cRemote) {
    Kept& k = kept();
    const std::string mode = cMode.empty() ? " " : cMode.substr(0, 1);
    if (mode == "F") {
        k.ONET.reset();
        return true;
    }
    // Mode "X" only tests the connection and shows no messages. Any other mode that is neither
    // blank nor "F" makes the same test with messages.
    const bool quiet = mode == "X";
    Login login{alltrim(cSite), alltrim(cLogin), cPassword, {}};
    // No site: the maker's account, as in QVFTPUP.
    std::string dir = alltrim(cDir);
    if (login.site.size() < 2) {
        login = makerAccount();
        if (dir.empty()) dir = "/";
    }
    if (!TEM_INTERNET(login.site)) {
        if (!quiet) QV_ENTER(2, "N\xe3o existe conex\xe3o com a Internet.");
        return false;
    }
    if (testSwitch(cSite, "  ")) {
        login = makerAccount();
        dir = "/teste/";
    }
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // Any one of the marker files forces passive mode to be tried first; without one the caller's
    // wish decides.
    bool passive = lPassive || marker("QVPASSIV.QVI") || marker("QVPASSIV.TXT") || marker("QVPASSIV");

    std::vector<QueueRow> rows;
    std::string file = alltrim(cFile);
    if (mode == " ") {
        if (file.empty()) {
            // A queue that cannot be read ends the call. An empty one does not: the connection is
            // still tested, the dialog shows zero files and the result is true.
            auto q = readQueue();
            if (!q) return false;
            rows = *q;
        } else {
            rows.push_back({file, alltrim(cRemote).empty() ? file.substr(file.find_last_of("\\/:") + 1)
                                                           : alltrim(cRemote)});
        }
    }
    const bool every200 = marker("QVFTP200");
    // Kept outside the loop so that a new connection goes on with the next row and does not send
    // the earlier ones again.
    std::size_t next = 0;
    bool all = true;
    // One pass for each connection. Without the marker there is a single pass; with it, 450 full
    // rows take three, of 200, 200 and 50.
    do {
        k.ONET = writableConnection(login, dir, passive, quiet);
        if (!k.ONET) return false;
        if (mode != " ") {
            k.ONET.reset();
            return true;
        }
        net::FtpSession& s = *k.ONET;
        bool cancelled = false;
        TransferDialog dlg("SENDFILES", "Enviando arquivos para " + shownServer(login.site), 3, "&Cancelar", true);
        dlg.run([&] {
            dlg.say(0, "Qtde de arquivos a serem enviados " + std::to_string(rows.size()));
            std::size_t sentHere = 0;
            for (; next < rows.size(); ++next) {
                if (every200 && sentHere == 200) break;  // a new connection for the rest
                const QueueRow& row = rows[next];
                // An empty name is skipped without counting as a failure, unlike in SENDFILES1,
                // where such a row makes the result false.
                if (row.local.empty()) continue;
                std::string remote = remoteUnder(dir, row.remote);
                dlg.say(1, "Enviando arquivo " + std::to_string(next + 1));
                dlg.say(2, remote);
                // The rule for stored names holds for every row here, also for the one built from
                // cFile: the file must lie in the data folder, the temporary folder or the spool,
                // or it is not sent.
                std::string local = hostLocal(row.local, true);
                net::FtpResult r;
                if (!local.empty() && isRegularFile(local))
                    r = s.upload(local, remote, [&](std::int64_t done, std::int64_t total) {
                        dlg.meter(total > 0 ? int(done * 100 / total) : 0);
                        // False from the progress call is what stops a running upload; the cancel
                        // click itself only sets the flag.
                        return !dlg.cancelled();
                    });
                if (dlg.cancelled() || r.cancelled) {
                    cancelled = true;
                    s.remove(remote);  // no partial file left on the server
                    return;
                }
                // A failed row is noted and the next one is tried, with no repeat and no message;
                // the caller learns of it from the result.
                if (!r.ok) all = false;
                ++sentHere;
            }
        }, false);
        // A click after the last progress call may have closed the dialog without reaching the
        // test inside the loop, so the flag is looked at once more. The remaining connections are
        // then not made.
        if (cancelled || dlg.cancelled()) {
            k.ONET.reset();
            return false;
        }
        k.ONET.reset();
    } while (next < rows.size());
    return all;
}

// --- FTPPEGAFILES -----------------------------------------------------------

bool FTPPEGAFILES(const std::string& cSite, const std::string& cLogin, const std::string& cPassword,
                  const std::vector<std::string>& aRemote, const std::vector<std::string>& aLocal,
                  const std::string& cQuiet) {
    const bool quiet = alltrim(cQuiet) == "*";
    if (!TEM_INTERNET(alltrim(cSite).empty() ? makerAccount().site : cSite)) {
        if (!quiet) QV_ENTER(2, "N\xe3o existe conex\xe3o com a internet");
        return false;
    }
    Login login{alltrim(cSite), alltrim(cLogin), cPassword, {}};
    std::vector<std::string> remotes = aRemote;
    // The maker's account comes without a folder, so names that are not yet absolute are placed
    // under the root: "a.zip" becomes "/a.zip". Names for a site given by the caller are left as
    // they are.
    if (login.site.empty()) {
        login = makerAccount();
        for (auto& r : remotes)
            if (r.empty() || r[0] != '/') r = "/" + r;
    }
    if (marker("DEVAZE.FTP") && !quiet) {
        QV_ENTER(2, hostOf(login.site));
        QV_ENTER(2, login.login);
        QV_ENTER(2, remotes.empty() ? "" : remotes[0]);
        QV_ENTER(2, aLocal.empty() ? "" : aLocal[0]);
    }
    std::unique_ptr<net::FtpSession> s;
    net::FtpResult opened;
    try {
        // There is one attempt in one mode here, with no change to the other mode and no second
        // account.
        s = std::make_unique<net::FtpSession>(accountFor(login, !marker("QVATIVO.QVI")));
        opened = s->open();
    } catch (const std::exception& e) {
        opened.error = e.what();
    }
    if (!opened.ok) {
        if (!quiet) QV_ENTER(2, "N\xe3o foi p\xf3ssivel conectar ao site FTP!");
        return false;
    }
    bool all = true;
    // The Cancel button works only when two or more files were asked for.
    TransferDialog dlg("GETFILES", "Recebendo arquivos de " + shownServer(login.site), 3, "&Cancelar", remotes.size() >= 2);
    dlg.run([&] {
        std::int64_t before = 0;
        // Remote and local names go in pairs by position; names left over in the longer list are
        // ignored.
        for (std::size_t i = 0; i < remotes.size() && i < aLocal.size(); ++i) {
            dlg.say(0, "De " + remotes[i]);
            dlg.say(1, "P/ " + aLocal[i]);
            std::string local = hostLocal(aLocal[i]);
            net::FtpResult r;
            if (!local.empty())
                r = s->download(alltrim(remotes[i]), local, [&](std::int64_t done, std::int64_t total) {
                    dlg.say(2, "Baixando " + std::to_string(before + done));
                    dlg.meter(total > 0 ? int(done * 100 / total) : 0);
                    return !dlg.cancelled();
                });
            // Carries the bytes of the files already handled, so the count shown runs on: after a
            // file of 1000 bytes, 500 bytes of the next show as 1500. The meter, in contrast,
            // starts again for each file.
            before += r.bytes;
            if (dlg.cancelled() || r.cancelled) {
                all = false;
                return;
            }
            // A file that fails is reported and the rest are still fetched; only a cancel ends the
            // loop early.
            if (!r.ok) {
                all = false;
                if (!quiet) QV_ENTER(2, "Arquivo " + remotes[i] + "\rNao recebido corretamente.");
            }
        }
    }, true);
    return all && !dlg.cancelled();
}

// --- QVFTPDIR -------------------------------------------------------------------

std::vector<FtpEntry> QVFTPDIR(const std::string& name, const std::string& folder, const std::string& server,
                               const std::string& login, const std::string& password, const std::string& startFolder) {
    // No connection, a refused listing and no matching file all give an empty list, so the caller
    // cannot tell them apart.
    if (!TEM_INTERNET(isBlank(server) ? makerAccount().site : server)) return {};
    // A blank server makes the login, password and start folder passed in count for nothing: the
    // maker's account and its root are used.
    const bool maker = isBlank(server);
    return QVFTPUP(maker ? "" : server, maker ? "" : login, maker ? "" : password, maker ? "/" : startFolder,
                   folder + name, "", "L", true, false)
        .list;
}

void registerFtpRoutines(RoutineRegistry& registry) {
    registry.add("QVFTPDIR", [](const std::vector<std::string>& a) {
        auto arg = [&](std::size_t i, const std::string& def) { return i < a.size() ? a[i] : def; };
        // Stored text can receive only a number, so the routine hands back how many entries were
        // found; 0 also stands for a failed listing.
        rt().RET_VAL = int(QVFTPDIR(arg(0, ""), arg(1, "qvversao/"), arg(2, "    "), arg(3, ""), arg(4, ""), arg(5, "")).size());
    });
    registry.add("QVFTPUP", [](const std::vector<std::string>& a) {
        // Sets the flag for exactly the length of this call. The destructor clears it even when
        // QVFTPUP throws; otherwise later calls from the program itself would be held to the
        // folders allowed for stored text.
        struct Stored {
            Stored() { kept().storedCall = true; }
            ~Stored() { kept().storedCall = false; }
        } stored;
        auto arg = [&](std::size_t i, const char* def) { return i < a.size() ? a[i] : std::string(def); };
        // The last two switches are on unless the text is exactly "F", so a call with fewer
        // arguments goes on after errors and shows its messages.
        FtpOutcome out = QVFTPUP(arg(0, ""), arg(1, ""), arg(2, ""), arg(3, ""), arg(4, "  "), arg(5, ""), arg(6, " "),
                                 arg(7, "T") != "F", arg(8, "T") != "F");
        rt().RET_VAL = out.ok ? 1 : 0;
    });
    // Lets other code fetch a file of the maker without depending on this one. Mode "P" opens a
    // session, downloads and drops it, with no boxes; true means the file was received.
    setMakerFetch([](const std::string& folder, const std::string& name, const std::string& local) {
        return QVFTPUP("", "", "", folder, name, local, "P", true, false).ok;
    });
}

void registerFtpRoutines() { registerFtpRoutines(rt().routines); }

}  // namespace rv
