/*
 * Writes, lists, checks and extracts zip archives with libzip, reporting failures as a bool plus
 * an optional reason text. listZip gathers the entry data that verifyZip and extractZip judge
 * before they open the archive again for its contents. Both then read through readEntry, which
 * hands the decoded bytes to a callback, so one only counts them while the other writes them to
 * disk. Entries are matched by index between the two openings, so the list must keep the archive's
 * order. writeZip runs verifyZip on its own temporary file before renaming it over the target.
 */
#include "platform/archive/zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>

namespace rv::archive {

namespace fs = std::filesystem;

namespace {

// Callers may pass a null pointer when they don't want the reason.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The text belongs to the archive handle, so callers copy it through here before zip_discard frees
// the handle.
std::string zipReason(zip_t* za) {
    const char* s = za ? zip_strerror(za) : nullptr;
    return s ? s : "";
}

// Works byte by byte; the unsigned char parameter keeps bytes above 0x7F within the range tolower
// accepts.
std::string foldCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool isDirectoryEntry(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// A temporary name beside the target, unique to this process and call.
fs::path temporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                       std::to_string(counter++) + ".tmp";
    // Staying in the target's folder keeps the later rename within one directory, where it can
    // replace the target in a single step.
    return target.parent_path() / name;
}

// Shared by the two libzip callbacks during zip_close. The progress callback cannot return a
// verdict, so it records the refusal here and the cancel callback passes it on.
struct CloseState {
    const ZipProgress* progress = nullptr;
    bool cancelled = false;
};

void onProgress(zip_t*, double fraction, void* ud) {
    auto* st = static_cast<CloseState*>(ud);
    // A missing or empty progress function never cancels. Once set, the flag is not reset, even if
    // a later call returns true.
    if (st->progress && *st->progress && !(*st->progress)(fraction)) st->cancelled = true;
}

int onCancel(zip_t*, void* ud) { return static_cast<CloseState*>(ud)->cancelled ? 1 : 0; }

// Reads one entry to its end, handing its bytes to `sink` (false stops the
// read). A WinZip AES entry of the second kind (AE-2, written by 7-Zip and
// WinZip) stores no CRC (0 by design; the authentication code checks the
// data instead), which libzip's CRC check takes for damage: such an entry is
// read decrypted but still compressed (libzip checks the authentication
// code) and inflated here. Returns "" when the entry was read whole, else
// the reason.
std::string readEntry(zip_t* za, std::uint64_t index, const std::string& password,
                      const std::function<bool(const char*, std::size_t)>& sink) {
    zip_stat_t st;
    // libzip marks in st.valid which fields it filled in, so each field is tested together with
    // its bit.
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0) return zipReason(za);
    const bool aes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                     (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
                      st.encryption_method == ZIP_EM_AES_256);
    // An empty file truly has CRC 0, so a zero counts as "no CRC" just when the size is known and
    // above 0.
    const bool noCrc = (st.valid & ZIP_STAT_CRC) && st.crc == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > 0;
    // Stored AE-2 entries need no inflating and take the plain read below; other compression
    // methods are refused, as only deflate is undone here.
    const bool inflateHere = aes && noCrc && st.comp_method == ZIP_CM_DEFLATE;
    if (aes && noCrc && st.comp_method != ZIP_CM_DEFLATE && st.comp_method != ZIP_CM_STORE)
        return "m\xe9todo de compress\xe3o n\xe3o suportado";
    // With ZIP_FL_COMPRESSED libzip decrypts but leaves the data deflated. An empty password is
    // passed as null, meaning none.
    zip_file_t* zf = zip_fopen_index_encrypted(za, index, inflateHere ? ZIP_FL_COMPRESSED : 0,
                                               password.empty() ? nullptr : password.c_str());
    if (!zf) return zipReason(za);
    std::vector<char> buf(1 << 16);
    std::string why;
    zip_int64_t got;
    if (!inflateHere) {
        while ((got = zip_fread(zf, buf.data(), buf.size())) > 0)
            if (!sink(buf.data(), std::size_t(got))) break;
        // The loop ends with got at 0 for the end of the entry, below 0 for a read error, or still
        // above 0 when the sink refused a block.
        if (got < 0) why = zip_file_strerror(zf);
        else if (got > 0) why = "interrompido";
        zip_fclose(zf);
        return why;
    }
    z_stream zs{};
    // Negative window bits select raw deflate: zip entries carry no zlib header or trailer.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
        zip_fclose(zf);
        return "zlib";
    }
    std::vector<char> out(1 << 16);
    int rc = Z_OK;
    bool stopped = false;
    while (rc != Z_STREAM_END && !stopped && (got = zip_fread(zf, buf.data(), buf.size())) > 0) {
        zs.next_in = reinterpret_cast<Bytef*>(buf.data());
        zs.avail_in = uInt(got);
        // One input block can expand to many output blocks, so inflate runs again with a fresh
        // output buffer while input remains.
        while (zs.avail_in > 0 && rc != Z_STREAM_END) {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = uInt(out.size());
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) break;
            if (!sink(out.data(), out.size() - zs.avail_out)) {
                stopped = true;
                break;
            }
        }
        if (rc != Z_OK && rc != Z_STREAM_END) break;
    }
    // The order matters: a read error or a refusal by the sink also leaves rc short of
    // Z_STREAM_END and would otherwise be reported as damaged data.
    if (got < 0) why = zip_file_strerror(zf);
    else if (stopped) why = "interrompido";
    else if (rc != Z_STREAM_END) why = "dados compactados danificados";
    else {
        // Read to the end so that libzip checks the authentication code.
        while ((got = zip_fread(zf, buf.data(), buf.size())) > 0) {
        }
        if (got < 0) why = zip_file_strerror(zf);
    }
    inflateEnd(&zs);
    zip_fclose(zf);
    return why;
}

}  // namespace

