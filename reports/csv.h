#pragma once
// The CSV files of the listings and the steps that close every listing that
// writes one.
//
// The text is built in memory while the listing prints: fields separated by
// ";", lines ending in CR LF, Windows-1252 as stored (trailing blanks kept).
// A field that holds a ";", a '"' or a line break is enclosed in quotes with
// its quotes doubled, so it never shifts the columns. A text a spreadsheet
// would run as a formula (its first character after the blanks one of
// = + - @, or a leading tab or carriage return) goes out behind an
// apostrophe, so it opens as the text it is; a number (blanks, an optional
// minus, digits with "." and ",") stays a number, negative or not, and so
// do dates. Every other field goes out as it is.
//
// saveCsvAndOffer writes the text in one piece to a fixed name in the user's
// temporary folder, says "Criado Arquivo <path>." and offers to send it by
// e-mail ("Email para Envio"); a file that could not be written is reported
// and nothing is offered; a send that failed is reported.
#include <initializer_list>
#include <string>
#include <string_view>

namespace rv::reports {

class CsvText {
public:
    // One field of the current line.
    CsvText& field(std::string_view text);
    // A whole line of fields.
    CsvText& line(std::initializer_list<std::string_view> fields);
    // Ends the current line.
    CsvText& endLine();

    const std::string& text() const { return text_; }
    int lines() const { return lines_; }

private:
    std::string text_;
    bool lineOpen_ = false;
    int lines_ = 0;
};

// A field as written: a formula-like text behind an apostrophe; quoted only
// when it holds ';', '"', CR or LF.
std::string csvField(std::string_view text);

struct CsvOutcome {
    std::string path;     // the file (host path)
    bool written = false;
    bool offered = false; // the e-mail question was asked
    bool sent = false;    // a message went out
};

// The file `fileName` in DIR_TEMP, replaced by `text`, then the messages and
// the e-mail offer; the message's subject and text are `subject`, or
// "Relatorio " + the file's path when it is empty.
CsvOutcome saveCsvAndOffer(const std::string& fileName, const std::string& text, const std::string& subject = "");

}  // namespace rv::reports
