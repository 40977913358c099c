/*
 * Sends, fetches, lists, measures and deletes files on an FTP server. Each operation takes a new
 * easy handle, gives it the account's options through prepare, adds its own callbacks, and lets
 * run do the transfer and turn its outcome into an FtpResult. What lasts between operations is the
 * session's libcurl share, which carries the open connection and the TLS sessions; replacing the
 * share is how the connection is dropped. A handle must leave the share before that, so an
 * operation that closes the session midway detaches its own handle first.
 */
#include "platform/net/ftp.h"

#include "platform/files/paths.h"
#include "platform/net/http.h"
#include "platform/text/cp1252.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace rv::net {

namespace {

// A line break inside a name would end the FTP command early and turn the rest into another
// command. Bytes from 0x80 up pass, so accented names are accepted.
bool hasControl(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// The slash stays bare because libcurl splits the path into folders at it.
std::string encodePath(const std::string& path) { return percentEncode(path, "/"); }

// libcurl's callback writes the counts here and the tick in run reads them; the upload flag picks
// which of libcurl's two pairs is copied.
struct Meter {
    const FtpProgress* progress = nullptr;
    std::int64_t done = 0, total = 0;
    bool upload = false;
};

int onXfer(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* m = static_cast<Meter*>(user);
    m->done = m->upload ? ulnow : dlnow;
    m->total = m->upload ? ultotal : dltotal;
    return 0;
}

size_t toFile(char* p, size_t size, size_t n, void* user) {
    // fwrite counts whole items, so the product is bytes. A count below what libcurl offered makes
    // it end the transfer with a write error.
    return std::fwrite(p, size, n, static_cast<FILE*>(user)) * size;
}

size_t fromFile(char* p, size_t size, size_t n, void* user) {
    // A read error gives a short count just as the end of the file does, so upload asks ferror
    // afterwards.
    return std::fread(p, size, n, static_cast<FILE*>(user));
}

size_t toText(char* p, size_t size, size_t n, void* user) {
    auto* s = static_cast<std::string*>(user);
    // A listing may hold 16 MiB at most; returning 0 for a block that would pass the limit makes
    // the transfer fail.
    if (s->size() + size * n > (16u << 20)) return 0;
    s->append(p, size * n);
    return size * n;
}

size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

// The final slash is kept, so the result still reads as a folder: "a/b.txt" gives "a/", "/b.txt"
// gives "/", and "b.txt" gives an empty text, the login folder.
std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ftpUrl(const FtpAccount& account, const std::string& remotePath) {
    std::string hostPort = account.host + ":" + std::to_string(account.port);
    // A colon in the host is refused first, so neither a second port nor a bracketed IPv6 address
    // gets through here.
    if (account.host.find(':') != std::string::npos || !isValidHost(hostPort) || account.port <= 0 ||
        account.port > 65535)
        throw std::invalid_argument("FTP: servidor inválido: "_cp + account.host);
    if (hasControl(remotePath)) throw std::invalid_argument("FTP: nome de arquivo inválido"_cp);
    std::string url = "ftp://" + hostPort + "/";
    // "%2F" makes libcurl start from the root instead of the login folder: "/pub/a b.txt" ends the
    // URL with "/%2F/pub/a%20b.txt". The root alone becomes "/%2F/", whose last slash marks it as
    // a folder.
    if (!remotePath.empty() && remotePath[0] == '/') {
        std::string rest = remotePath.substr(1);
        url += "%2F" + (rest.empty() ? std::string() : "/" + encodePath(rest));
        if (rest.empty()) url += "/";
    } else {
        url += encodePath(remotePath);
    }
    return url;
}

// Owns the share through which separate easy handles reuse one connection. No lock callbacks are
// set, so a session must not be used from two threads at once.
struct FtpSession::Impl {
    CURLSH* share = nullptr;
    Impl() {
        ensureCurl();
        share = curl_share_init();
        if (!share) throw std::runtime_error("libcurl: no share handle");
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Impl() { curl_share_cleanup(share); }
};

FtpSession::FtpSession(FtpAccount account) : account_(std::move(account)), impl_(std::make_unique<Impl>()) {}

FtpSession::~FtpSession() = default;

void FtpSession::setPassive(bool passive) {
    if (account_.passive == passive) return;
    account_.passive = passive;
    close();
}

// The new share is built before the old one is destroyed, so if the set-up throws, the session
// keeps what it had.
void FtpSession::close() { impl_ = std::make_unique<Impl>(); }

namespace {

// The options every operation shares.
void prepare(Easy& easy, const FtpAccount& a, CURLSH* share, const std::string& url) {
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Explicit TLS starts on an ordinary ftp connection, so this one scheme covers both the plain
    // and the encrypted case.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_SHARE, share);
    curl_easy_setopt(h, CURLOPT_USERNAME, a.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, a.password.c_str());
    // CURLUSESSL_ALL makes the operation fail when the server offers no TLS, for commands and data
    // alike. With allowPlain TLS is not even tried.
    curl_easy_setopt(h, CURLOPT_USE_SSL, a.allowPlain ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    if (!a.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, a.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, a.connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, a.timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_FTP_RESPONSE_TIMEOUT, a.connectTimeoutSeconds);
    // "-" lets libcurl pick this machine's own address for the server to connect back to.
    if (!a.passive) curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    // Without a write function libcurl would print what it receives to standard output.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);  // replaced where data is kept
}

FtpResult run(Easy& easy, Meter& meter) {
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onXfer);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &meter);
    Tick tick;
    // Calling an empty std::function throws, so the tick is set only for a real callback. It holds
    // a reference to the meter, which the caller keeps alive until run returns.
    if (meter.progress && *meter.progress) tick = [&meter] { return (*meter.progress)(meter.done, meter.total); };
    TransferResult t = runTransfer(easy, tick);
    FtpResult out;
    out.ok = t.ok();
    out.cancelled = t.cancelled;
    out.timedOut = t.code == CURLE_OPERATION_TIMEDOUT;
    out.error = t.error;
    // Read after a failure too, so the caller can see which code the server refused with.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.reply);
    return out;
}

}  // namespace

FtpResult FtpSession::open() {
    Easy easy;
    prepare(easy, account_, impl_->share, ftpUrl(account_, ""));
    // Without this the login folder would be listed.
    curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    Meter m;
    return run(easy, m);
}

FtpResult FtpSession::upload(const std::string& localPath, const std::string& remotePath,
                             const FtpProgress& progress) {
    FtpResult out;
    // Built before the file is opened: ftpUrl may throw, and a FILE opened earlier would stay
    // open.
    const std::string url = ftpUrl(account_, remotePath);
    std::error_code ec;
    auto size = std::filesystem::file_size(localPath, ec);
    FILE* f = ec ? nullptr : std::fopen(localPath.c_str(), "rb");
    if (!f) {
        out.error = "arquivo não encontrado: "_cp + localPath;
        return out;
    }
    Easy easy;
    prepare(easy, account_, impl_->share, url);
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, fromFile);
    curl_easy_setopt(h, CURLOPT_READDATA, f);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    Meter m{&progress, 0, std::int64_t(size), true};
    out = run(easy, m);
    // The error flag is lost with fclose, so it is read first.
    const bool readFailed = std::ferror(f) != 0;
    std::fclose(f);
    curl_off_t sent = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &sent);
    out.bytes = sent;
    // Success from libcurl is not enough: a read error, or a count other than the size taken at
    // the start, also makes the upload a failure.
    if (out.ok && (readFailed || std::uint64_t(sent) != size)) {
        out.ok = false;
        out.error = "envio incompleto: " + std::to_string(sent) + " de " + std::to_string(size) + " bytes";
    }
    // When no byte was sent, as after a refused login, no delete goes out and a file already on
    // the server is not removed by this step.
    if (!out.ok && sent > 0) {
        // A part of the file reached the server: take it away (a fresh
        // connection; its result does not change this one). The handle
        // leaves the session's share first, or the share could not be freed.
        curl_easy_setopt(h, CURLOPT_SHARE, nullptr);
        close();
        remove(remotePath);
    }
    return out;
}