// "docs/a.txt" gives "a.txt"; a name ending in a separator gives an empty string.
std::string entryBareName(const std::string& name) {
    auto p = name.find_last_of("/\\");
    return p == std::string::npos ? name : name.substr(p + 1);
}

// Judges the name as stored, before it is cut to its bare part. Both kinds of slash count as
// separators, whatever system made the archive.
bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.size() > 1024) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.find(':') != std::string::npos) return false;  // drive letters, streams
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Nothing reaches the disk until zip_close, so the failures before it just discard the handle,
// while those after it also remove the temporary file.
bool writeZip(const fs::path& target, const std::vector<ZipSource>& files, const ZipOptions& options,
              std::string* error) {
    const fs::path temp = temporaryBeside(target);
    std::error_code ec;
    fs::remove(temp, ec);
    int zerr = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        setError(error, "N\xe3o foi poss\xedvel criar " + target.string() + ": " + zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    // Asked before any file is added, because libzip can be built without AES support.
    if (!options.password.empty() && !zip_encryption_method_supported(ZIP_EM_AES_256, 1)) {
        zip_discard(za);
        setError(error, "Criptografia AES-256 n\xe3o dispon\xedvel.");
        return false;
    }
    std::vector<ZipEntryInfo> expected;
    std::set<std::string> names;
    for (const ZipSource& f : files) {
        // Names differing only in case count as the same: after "A.txt", an "a.TXT" is skipped
        // without an error and is not added to expected either.
        if (!names.insert(foldCase(f.name)).second) continue;  // stored without folders: first one wins
        struct stat st {};
        // Follows symbolic links, so a link to a regular file is accepted; folders and devices are
        // not.
        if (::stat(f.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            zip_discard(za);
            setError(error, "Arquivo n\xe3o encontrado: " + f.file.string());
            return false;
        }
        // Start 0 and length -1 mean the whole file. Its contents are read during zip_close, so
        // the file must stay in place until then.
        zip_source_t* src = zip_source_file(za, f.file.c_str(), 0, -1);
        zip_int64_t idx = src ? zip_file_add(za, f.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            // A successful zip_file_add takes ownership of the source; after a failure it is still
            // ours to free.
            if (src) zip_source_free(src);
            std::string why = zipReason(za);
            zip_discard(za);
            setError(error, "Falha ao incluir " + f.file.string() + ": " + why);
            return false;
        }
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(options.level));
        if (!options.password.empty() &&
            zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, options.password.c_str()) != 0) {
            std::string why = zipReason(za);
            zip_discard(za);
            setError(error, "Falha ao criptografar " + f.name + ": " + why);
            return false;
        }
        // Keeps the size seen now. A file that grows or shrinks before the close therefore fails
        // the comparison in verifyZip.
        expected.push_back({f.name, std::uint64_t(st.st_size), !options.password.empty()});
    }
    CloseState state;
    state.progress = &options.progress;
    // The callbacks keep a pointer to state, which has to outlive zip_close. The 0.005 asks for a
    // call at about every half percent of progress.
    zip_register_progress_callback_with_state(za, 0.005, onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(za, onCancel, nullptr, &state);
    if (zip_close(za) != 0) {
        std::string why = state.cancelled ? std::string("cancelado") : zipReason(za);
        // A failed zip_close leaves the handle open, so it must still be discarded; a successful
        // one has already freed it.
        zip_discard(za);
        fs::remove(temp, ec);
        setError(error, "Falha ao gravar " + target.string() + ": " + why);
        return false;
    }
    // The refusal can come with the last progress call, too late for libzip to ask onCancel again,
    // so a completed close is checked as well.
    if (state.cancelled) {
        fs::remove(temp, ec);
        setError(error, "Falha ao gravar " + target.string() + ": cancelado");
        return false;
    }
    // An archive with no entries is not written by libzip at all.
    if (!fs::exists(temp)) {
        setError(error, "Nenhum arquivo para compactar.");
        return false;
    }
    std::string why;
    // Reads the archive back with the same password and compares it with expected, entry by entry,
    // while the target is still untouched.
    if (!verifyZip(temp, options.password, &expected, &why)) {
        fs::remove(temp, ec);
        setError(error, "Arquivo compactado com defeito (" + why + "): " + target.string());
        return false;
    }
    int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    fs::rename(temp, target, ec);
    if (!synced || ec) {
        fs::remove(temp, ec);
        setError(error, "Falha ao gravar " + target.string());
        return false;
    }
    return true;
}

bool listZip(const fs::path& zip, std::vector<ZipEntryInfo>& entries, std::string* error) {
    entries.clear();
    int zerr = 0;
    // ZIP_CHECKCONS adds stricter consistency checks on the archive's structure, so some files
    // that would open without it are refused here.
    zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        setError(error, std::string("arquivo compactado ileg\xedvel: ") + zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_GUESS lets libzip detect the name's encoding and return it as UTF-8.
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !st.name) {
            setError(error, zipReason(za));
            zip_discard(za);
            return false;
        }
        ZipEntryInfo info;
        info.name = st.name;
        // An unknown size is listed as 0; the readers later compare the bytes they get with this
        // value.
        info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        info.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        info.directory = isDirectoryEntry(info.name);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // The upper 16 bits hold the Unix file mode only when the entry was made on Unix.
        // Attributes 0xA1FF0000, for example, give mode 0xA1FF (octal 120777), a symbolic link.
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            mode_t mode = mode_t(attributes >> 16);
            info.symlink = S_ISLNK(mode);
            info.directory = info.directory || S_ISDIR(mode);
        }
        entries.push_back(std::move(info));
    }
    // The archive was only read, so discarding is enough to release it.
    zip_discard(za);
    return true;
}

