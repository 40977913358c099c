// Saving the previewed report: a PDF of its pages, or the spreadsheet of
// the text-report buffer.
#include <filesystem>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "output/outfiles.h"
#include "output/preview.h"
#include "output/printer.h"
#include "output/xls.h"
#include "platform/dbf/table.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/print/render.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace fs = std::filesystem;

namespace rv {

using outfiles::plainName;
using outfiles::withSlash;

namespace {

// Leading blanks are allowed, so an indented rule counts as well.
bool isRule(const std::string& s) { return ltrim(s).rfind("-----------", 0) == 0; }
// Matches on the common prefix, so variants such as PAGINA2 and PAGINAN are markers too.
bool isMarker(const std::string& s) { return s.rfind("PAGINA", 0) == 0; }



std::string upperExt(const std::string& s) {
    // Takes the last four characters, dot included: "a.pdf" gives ".PDF", while "x.jpeg" gives
    // "JPEG" and matches neither extension tested here. Shorter names give an empty string.
    return s.size() >= 4 ? asciiUpper(s.substr(s.size() - 4)) : std::string();
}

bool exists(const std::string& p) { return statFile(p).exists; }

// The buffer's lines (records not deleted, in order).
std::optional<std::vector<std::string>> readBuffer() {
    const std::string file = findInFolder(rt().DIR_TEMP, "QVPRINT.DBF").str();
    if (file.empty()) return std::nullopt;
    // An area that already holds the buffer is reused, because the report opens it exclusively and
    // a second open would conflict with that.
    int area = areas::byAlias("QVPRINT");
    int was = areas::current();
    bool opened = false;
    std::vector<std::string> lines;
    try {
        if (!area) {
            areas::select(97);
            areas::open(file, "QVPRINT", dbf::OpenMode::Exclusive);
            area = 97;
            opened = true;
        }
        dbf::Table* t = areas::table(area);
        std::uint32_t keep = t->recNo();
        for (std::uint32_t n = 1; n <= t->recCount(); ++n) {
            t->goTo(n);
            if (!t->deleted()) lines.push_back(t->getText("DES"));
        }
        // Puts the reader back where it was, but only on a real record; the pointer may have been
        // past the end or on none.
        if (keep >= 1 && keep <= t->recCount()) t->goTo(keep);
    } catch (const std::exception&) {
        areas::select(was);
        return std::nullopt;
    }
    // Closes only an area opened here, so a buffer that belongs to a running report stays open.
    if (opened) areas::close(area);
    areas::select(was);
    return lines;
}

}  // namespace

// Removes the page furniture of a text report so that the body rows run on without breaks. Lines
// are first flagged and then copied, so the look-ahead always sees the whole buffer.
std::vector<std::string> spreadsheetLines(const std::vector<std::string>& buffer) {
    const size_t n = buffer.size();
    std::vector<bool> drop(n, false);
    // These are normally the settings line and the first page marker. The first page's title and
    // headings come after them and survive, so the sheet keeps one set of headings.
    for (size_t i = 0; i < std::min<size_t>(2, n); ++i) drop[i] = true;
    for (size_t i = 2; i < n; ++i) {
        const std::string& s = buffer[i];
        if (!isMarker(s)) continue;
        drop[i] = true;
        if (isBlank(substr(s, 10, 3))) continue;  // a marker without a title goes alone
        size_t last = i;
        char c9 = s.size() >= 9 ? s[8] : ' ';
        // A digit in column 9 says how many lines the page header takes: "3" drops the marker and
        // the next three.
        if (c9 >= '1' && c9 <= '9') {
            last = i + size_t(c9 - '0');
        } else if (i + 4 < n && isRule(buffer[i + 4])) {
            // The rule under the title; the column headings and their rule
            // follow only when the marker says so ("*" in column 9).
            last = i + 4;
            // With one heading line the second rule is at i + 6. With two, i + 6 is the second
            // heading, so the range grows to the rule at i + 7.
            if (c9 == '*') {
                last += 2;
                if (last < n && !isRule(buffer[last])) ++last;
            }
        } else {
            // When the rule is not four lines down, everything up to the first later rule goes. If
            // there is none, only the marker is dropped.
            for (size_t j = i + 1; j < n; ++j)
                if (isRule(buffer[j])) {
                    last = j;
                    break;
                }
        }
        for (size_t j = i + 1; j <= last && j < n; ++j) drop[j] = true;
        // Resumes after the dropped block; the limit keeps the index inside the buffer when a
        // marker promises more lines than exist.
        i = std::max(i, std::min(last, n - 1));
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i)
        if (!drop[i]) out.push_back(buffer[i]);
    return out;
}

std::string BuildPdf(const std::vector<std::string>& pages, const std::string& output, int from, int to) {
    // An earlier file of that name goes first, so a failed run does not leave an old PDF that
    // looks like the new one.
    discardFile(output);
    std::string err;
    if (!print::writePdf(pages, output, {from, to}, &err)) return "";
    return output;
}

std::string PDFPAGE(const std::string& pageFile, const std::string& output) {
    std::string in = pageFile;
    if (upperExt(in) != ".EMF") in += ".emf";
    // Without a name the PDF goes to the temporary folder under MUSU, so a later call for the same
    // MUSU replaces it.
    std::string out = output.empty() ? withSlash(rt().DIR_TEMP) + alltrim(rt().MUSU) + ".PDF" : output;
    if (upperExt(out) != ".PDF") out += ".PDF";
    return BuildPdf({in}, out);
}

std::string GeraArq(QWidget* dialog, int range, int from, int to, const std::string& callMode,
                    const std::string& kind) {
    (void)dialog;
    // Returns the host path of the written file, or an empty string when the operator refuses or
    // something fails. Silent mode drops the overwrite question and the success message, but
    // failures are still shown.
    PreviewWindow* w = openPreview();
    Runtime& r = rt();
    PreviewFiles& pf = previewFiles();
    const bool silent = callMode == "*";
    const bool xls = kind == "*";
    const TPrinter* o = w ? &w->printer() : currentPrinter();
    const std::vector<std::string> pages = o ? o->aMeta : std::vector<std::string>{};
    const int count = int(pages.size());
    // Range 2 needs an open preview to know the current page. Without one it falls to the last
    // branch, where zero or negative limits open up to the first and last page.
    if (range == 2 && w) {
        from = to = w->page();
    } else if (range == 1) {
        from = 1, to = count;
    } else {
        if (from <= 0) from = 1;
        if (to <= 0) to = count;
    }
    // The folder is never cut: a long path stays whole.
    std::string dir = withSlash(alltrim(pf.DIRARQ));
    // The target as shown (program text) and as the file system names it
    // (the folder is a host path; the name is turned to the host's UTF-8).
    std::string target, hostTarget;
    // A silent caller's folder and name are used as they stand. The extension is added later
    // regardless, so "ANEXO" becomes "ANEXO.PDF" and the name should come without one.
    if (silent) {
        target = dir + alltrim(pf.NOMARQ);
        hostTarget = dir + cp1252ToUtf8(alltrim(pf.NOMARQ));
    } else {
        std::string name = plainName(alltrim(pf.NOMARQ));
        if (name.empty()) name = plainName(alltrim(o ? o->cDocument : std::string()));
        if (name.empty()) name = "ANEXO";
        // The old extension is cut so that it follows the chosen kind: "REL.PDF" saved as a
        // spreadsheet becomes "REL.XLS".
        if (upperExt(name) == ".PDF" || upperExt(name) == ".XLS") name = name.substr(0, name.size() - 4);
        // A leading slash, a backslash or a drive such as "C:" marks a full path; anything else
        // goes under QVARQUI in the temporary folder.
        bool rooted = !dir.empty() && (dir[0] == '/' || dir[0] == '\\' || (dir.size() > 1 && dir[1] == ':'));
        if (!rooted) dir = withSlash(r.DIR_TEMP) + "QVARQUI/" + dir;
        try {
            dir = withSlash(hostPath(dir).string());
        } catch (const FileError& e) {
            QV_ENTER(2, e.what());
            return "";
        }
        makeFolder(dir);
        target = dir + name;
        hostTarget = dir + cp1252ToUtf8(name);
    }
    const std::string ext = xls ? ".XLS" : ".PDF";
    const std::string file = target + ext;
    const std::string hostFile = hostTarget + ext;
    if (!silent && !findInFolder(r.DIRE_REDE, "DEVAZES").empty())
        QV_ENTER(2, (pages.empty() ? std::string() : pages[0]) + "\r" + target);
    // Asked before the old file is discarded, so answering no leaves it untouched.
    if (!silent && exists(hostFile) && QV_ENTER(3, "Arquivo " + file + "\rja existe. Continua?") != 1) return "";
    if (!discardFile(hostFile)) {
        QV_ENTER(2, "Arquivo: " + target + "\rem uso, informar outro nome.");
        return "";
    }
    bool ok = false;
    std::string why;
    if (!xls) {
        // The PDF is made in a scratch file of the private folder, then
        // copied to its place.
        std::string scratch = withSlash(r.DIR_TEMP) + "EMAIL.PDF";
        // An old scratch file that cannot be removed is stepped over: EMAIL.PDF, then EMAIL1.PDF
        // and so on up to EMAIL99.PDF.
        for (int i = 1; exists(scratch) && i < 100; ++i) {
            if (discardFile(scratch)) break;
            scratch = withSlash(r.DIR_TEMP) + "EMAIL" + std::to_string(i) + ".PDF";
        }
        std::string err;
        if (print::writePdf(pages, scratch, {from, to}, &err)) {
            try {
                copyFileAtomic(scratch, hostFile);
                ok = exists(hostFile);
            } catch (const FileError& e) {
                why = e.what();
            }
            // The scratch file goes whether or not the copy succeeded; the reason for a failed
            // copy is already in why.
            discardFile(scratch);
        } else {
            why = err;
        }
    } else {
        auto buffer = readBuffer();
        if (!buffer) return "";  // the buffer cannot be opened: nothing happens
        QV_AGUARDE("Preparando XLS");
        if (!findInFolder(r.DIRE_REDE, "DEVAZE").empty()) {
            std::string dump;
            for (const auto& l : *buffer) dump += l + "\r\n";
            try {
                atomicReplace(withSlash(r.DIR_TEMP) + "tovu.txt", dump);
            } catch (const FileError&) {
            }
        }
        // The writer's result alone is not enough: the file must also be there on disk.
        ok = GERAXLS(hostFile, "Descricao", spreadsheetLines(*buffer)) && exists(hostFile);
        QV_AGUARDE("", 0);
    }
    if (!ok) {
        QV_ENTER(2, "Não foi possível gerar o arquivo"_cp + "\r" + file + (why.empty() ? "" : "\r" + why));
        return "";
    }
    if (!silent) QV_ENTER(2, "Gerado arquivo\r" + file);
    return hostFile;
}

}  // namespace rv
