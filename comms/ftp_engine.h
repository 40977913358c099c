#pragma once
// The file-transfer engine over FTP/FTPS (platform/net/ftp.h): QVFTPUP and
// its modes, the queue ARQFTP.DBF, FTPSENDFILES / SENDFILES, FTPPEGAFILES /
// GETFILES, QVADDFILE / QVGETFILE, TEM_INTERNET, MYRUN and HANGUP.
//
// One transport: libcurl in the process. The marker files that still mean
// something keep their effect: QVATIVO.QVI (active mode), QVPORFTP.QVI /
// .TXT (the port), QVNAOFTP (the "/teste/" redirection), QVPASSIV (passive
// mode for FTPSENDFILES), QVFTP200 (a new connection every 200 files),
// QVFTPADD.QVI (single uploads through QVADDFILE). The markers that chose
// among the Windows transports (the component DLL, QVFTPORI.QVI,
// QVFTPOLD.QVI, QVFTPBAT.QVI, QVFTPCUR.QVI, QVFTPCUB.QVI) name programs that
// do not exist here and are ignored.
//
// Accounts: the maker's account and its fallback are settings of the
// machine's own configuration (ftp.maker.site / ftp.maker.login /
// ftp.maker.port, ftp.fallback.site / ftp.fallback.login /
// ftp.fallback.port; framework/settings.h isMachineOnlySetting); their
// passwords are settings of the user (framework/settings.h) and never
// reach a URL, a command line, a file or a log. They always go over FTPS.
// Other servers take the port of QVPORFTP and need FTPS unless the
// machine's setting ftp.plain.<host> is "S".
// Certificates are verified (ftp.cafile: a CA file trusted instead of the
// system's). A whole transfer may take ftp.timeout seconds (600); tries of
// a send are ftp.retry.ms apart (1000).
//
// A row of the shared queue ARQFTP.DBF names a file of the data folder (a
// relative name is one), of the user's temporary folder or of the user's
// spool folder "C:\FILAFTP\"; any other counts as missing (the queue is
// stored text that anyone who writes the shared folder can change).
//
// Every failure or cancel answers false; a download is renamed into place
// only when whole; a cancelled or timed-out transfer leaves no partial file.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rv {

class RoutineRegistry;

// One entry of a remote listing.
struct FtpEntry {
    std::string name;
    std::int64_t size = 0;
    std::string date;  // dd/mm/yyyy
    std::string time;  // hh:mm
    bool operator==(const FtpEntry&) const = default;
};

// A detailed listing line ("-rw-r--r-- 1 u g 1234 May 17 2019 NAME"): the
// month (English abbreviation), the day and the time-or-year fields, the
// size before them and the name after them (blanks in it kept). A time of
// day means `currentYear`; a year means "00:00". nullopt for a line that is
// not a file entry (a total line, a folder, a link).
std::optional<FtpEntry> parseListLine(const std::string& line, int currentYear);

// The listing mask: "*.*" (or blank) takes everything; without "*" a name
// must begin with the mask; otherwise the mask is split at its first and
// last "*" into a prefix, a middle and a suffix: a non-empty prefix must
// begin the name, and the name must hold the middle and the suffix (each
// taking its own characters).
bool ftpMaskMatch(const std::string& name, const std::string& mask);

// The outcome of QVFTPUP: success, and the entries in the list modes.
struct FtpOutcome {
    bool ok = false;
    std::vector<FtpEntry> list;
};

// The engine. cMode: " " open, send, close (blank cFile: the queue); "S"
// send on the open connection; "P" open, fetch cFile into cOther, close;
// "G" fetch on the open connection; "L" open, list cDir with the mask cFile,
// close; "l" list on the open connection; "T" detailed list (as "L"); "D"
// delete cDir+cFile on the open connection; "A"/"X" open only; "F" close.
FtpOutcome QVFTPUP(const std::string& cSite = "", const std::string& cLogin = "", const std::string& cPassword = "",
                   const std::string& cDir = "", const std::string& cFile = "  ", const std::string& cOther = "",
                   const std::string& cMode = " ", bool lGoOn = true, bool lShow = true,
                   const std::string& cTag = "  ");

// The queue uploader with its connection test and progress dialog. cMode
// "F" drops the connection; " " tests and sends; "X" tests silently; any
// other letter only tests. Blank cFile: the queue ARQFTP.DBF.
bool FTPSENDFILES(const std::string& cSite, const std::string& cLogin, const std::string& cPassword,
                  const std::string& cDir, bool lPassive = false, const std::string& cMode = " ",
                  const std::string& cFile = " ", const std::string& cRemote = " ");

// The downloader with its dialog. A blank site: the maker's account, the
// names taken from its folder "/". cQuiet "*": no messages.
bool FTPPEGAFILES(const std::string& cSite, const std::string& cLogin, const std::string& cPassword,
                  const std::vector<std::string>& aRemote, const std::vector<std::string>& aLocal,
                  const std::string& cQuiet = " ");

// One file up or down on the connection QVFTPUP opened ("A"); the remote
// name is cDir + the name unless it starts with "/". False when no
// connection is open or the transfer failed.
bool QVADDFILE(const std::string& cDir, const std::string& cLocal, const std::string& cRemote);
bool QVGETFILE(const std::string& cDir, const std::string& cRemote, const std::string& cLocal);

// The internet test: the host of `ftpSite` (the server a transfer is about
// to use) resolves to an address other than 0.0.0.0, or, failing that, the
// name of a public host (setting internet.host) does.
bool TEM_INTERNET(const std::string& ftpSite = "");

// The width of the queue's field DE (the local file of a row).
constexpr std::size_t kQueueLocalWidth = 50;
// Makes the queue ARQFTP.DBF anew with these rows (local file, remote
// name). Each file must exist (else its message, and false). A row keeps a
// file of the data folder by its name relative to that folder; any other
// file is copied into the user's private spool folder "C:\FILAFTP\"
// (emptied first) and kept by that short path, so the row always fits its
// field whatever the user's home folder is called.
bool makeUploadQueue(const std::vector<std::pair<std::string, std::string>>& rows);
// Runs a program with its arguments (no shell) and waits; true when it
// ends with exit code 0.
bool MYRUN(const std::vector<std::string>& argv);
// Dial-up connections do not exist here: nothing to end; true.
bool HANGUP(long connection = 0);

// QVFTPDIR: the entries of the remote folder `startFolder` whose names
// match folder + name (the listing mask); a blank server lists the maker's
// account from "/". Empty without internet or when the listing fails.
std::vector<FtpEntry> QVFTPDIR(const std::string& name, const std::string& folder = "qvversao/",
                               const std::string& server = "    ", const std::string& login = "",
                               const std::string& password = "", const std::string& startFolder = "");

// Registers QVFTPDIR and QVFTPUP by name (QVFTPUP: the arguments are the
// texts cSite, cLogin, cPassword, cDir, cFile, cOther, cMode, lGoOn and
// lShow, "F" false; RET_VAL 1 after a success, else 0; a local file
// outside the data folder and the user's temporary folder counts as
// missing, so stored text never sends a private file nor puts a download
// elsewhere) and installs the maker's download
// (framework/maker_files.h: mode "P" on the maker's account).
void registerFtpRoutines(RoutineRegistry& registry);
void registerFtpRoutines();

// The port of the transfers: the first word of QVPORFTP.QVI (or, without
// it, QVPORFTP.TXT) of the data folder; 21 otherwise.
int ftpPort();

}  // namespace rv