bool verifyZip(const fs::path& zip, const std::string& password, const std::vector<ZipEntryInfo>* expected,
               std::string* error) {
    std::vector<ZipEntryInfo> entries;
    if (!listZip(zip, entries, error)) return false;
    if (expected) {
        // Equal counts are checked first, so that the loop can index both lists together.
        if (entries.size() != expected->size()) {
            setError(error, "n\xfamero de arquivos difere");
            return false;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Compared position by position, so the order has to match too; writeZip fills
            // expected in the order it adds entries.
            if (entries[i].name != (*expected)[i].name || entries[i].size != (*expected)[i].size) {
                setError(error, "arquivo " + (*expected)[i].name + " difere");
                return false;
            }
        }
    }
    int zerr = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY, &zerr);
    if (!za) {
        setError(error, "arquivo compactado ileg\xedvel");
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint64_t total = 0;
        // The data is only counted. Reading to the end is what makes libzip run its own checks.
        std::string why = readEntry(za, i, password, [&](const char*, std::size_t n) {
            total += n;
            return true;
        });
        // Catches an entry that decoded without an error but to a different length than listed.
        if (!why.empty() || total != entries[i].size) {
            setError(error, entries[i].name + ": " + (why.empty() ? std::string("tamanho difere") : why));
            zip_discard(za);
            return false;
        }
    }
    zip_discard(za);
    return true;
}

