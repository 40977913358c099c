/*
 * Loads, wraps, edits and saves texts kept either as one record per line under a CHAVE key or in
 * the memo field TXT. QVMEMO is the editor: it fills rt().MMM, shows it in a dialog and stores it
 * through SAVE_MEMO or SALVA_TXT. MMM is the shared text and rt().SAIDA the shared change flag,
 * "S" after an edit and blank after a successful save. AJUSTA_TXT and JUST reflow text alone and
 * touch no table.
 */
#include "framework/memo.h"

#include <algorithm>
#include <filesystem>

#include "framework/areas.h"
#include "framework/descriptor.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/textbox.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"

namespace rv {

namespace {

const char* const kCrLf = "\r\n";

bool printableHigh(unsigned char c) {
    if (c < 0x80) return false;
    switch (c) {
    case 0x81: case 0x8D: case 0x8F: case 0x90: case 0x9D: case 0xA0: case 0xAD: return false;
    default: return true;
    }
}

bool endsWithAny(const std::string& s, const std::string& chars) {
    return !s.empty() && chars.find(s.back()) != std::string::npos;
}

// Keys whose deleted lines are recalled when none is visible.
bool recallForm(const std::string& key) {
    // Positions count from 1: "AB0000" passes here, "CE1000" passes the test below.
    if (substr(key, 3, 4) == "0000") return true;
    const std::string two = left(key, 2);
    return two.size() == 2 && std::string("CENRCORE").find(two) != std::string::npos && substr(key, 4, 3) == "000";
}

std::string aliasOf(const dbf::Table& t) {
    for (int n : areas::open())
        if (areas::table(n) == &t) return areas::alias(n);
    // A table open in no work area is named by its file, without folder and extension.
    return std::filesystem::path(t.path()).stem().string();
}

// Record numbers of the lines of `k` (at CHAVE's width) in the table's order.
std::vector<std::uint32_t> linesOf(dbf::Table& t, const std::string& k) {
    std::vector<std::uint32_t> out;
    const int ci = t.fieldIndex("CHAVE");
    // Needs an active order on CHAVE, where equal keys are neighbours: the walk stops at the first
    // other key. The table's position is moved.
    if (!t.seek(k, false)) return out;
    for (; !t.eof() && t.getText(ci) == k; t.skip()) out.push_back(t.recNo());
    return out;
}

void recallLines(dbf::Table& t, const std::string& k) {
    // Deleted records must be visible for linesOf to find them; the previous setting is put back
    // at the end.
    const bool hidden = dbf::deletedHidden();
    dbf::setDeletedHidden(false);
    std::vector<std::uint32_t> recs = linesOf(t, k);
    for (std::uint32_t n : recs) {
        t.goTo(n);
        if (!t.deleted()) continue;
        // A line whose lock the user gives up stays deleted, and the remaining ones are still
        // tried.
        if (!LOCK_WITH([&t, n] { return t.lockRecord(n); }, aliasOf(t))) continue;
        t.goTo(n);
        t.recall();
        t.commit();
        t.unlock();
    }
    dbf::setDeletedHidden(hidden);
}

// Collapses runs of blanks into one.
std::string singleBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

std::string justifyLine(std::string l) {
    l = trim(l);
    if (l.empty() || left(l, 10) == space(10)) return l;
    if (l.size() >= 60) return l;
    // Columns 50 to 59 are blank when the text has fewer than 50 characters, as at the end of a
    // paragraph; so only lines of 50 to 59 characters are stretched.
    if (isBlank(substr(padr(l, 60), 50, 10))) return l;
    if (endsWithAny(l, ".:") || l[0] == '.' || l[0] == '#') return l;
    if (l.size() <= 7 || l.find(' ', 7) == std::string::npos) return l;
    while (l.size() < 60) {
        bool added = false;
        // Each pass widens every gap by one blank, from the left, until 60 is reached. A line of
        // 57 characters with two gaps grows to 59 in the first pass and to 60 in the second, at
        // the left gap.
        for (std::size_t i = 6; i + 1 < l.size() && l.size() < 60; ++i) {
            if (l[i] == ' ' && l[i + 1] != ' ') {
                l.insert(i, 1, ' ');
                // Steps over the new blank; otherwise the same gap would match again and take all
                // the padding.
                i += 1;
                added = true;
            }
        }
        if (!added) break;
    }
    return l;
}

std::string toLf(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // CR LF counts as one break and a lone CR as another, so "a\r\nb\rc" makes three
            // lines.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string cleanGtfHeader(const std::string& text) {
    if (left(text, 3) != "GTF") return text;
    std::string out = text;
    for (int pass = 0; pass < 5; ++pass) {
        // Only the first line is searched; without a line break find_first_of gives npos, which
        // min turns into the size of the whole text.
        const std::size_t length = std::min(out.find_first_of("\r\n"), out.size());
        // Positions counted from 1.
        for (std::size_t p = length >= 2 ? length - 2 : 0; p >= 1; --p) {
            // The scan runs backwards, so the last matching byte ends the header and everything up
            // to it is cut: "GTF", a byte 1 and "Hello" leave "Hello". The line's final two
            // characters are not examined.
            const unsigned char c = static_cast<unsigned char>(out[p - 1]);
            if (c != ' ' && (c > 0xA8 || c < 23)) {
                out.erase(0, p);
                break;
            }
        }
    }
    return out;
}

bool memoLineStored(const std::string& line) {
    // The first five characters decide for the whole line. Blank or empty ones are stored; a line
    // that starts with nothing but control characters, or these mixed with blanks, is left out,
    // both on loading and on saving.
    const std::string first = padr(left(line, 5), 5);
    if (first == space(5)) return true;
    for (unsigned char c : first)
        if ((c >= 33 && c <= 126) || printableHigh(c)) return true;
    return false;
}

bool memoLineBlank(const std::string& line, int width) { return isBlank(left(line, std::max(width - 6, 1))); }

std::vector<std::string> wrapLines(const std::string& text, int width) {
    std::vector<std::string> out;
    const std::string lf = toLf(text);
    std::size_t at = 0;
    // A break at the very end adds no empty line, while one in the middle does: "a\n\nb" gives
    // "a", "" and "b". Empty text gives no lines.
    while (at < lf.size()) {
        std::size_t end = lf.find('\n', at);
        std::string line = lf.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? lf.size() : end + 1;
        while (int(line.size()) > width) {
            // The search starts at index `width` itself, so a word ending exactly there stays
            // whole: with width 5, "abcde fgh" gives "abcde" and "fgh".
            std::size_t cut = line.rfind(' ', std::size_t(width));
            // Without a usable blank the line is cut hard. A blank at index 0 does not count,
            // since it would produce an empty line. `width` must be at least 1, or nothing is
            // erased and the loop never ends.
            if (cut == std::string::npos || cut == 0) {
                out.push_back(line.substr(0, std::size_t(width)));
                line.erase(0, std::size_t(width));
            } else {
                out.push_back(line.substr(0, cut));
                line.erase(0, cut + 1);
            }
        }
        out.push_back(line);
    }
    return out;
}

std::string loadMemo(dbf::Table& t, const std::string& key, const std::string& insertText) {
    std::string insert = insertText;
    const int ci = t.fieldIndex("CHAVE");
    const std::string k = padr(key, t.field(ci).length);
    const bool counted = t.hasField("QTDLN");
    bool found = t.seek(k, false);
    // Deleted lines come back only when the key has no visible line and recallForm accepts it; the
    // seek is then repeated, since recallLines moves the table.
    if (!found && recallForm(key)) {
        recallLines(t, k);
        found = t.seek(k, false);
    }
    const int ti = t.fieldIndex("TEXTO");
    std::string out;
    for (; found && !t.eof() && t.getText(ci) == k; t.skip()) {
        const std::string line = t.getText(ti);
        if (trim(line) == "Narrow" || !memoLineStored(line)) continue;
        // The insert goes before the first such line and is then cleared, so it is used once. If
        // no line matches, it is added after the last one. An insert of a single character, such
        // as a blank, counts as none.
        if (insert.size() > 1 && left(line, 12) == ".TESTEMUNHAS") {
            out += insert + kCrLf + kCrLf;
            insert.clear();
        }
        if (counted) {
            // QTDLN counts the editor lines a record stands for, itself and the blank ones before
            // it: 3 gives two blank lines and then the text, 0 or 1 gives the text alone.
            for (std::int64_t i = 1; i < t.getInt("QTDLN"); ++i) out += std::string("    ") + kCrLf;
            out += (isBlank(line) ? std::string("    ") : trim(line)) + kCrLf;
        } else {
            out += trim(line) + kCrLf;
        }
    }
    if (insert.size() > 1) out += insert;
    if (out.size() < 10) out = space(10) + kCrLf;
    return out;
}

// Reuses the key's records in place: the j-th record takes the j-th line, missing records are
// appended and surplus ones deleted. An `area` of 0 or less means the current work area.
bool SAVE_MEMO(const std::string& text, const std::string& key, int width, int area) {
    dbf::Table* tp = areas::table(area > 0 ? area : areas::current());
    if (!tp) return false;
    dbf::Table& t = *tp;
    const std::string alias = aliasOf(t);
    const int ci = t.fieldIndex("CHAVE");
    const std::string k = padr(key, t.field(ci).length);
    const bool counted = t.hasField("QTDLN");

    struct Line {
        std::string text;
        int count;
        int seq;
    };
    std::vector<Line> want;
    std::vector<std::string> lines = wrapLines(text, width);
    if (lines.size() > 9999) lines.resize(9999);
    int count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!memoLineStored(line)) continue;
        if (!counted) {
            // Without QTDLN blank lines get records of their own, numbered by their place in the
            // text.
            want.push_back({line, 0, int(i + 1)});
            continue;
        }
        // With QTDLN blank lines are counted into the next line that has text: "A", "", "", "B"
        // becomes A with 1 and B with 3, which loadMemo expands again. The count stops at 20, and
        // blank lines after the last text leave no record.
        ++count;
        if (memoLineBlank(line, width)) continue;
        want.push_back({line, std::min(count, 20), int(want.size() + 1)});
        count = 0;
    }