FtpResult FtpSession::download(const std::string& remotePath, const std::string& localPath,
                               const FtpProgress& progress) {
    FtpResult out;
    const std::string url = ftpUrl(account_, remotePath);
    int fd = -1;
    std::string temp;
    fd = openTempBeside(localPath, temp);
    FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!f) {
        // fdopen takes over the descriptor only when it succeeds; otherwise it is still ours to
        // close.
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) ::unlink(temp.c_str());
        out.error = "não foi possível criar "_cp + localPath;
        return out;
    }
    Easy easy;
    prepare(easy, account_, impl_->share, url);
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, f);
    Meter m{&progress, 0, 0, false};
    out = run(easy, m);
    // The order matters: fflush hands the buffered bytes to the system, then fsync forces them to
    // disk, all before the rename gives them the final name.
    const bool writeFailed = std::fflush(f) != 0 || std::ferror(f) != 0 || ::fsync(::fileno(f)) != 0;
    std::fclose(f);
    curl_off_t got = 0, expected = -1;
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &got);
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    out.bytes = got;
    std::error_code ec;
    const auto onDisk = std::filesystem::file_size(temp, ec);
    // The file on disk must match the count received, and that count the announced size. When the
    // server announces none, expected is -1 and is left out of the comparison.
    if (out.ok && (writeFailed || ec || onDisk != std::uint64_t(got) || (expected >= 0 && expected != got))) {
        out.ok = false;
        out.error = "arquivo recebido incompleto: " + std::to_string(got) + " de " +
                    std::to_string(expected >= 0 ? expected : got) + " bytes";
    }
    if (out.ok) {
        ::chmod(temp.c_str(), 0644 & ~[] {
            // The mask can only be read by setting it, so it is put back at once. A mask of 022
            // leaves 0644, and 077 gives 0600.
            mode_t u = ::umask(0);
            ::umask(u);
            return u;
        }());
        std::filesystem::rename(temp, localPath, ec);
        if (ec) {
            out.ok = false;
            out.error = "não foi possível gravar "_cp + localPath + ": " + ec.message();
        }
    }
    // Also covers a failed rename; its message was already copied into the result, so ec can be
    // reused.
    if (!out.ok) std::filesystem::remove(temp, ec);
    return out;
}