// Works in two passes: the first judges the entry list and picks indexes without touching the
// folder, the second writes the picked entries. A refusal in the first pass therefore leaves no
// file behind.
bool extractZip(const fs::path& zip, const fs::path& folder, const std::vector<std::string>& names,
                const std::string& password, std::vector<fs::path>* written, std::string* error,
                const ExtractLimits& limits) {
    std::vector<ZipEntryInfo> entries;
    if (!listZip(zip, entries, error)) return false;
    if (entries.size() > limits.maxEntries) {
        setError(error, "arquivo compactado com arquivos demais");
        return false;
    }
    std::set<std::string> wanted;
    // Requested names are cut to their bare part and folded, so "Docs/A.TXT" asks for "a.txt".
    // Names that match no entry are not reported, and the call can succeed with nothing written.
    for (const std::string& n : names) wanted.insert(foldCase(entryBareName(n)));
    std::vector<std::size_t> chosen;
    std::uint64_t total = 0;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntryInfo& e = entries[i];
        if (!isSafeEntryName(e.name)) {
            setError(error, "nome inv\xe1lido no arquivo compactado: " + e.name);
            return false;
        }
        if (e.symlink) {
            setError(error, e.name + ": link simb\xf3lico n\xe3o \xe9 aceito");
            return false;
        }
        if (e.directory) continue;
        // Stored without folders, two entries of one bare name would land
        // on one file: which one is meant cannot be told.
        if (!seen.insert(foldCase(entryBareName(e.name))).second) {
            setError(error, entryBareName(e.name) + ": nome repetido no arquivo compactado");
            return false;
        }
        if (!wanted.empty() && !wanted.count(foldCase(entryBareName(e.name)))) continue;
        // Only chosen entries add to total, and reaching a limit exactly is allowed. With the
        // defaults, four entries of 4 GiB fill the 16 GiB total and a fifth is refused.
        if (e.size > limits.maxEntry || (total += e.size) > limits.maxTotal) {
            setError(error, "arquivo grande demais no arquivo compactado: " + e.name);
            return false;
        }
        chosen.push_back(i);
    }
    int zerr = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY, &zerr);
    if (!za) {
        setError(error, "arquivo compactado ileg\xedvel");
        return false;
    }
    std::vector<fs::path> made;
    // Removes the files made so far, releases the archive and returns false, so callers can return
    // its result directly. The output descriptor must be closed before calling it.
    auto fail = [&](const std::string& why) {
        std::error_code ec;
        for (const fs::path& p : made) fs::remove(p, ec);
        zip_discard(za);
        setError(error, why);
        return false;
    };
    for (std::size_t i : chosen) {
        const ZipEntryInfo& e = entries[i];
        fs::path out = folder / entryBareName(e.name);
        // An existing file is emptied and reused, but O_NOFOLLOW makes the open fail if the last
        // path part is a symbolic link.
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return fail("N\xe3o foi poss\xedvel gravar " + out.string() + ": " + std::strerror(errno));
        // Recorded before any data is written, so that fail also removes a half-written file.
        if (std::find(made.begin(), made.end(), out) == made.end()) made.push_back(out);
        std::uint64_t count = 0;
        bool ok = true;
        std::string why = readEntry(za, i, password, [&](const char* p, std::size_t n) {
            count += n;
            // Checked before each block is written: the listed size was only a claim, and data
            // running past it stops the read here.
            if (count > e.size || count > limits.maxEntry) return ok = false;
            while (n > 0) {
                // write may take only part of the block or be interrupted by a signal; the loop
                // carries on from the first unwritten byte.
                ssize_t w = ::write(fd, p, n);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return ok = false;
                p += w;
                n -= std::size_t(w);
            }
            return true;
        });
        // Delayed write errors can surface in fsync or close, so both results count. They are
        // separate statements so that the descriptor is closed even after a failed fsync.
        if (::fsync(fd) != 0) ok = false;
        if (::close(fd) != 0) ok = false;
        // An entry that ends early passes the limit test in the sink, so the final count has to
        // equal the listed size too.
        if (!why.empty() || !ok || count != e.size)
            return fail("Falha ao extrair " + e.name + (why.empty() ? std::string() : ": " + why));
    }
    zip_discard(za);
    // Set on full success only; after a failure the caller's list keeps its old contents.
    if (written) *written = made;
    return true;
}

}  // namespace rv::archive