    auto refused = [] {
        QV_ENTER(2, "O texto não foi gravado: outro usuário está gravando estes textos agora."_cp +
                        "\rO texto continua no editor; grave de novo em instantes."_cp);
        return false;
    };
    // Every line record of the key, and the append lock when lines are
    // added, before anything is written: all or nothing. Lines another
    // workstation added to the key meanwhile are locked too.
    std::vector<std::uint32_t> have;
    // Collects the records, locks them and collects again; only two equal lists end the loop,
    // since a line may have been added before the locks were complete. In the eleventh round
    // `held` starts false, so a key that keeps changing ends in a refusal.
    for (int round = 0;; ++round) {
        have = linesOf(t, k);
        bool held = round < 10;
        for (std::size_t j = 0; held && j < have.size(); ++j) {
            const std::uint32_t n = have[j];
            held = LOCK_WITH([&t, n] { return t.lockAlso(n); }, alias);
        }
        if (held && want.size() > have.size()) held = LOCK_WITH([&t] { return t.holdAppend(); }, alias);
        if (!held) {
            // Gives back whatever part of the locks was obtained; nothing has been written yet.
            t.unlock();
            return refused();
        }
        if (linesOf(t, k) == have) break;
    }
    std::vector<std::uint32_t> added;
    // Appending comes first because it can still fail: until it is done the existing lines are
    // untouched, and undoing means removing only the new records.
    for (std::size_t j = have.size(); j < want.size(); ++j) {
        if (!t.appendBlank()) {
            for (std::uint32_t n : added) {
                t.goTo(n);
                t.setText(ci, space(t.field(ci).length));  // never recalled into the key
                t.deleteRecord();
            }
            t.commit();
            t.unlock();
            return refused();
        }
        added.push_back(t.recNo());
        // The new record is locked as well, and stays so until the unlock at the end.
        t.lockAlso(t.recNo());
        t.setText(ci, k);
        t.setInt("SEQUE", want[j].seq);
        t.setText("TEXTO", want[j].text);
        if (counted) t.setInt("QTDLN", want[j].count);
    }
    for (std::size_t j = 0; j < have.size(); ++j) {
        t.goTo(have[j]);
        if (j >= want.size()) {
            t.deleteRecord();
            continue;
        }
        // Writes only real differences; padr brings the new text to the field's width, so trailing
        // blanks do not count as a change.
        if (t.getText("TEXTO") != padr(want[j].text, t.field(t.fieldIndex("TEXTO")).length))
            t.setText("TEXTO", want[j].text);
        if (counted && t.getInt("QTDLN") != want[j].count) t.setInt("QTDLN", want[j].count);
    }
    t.commit();
    t.unlock();
    // Tells QVMEMO that nothing is left to save, so leaving the editor does not ask.
    rt().SAIDA = " ";
    return true;
}