FtpResult FtpSession::remove(const std::string& remotePath) {
    const std::string name = nameOf(remotePath);
    // The name goes into the command as it is, not through the URL, so it is checked here. A path
    // ending in a slash has no name and would send a bare DELE.
    if (name.empty() || hasControl(remotePath)) {
        FtpResult bad;
        bad.error = "nome de arquivo inválido"_cp;
        return bad;
    }
    std::string dir = dirOf(remotePath);
    Easy easy;
    prepare(easy, account_, impl_->share, ftpUrl(account_, dir));
    CURL* h = easy.get();
    const std::string cmd = "DELE " + name;
    curl_slist* quote = curl_slist_append(nullptr, cmd.c_str());
    // libcurl keeps only a pointer to the list, so the list must live until run returns.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> keep(quote, curl_slist_free_all);
    // After the change into the folder (a command given before it would
    // run in whatever folder the kept connection was left in).
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, quote);
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    Meter m;
    return run(easy, m);
}

FtpResult FtpSession::list(const std::string& remoteDir, std::vector<std::string>& lines, bool namesOnly) {
    lines.clear();
    std::string dir = remoteDir;
    // The final slash tells libcurl to list a folder; without it the last part would be fetched as
    // a file.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    Easy easy;
    prepare(easy, account_, impl_->share, ftpUrl(account_, dir));
    CURL* h = easy.get();
    std::string text;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, toText);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &text);
    if (namesOnly) curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    Meter m;
    FtpResult out = run(easy, m);
    out.bytes = std::int64_t(text.size());
    if (!out.ok) return out;
    // "a\r\nb" gives "a" and "b": the carriage return is dropped, blank lines are skipped, and a
    // last line without a line feed still counts. After a failure the caller's list stays empty,
    // even if some text arrived.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return out;
}

FtpResult FtpSession::size(const std::string& remotePath, std::int64_t& bytes) {
    bytes = -1;
    Easy easy;
    prepare(easy, account_, impl_->share, ftpUrl(account_, remotePath));
    CURL* h = easy.get();
    // The size is asked for without fetching the file.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    Meter m;
    FtpResult out = run(easy, m);
    curl_off_t len = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    if (out.ok) bytes = len;
    return out;
}

}  // namespace rv::net
