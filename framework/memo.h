#pragma once
// Long texts kept in line tables (the memo line store) and the long-text
// editor QVMEMO.
//
// A line table is any table with the fields CHAVE (the text's key), SEQUE
// (line number), TEXTO (one line) and optionally QTDLN (the number of text
// lines the record stands for: 1 + the blank lines before it, at most 20),
// open in a work area in an order whose key begins with CHAVE. Keys are
// compared at CHAVE's full width, so the text of "12" is never the text of
// "123".
//
// Store rule: a line is stored when one of its first five characters is
// printable (ASCII 33 to 126, or a printable Windows-1252 character above
// 127, so "   É o caso" is kept) or when it begins with five blanks; a line
// whose first (width - 6) characters are blank counts as blank. Without
// QTDLN every stored line has its own record; with QTDLN blank lines have no
// record and are counted into the next non-blank one.
//
// A save is all or nothing for its key: every line record of the key (and the
// append lock, when lines are added) is locked before anything is written;
// when a lock or an append is refused the stored lines stay exactly as they
// were, the text stays in the editor and the user is told. Texts of other
// keys are saved meanwhile by other workstations undisturbed.
#include <string>
#include <vector>

namespace rv {

namespace dbf {
class Table;
}

// The store rule and the blank rule of one line.
bool memoLineStored(const std::string& line);
bool memoLineBlank(const std::string& line, int width);

// The lines of `text` (CR LF, CR or LF ends a line) wrapped at `width`
// characters at the last blank that fits (a word longer than the width is
// cut); a text ending in a line end has no empty last line.
std::vector<std::string> wrapLines(const std::string& text, int width);

// The text of `key` in the line table `t` (its controlling order), lines
// ended by CR LF, as the editor loads it: the store rule applied, lines
// "Narrow" skipped, `insert` (when longer than one character) put before a
// line ".TESTEMUNHAS" or else at the end, blank lines of QTDLN as four
// blanks; a text shorter than 10 characters becomes 10 blanks and CR LF.
// A key of the recall form (characters 3-6 "0000", or characters 1-2 one of
// CE, EN, NR, RC, CO, OR, RE and 4-6 "000") with no visible line has its
// deleted lines recalled first.
std::string loadMemo(dbf::Table& t, const std::string& key, const std::string& insert = "");

// A text beginning "GTF" less its leading header of non-text characters, as
// the editor shows and keeps it: five times, the last character of the first
// line (from its length minus 2 backwards) that is not blank and is above
// "\xa8" or below code 23 is found and the text up to it is cut. Other texts
// are returned unchanged.
std::string cleanGtfHeader(const std::string& text);

// SAVE_MEMO: stores `text` as the lines of `key` in the line table of work
// area `area` (0: the current one), wrapped at `width`. True when stored;
// false after telling the user (the stored lines unchanged). SAIDA becomes
// " " after a save.
bool SAVE_MEMO(const std::string& text, const std::string& key, int width = 60, int area = 0);

// SALVA_TXT: MMM into the memo field TXT of the current record, under its
// lock; false after telling the user.
bool SALVA_TXT();

// AJUSTA_TXT: the text re-flowed into paragraphs (lines wrapped at 61 first):
// a line that begins with ">", "-----", "_____", "<<" or four blanks, or
// ".LOCADOR", or "USULAS ESPECIAIS" from character 5, and the last line stand
// alone; the others are joined (after a trailing "-" without it and without a
// blank, after "/" without a blank, else with one blank); a line ending in
// "." or ":" shorter than 50 characters ends its paragraph.
std::string AJUSTA_TXT(const std::string& text);

// JUST: each line of the text (wrapped at 60) widened to 60 columns by blanks
// added after the gaps between words from column 7 on, in repeated passes;
// empty lines, lines beginning with ten blanks or shorter than 50, lines of
// 60, lines ending in "." or ":" or beginning with "." or "#", and lines with
// no blank after column 7 stay as they are.
std::string JUST(const std::string& text);

// QVMEMO: the editor. Modes 0, 1, 3 edit the lines of `key` of the current
// work area (with `secondKey` not blank: of work area `readArea` under that
// key, then `backArea` is selected) and save with SAVE_MEMO (a blank key
// over a work area without text lines edits the MMM the caller composed
// and stores nothing); 2 shows them
// read-only; 4 shows the memo field TXT of the current record; 5 edits TXT
// and saves it back; 9 edits MMM and saves with SAVE_MEMO; 99 edits MMM
// without saving. Returns ANDAR: " ", "I" (print chosen), "W" (document
// file chosen); mode 99 returns SAIDA ("S" when the text was changed, " "
// when it was not or was saved on the way out). MMM holds the text after.
struct MemoArgs {
    std::string key;
    std::string title = "Editor de Textos";
    int top = 3, left = 8, bottom = 20, right = 72;
    int mode = 0;
    std::string secondKey = " ";
    int readArea = 0;
    int backArea = 0;
    std::string insert;
    std::string footnote;
    bool align = true;
};
std::string QVMEMO(const MemoArgs& a);

// HELPMEMO: the keys and the line markup of the text reports.
void HELPMEMO();

}  // namespace rv