bool SALVA_TXT() {
    dbf::Table* t = areas::table(areas::current());
    if (!t || t->eof()) return false;
    // The lock waits and asks under the default policy. On a refusal MMM is unchanged, so the
    // caller can try again.
    if (!LOCK_REG()) return false;
    t->setMemo("TXT", rt().MMM);
    return LIB_REG();
}

// Joins wrapped lines back into paragraphs. `para` gathers text until a line that stands alone, or
// a short one ending in "." or ":", closes it. The paragraphs returned may be longer than the
// editor's width; SAVE_MEMO and JUST wrap them again.
std::string AJUSTA_TXT(const std::string& text) {
    const std::vector<std::string> lines = wrapLines(text, 61);
    std::string out, para;
    auto flush = [&] {
        if (!para.empty()) out += para + kCrLf;
        para.clear();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // The first four characters keep their blanks, so a small indent survives; a line indented
        // by four or more is left as it is.
        if (left(line, 4) != "    ") line = trim(left(line, 4) + singleBlanks(substr(line, 5)));
        // Marked and indented lines are never joined to their neighbours, nor is the last line,
        // which therefore also closes the open paragraph.
        const bool alone = left(line, 1) == ">" || left(line, 5) == "-----" || left(line, 5) == "_____" ||
                           left(line, 2) == "<<" || left(line, 4) == "    " || left(line, 8) == ".LOCADOR" ||
                           substr(line, 5, 16) == "USULAS ESPECIAIS" || i + 1 == lines.size();
        if (alone) {
            flush();
            out += line + kCrLf;
            continue;
        }
        if (!para.empty() && endsWithAny(para, ".:") && para.size() < 50) flush();
        if (para.empty()) {
            para = line;
        } else {
            const std::string next = alltrim(line);
            // A hyphen at the end is taken as a split word: "contra-" and "to" give "contrato". A
            // slash stays and joins without a blank: "e/" and "ou" give "e/ou".
            if (para.back() == '-') para = para.substr(0, para.size() - 1) + next;
            else if (para.back() == '/') para += next;
            else para += " " + next;
        }
        // From 50 characters on, a line ending in "." may just have been broken there by the
        // wrapping, so the paragraph stays open.
        if (endsWithAny(line, ".:") && line.size() < 50) flush();
    }
    flush();
    return out;
}

