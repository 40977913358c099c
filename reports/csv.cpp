/*
 * Builds semicolon-separated text in memory and, once a listing is complete, saves it and offers
 * it by e-mail. CsvText passes each field through csvField, which first defuses formula-like text
 * and then quotes it where needed. saveCsvAndOffer runs write, question, address and sending in
 * that order and returns at the first step that fails or is declined, so its result shows how far
 * it got.
 */
#include "reports/csv.h"

#include "framework/house.h"
#include "framework/mailer.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tvget.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv::reports {

namespace {

// A number as the listings write amounts and counts: blanks, an optional
// minus, digits with "." and "," between them, blanks.
bool looksLikeNumber(std::string_view t) {
    std::size_t i = 0, n = t.size();
    while (i < n && t[i] == ' ') ++i;
    while (n > i && t[n - 1] == ' ') --n;
    if (i < n && t[i] == '-') ++i;
    // A lone minus ends here, since a digit must follow the sign.
    if (i == n || !(t[i] >= '0' && t[i] <= '9')) return false;
    for (; i < n; ++i)
        if (!((t[i] >= '0' && t[i] <= '9') || t[i] == '.' || t[i] == ',')) return false;
    // A closing separator disqualifies the text: "-1.234,56" is a number, "-5," is not.
    return t[n - 1] >= '0' && t[n - 1] <= '9';
}

// A text a spreadsheet would take for a formula: its first character after
// the blanks is one of = + - @, a tab or a carriage return.
bool formulaLike(std::string_view t) {
    const std::size_t i = t.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    const char c = t[i];
    if (c == '\t' || c == '\r') return true;
    // A minus is excused when the whole text is a number: "-12,50" passes unchanged, "-A1" does
    // not. "+5" counts as a formula because looksLikeNumber accepts no plus sign.
    return (c == '=' || c == '+' || c == '-' || c == '@') && !looksLikeNumber(t);
}

}  // namespace

std::string csvField(std::string_view text) {
    // The apostrophe comes before quoting so that it lands inside the quotes: =A;B is written as
    // "'=A;B".
    std::string value = formulaLike(text) ? "'" + std::string(text) : std::string(text);
    if (value.find_first_of(";\"\r\n") == std::string::npos) return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

CsvText& CsvText::field(std::string_view text) {
    // A flag is kept because an empty first field adds no text yet still needs a separator after
    // it.
    if (lineOpen_) text_ += ';';
    text_ += csvField(text);
    lineOpen_ = true;
    return *this;
}

CsvText& CsvText::line(std::initializer_list<std::string_view> fields) {
    for (std::string_view f : fields) field(f);
    return endLine();
}

CsvText& CsvText::endLine() {
    // Without fields before it, this writes an empty line, which is counted too.
    text_ += "\r\n";
    lineOpen_ = false;
    ++lines_;
    return *this;
}

namespace {

// "Email para Envio": the address in capitals ("" when given up).
std::string askAddress() {
    Runtime& r = rt();
    std::string address = space(40);
    HouseDialog dlg("Email para Envio", 0, 0, 5, 60, r.OTELAO);
    dlg.setObjectName("EMAIL_ENVIO");
    houseSay(&dlg, 1.2, 1, "Para ");
    TVGetOptions o;
    o.row = 1;
    o.col = 5;
    o.width = 170;
    o.value = GetBinding::of(address);
    o.picture = "@!";
    o.name = "PARA";
    new TVGet(&dlg, o);
    bool ok = false;
    houseButton(&dlg, 3, 20, "&Ok", [&] {
        ok = true;
        dlg.accept();
    }, 40, 12);
    r.ui->runDialog(dlg);
    // Closing the dialog without Ok discards what was typed, and an address left blank gives the
    // same empty result.
    return ok ? alltrim(address) : std::string();
}

}  // namespace

CsvOutcome saveCsvAndOffer(const std::string& fileName, const std::string& text, const std::string& subject) {
    CsvOutcome out;
    out.path = rt().DIR_TEMP + fileName;
    try {
        removeFile(out.path);
        atomicReplace(out.path, text);
        out.written = true;
    } catch (const FileError& e) {
        QV_ENTER(2, "N\xe3o foi poss\xedvel criar o arquivo " + out.path + ".\r" + e.what());
        return out;
    }
    QV_ENTER(2, "Criado Arquivo " + out.path + ".");
    // Set before the answer is known, so it stays true when the user declines.
    out.offered = true;
    if (QV_ENTER(3, "Deseja enviar o Arquivo por Email?") != 1) return out;
    const std::string to = askAddress();
    if (to.empty()) return out;
    MailRequest m;
    m.to = to;
    m.subject = subject.empty() ? "Relatorio " + out.path : subject;
    // Copied after the default subject is filled in, so the message text is never empty.
    m.text = m.subject;
    m.files = {out.path};
    out.sent = sendMail(m);
    if (!out.sent) QV_ENTER(2, "O arquivo " + out.path + " n\xe3o foi enviado por email.");
    return out;
}

}  // namespace rv::reports