std::string JUST(const std::string& text) {
    std::string out;
    // The wrap width equals the width justifyLine fills, so no line arrives longer than its
    // target.
    for (const std::string& line : wrapLines(text, 60)) out += justifyLine(line) + kCrLf;
    return out;
}

void HELPMEMO() {
    DEF_FONTE();
    HouseDialog dlg("Editor de Textos", 0, 0, 17, 46, rt().OTELAO);
    dlg.setObjectName("HELPMEMO");
    dlg.setCentred(true);
    struct Row {
        const char* left;
        std::string right;
        const Rgb* colour;
    };
    // The rows keep pointers to these colours, so they must live as long as the list.
    const Rgb red{255, 0, 0}, green{0, 128, 0}, blue{0, 0, 255};
    const std::vector<Row> rows{
        {"PgUp ", "= Volta uma janela", nullptr},
        {"PgDn ", "= Avança uma janela"_cp, nullptr},
        {"^+PgUp", "= Vai p/início do texto"_cp, nullptr},
        {"^+PhDn", "= Vai p/final do texto", nullptr},
        {"^+C ", "= Guarda Texto Selecionado", nullptr},
        {"^+T ", "= Guarda Texto Todo", nullptr},
        {"^+V ", "= Cola Texto Guardado", nullptr},
        {". ", "= Na 1a posição ==> Negrito"_cp, nullptr},
        {"# ", "= Na 1a posição ==> Expandido"_cp, nullptr},
        {"@ ", "= Na 1a ou 2a pos.==> Vermelho", &red},
        {"$ ", "= Na 1a ou 2a pos.==> Verde", &green},
        {"% ", "= Na 1a ou 2a pos.==> Azul", &blue},
        {"^=Ctrl", "", nullptr},
    };
    double row = 0.6;
    for (const Row& r : rows) {
        SayOptions o;
        o.colour = r.colour;
        houseSay(&dlg, row, 2, r.left, o);
        if (!r.right.empty()) houseSay(&dlg, row, 10, r.right);
        row += 1.0;
    }
    houseButton(&dlg, row + 0.4, 18, "&Ok", [&dlg] { dlg.done(1); }, 40, 12);
    rt().ui->runDialog(dlg);
    DEF_FONTE("F");
}

namespace {

// The mere presence of the file is the switch; its content is not read.
bool markerInData(const std::string& name) { return !findInFolder(rt().DIRE_REDE, name).empty(); }

Rgb editorBackground() {
    const std::string root = hostPathOf("C:\\");
    // The first marker found wins: with both QVVIDEOA and QVVIDEOB present, the colour of QVVIDEOA
    // is used.
    if (!findInFolder(root, "QVVIDEOA").empty()) return {138, 200, 250};
    if (!findInFolder(root, "QVVIDEOB").empty()) return {128, 161, 255};
    if (!findInFolder(root, "QVVIDEOC").empty()) return {175, 255, 128};
    return rt().C_AMARELA;
}

}  // namespace

std::string QVMEMO(const MemoArgs& a) {
    Runtime& r = rt();
    const bool narrow = a.right < 60;
    // A narrow box also sets the width at which SAVE_MEMO wraps: right = 40 stores lines of up to
    // 40 characters, 60 and above store up to 60.
    const int lineWidth = narrow ? a.right : 60;
    // Modes below 4 work on line records, 4 and 5 on the memo field TXT; the others edit MMM as it
    // stands on entry.
    const bool lines = a.mode < 4;
    // A blank key over a work area that holds no text lines: the text in
    // MMM was composed by the caller; it is edited (and may be printed) but
    // stored nowhere.
    const dbf::Table* current = areas::table(areas::current());
    const bool composed = lines && isBlank(a.key) && !(current && current->hasField("CHAVE"));
    const bool readOnly = a.mode == 2 || a.mode == 4;
    const int saveArea = areas::current();
    int area = saveArea;
    if (lines) {
        std::string key = a.key;
        // With a second key the text is read under that key in readArea but saved under a.key, in
        // the area that is current after the optional switch to backArea.
        if (!isBlank(a.secondKey) && a.readArea > 0) {
            areas::select(a.readArea);
            key = a.secondKey;
        }
        dbf::Table* t = areas::table(areas::current());
        if (composed) r.MMM += a.insert;
        else r.MMM = t ? loadMemo(*t, key, a.insert) : space(10) + kCrLf;
        if (!isBlank(a.secondKey) && a.backArea > 0) areas::select(a.backArea);
        area = areas::current();
    } else if (a.mode == 4 || a.mode == 5) {
        dbf::Table* t = areas::table(areas::current());
        r.MMM = t && !t->eof() && t->hasField("TXT") ? t->getMemo("TXT") : std::string();
        if (a.insert.size() > 1) r.MMM += a.insert;
    }
    r.MMM = cleanGtfHeader(r.MMM);
    const bool saves = !composed && (a.mode == 0 || a.mode == 1 || a.mode == 3 || a.mode == 9);
    auto save = [&]() -> bool {
        if (saves) return SAVE_MEMO(r.MMM, a.key, lineWidth, area);
        if (a.mode == 5) {
            if (!SALVA_TXT()) return false;
            r.SAIDA = " ";
            return true;
        }
        // Modes that store nothing count as saved, so the change flag is cleared for them too.
        r.SAIDA = " ";
        return true;
    };
    r.SAIDA = " ";
    std::string andar = " ";
    // Runs again only when a save on leaving failed; the dialog is then rebuilt from MMM, which
    // still holds the edits.
    for (;;) {
        const bool tall = a.bottom - a.top > 12 ||
                          ((a.mode == 0 || a.mode == 3) && a.key == "I" && markerInData("KEVTXV.DBF"));
        const double height = narrow ? 12 : (tall ? 24 : 12);
        const double width = narrow ? a.right + 4.5 : 64.5;
        DEF_FONTE();
        HouseDialog dlg(a.title, 0, 0, height + 4, width + 2, r.OTELAO);
        dlg.setObjectName("QVMEMO");
        dlg.setCentred(true);
        // Long texts, or the marker QVFORMAT.QVI: the rich-text form, in
        // Courier and without the key help.
        const bool rich = r.MMM.size() > 30000 || markerInData("QVFORMAT.QVI");
        // The dialog is the parent and deletes the box, so there is no delete here.
        auto* edit = new TextBox(&dlg);
        edit->setObjectName("MMM");
        const layout::PxRect box = layout::toPixels(layout::browseBox(0.4, 1, width * 8, height * 13));
        edit->setGeometry(box.x, box.y, box.w, box.h);
        if (rich) {
            QFont courier("Courier New");
            courier.setPixelSize(12);
            edit->setFont(courier);
        } else {
            edit->setFont(QVGET());
        }
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        const Rgb bg = editorBackground();
        edit->setStyleSheet(QString("QPlainTextEdit { background: rgb(%1,%2,%3); color: black; }")
                                .arg(bg.r).arg(bg.g).arg(bg.b));
        edit->setText(r.MMM);
        edit->setReadOnly(readOnly);
        edit->moveCursor(QTextCursor::Start);
        // Connected after setText, so filling the box does not mark the text as changed.
        QObject::connect(edit, &QPlainTextEdit::textChanged, [&r] { r.SAIDA = "S"; });
        // The box and MMM are separate copies; every use of MMM after typing needs this first.
        auto take = [&] { r.MMM = cleanGtfHeader(edit->text()); };
        if (!a.footnote.empty()) {
            const QFont com = QVCOM();
            SayOptions o;
            o.font = &com;
            houseSay(&dlg, height + 0.6, 1, a.footnote, o);
        }
        const double row = height + 1.8;
        double col = 1;
        auto button = [&](const std::string& caption, std::function<void()> action) {
            houseButton(&dlg, row, col, caption, std::move(action), 40, 12);
            col += 10.5;
        };
        if (readOnly) {
            button("&Ok", [&] { dlg.done(0); });
        } else {
            button("&Salvar", [&] {
                take();
                // The dialog stays open whatever the result. After a refusal SAIDA keeps its "S",
                // so the modes that ask on leaving still do.
                save();
            });
            if (!narrow && (a.mode == 0 || a.mode == 3)) {
                if (a.key == "I" && markerInData("KEVTXV.DBF")) {
                    // Nothing is printed here: the letter in `andar` goes back to the caller once
                    // the dialog has closed.
                    button("&Imprimir", [&] { andar = "I", take(), dlg.done(1); });
                    button("&Arq.DOC", [&] { andar = "W", take(), dlg.done(1); });
                } else {
                    button("&Imprimir", [&] { andar = "I", take(), dlg.done(1); });
                }
            }
            button("&Sair", [&] {
                take();
                dlg.done(0);
            });
            if (!rich) button(narrow ? "&Ajuda" : "Ajuda", [] { HELPMEMO(); });
            if (!narrow && (a.align || markerInData("QVALINHA.QVI"))) {
                button("Ajustar", [&] {
                    // Fetches the typed text first; without this the reflow would start from an
                    // older MMM and lose the latest edits.
                    take();
                    edit->setText(AJUSTA_TXT(r.MMM));
                });
                button("Alinhar", [&] {
                    take();
                    edit->setText(JUST(r.MMM));
                });
            }
            if (!narrow && width > 50) {
                button("Cortar", [&] { edit->cut(); });
                button("Copiar", [&] { edit->copy(); });
                button("Colar", [&] { edit->paste(); });
            }
        }
        edit->setFocus();
        r.ui->runDialog(dlg);
        // Also covers a dialog closed without any of the buttons that call take().
        take();
        DEF_FONTE("F");
        if (readOnly) break;
        // Modes 3 and 9 store through the save button alone; leaving them with changes does not
        // ask.
        const bool asks = a.mode == 0 || a.mode == 1 || a.mode == 5 || a.mode == 99;
        if (asks && r.SAIDA == "S" && QV_ENTER(3, "Texto alterado. Deseja SALVA-LO ?") == 1) {
            // Mode 99 leaves the storing to the caller: Yes turns SAIDA blank, No leaves it at
            // "S", and the value is returned through `andar` below.
            if (a.mode == 99) {
                r.SAIDA = " ";
                break;
            }
            if (!save()) continue;  // not stored: the text stays in the editor
        }
        break;
    }
    if (a.mode == 99) andar = r.SAIDA;
    r.ANDAR = andar;
    // Selects the area used for saving, which after a read with a second key need not be the one
    // current on entry.
    areas::select(area);
    return andar;
}

}  // namespace rv
