// Postal-code look-ups (QVCEP, QVCEPWEB, BUSCACEP) and their text helpers.
#include "registers/cep.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <vector>

#include "framework/msgbox.h"
#include "framework/texts.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "registers/web.h"

namespace rv {

namespace {

const char* const kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kCepPath = "/SigepMasterJPA/AtendeClienteService/AtendeCliente";

// Works in one pass over the input, so the ampersands it writes are not escaped again. Other bytes
// are copied as they are, which keeps UTF-8 sequences whole.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}


// A reader that refuses documents with a DTD (no entity of any kind is
// expanded or fetched).
bool dtdSeen(QXmlStreamReader& x) { return x.tokenType() == QXmlStreamReader::DTD; }

// Runs of blanks and line breaks become one blank. A bar inside a value becomes a blank as well,
// because the result joins its parts with bars: "RUA A|B" would otherwise count as two parts.
std::string field(const QString& s) {
    std::string v = alltrim(fromQ(s.simplified()));
    for (char& c : v)
        if (c == '|') c = ' ';
    return v;
}

}  // namespace

std::string cepSoapRequest(const std::string& cep) {
    // The namespace comes from the settings and stands inside an attribute, so it is escaped for
    // quotes as well as for markup.
    const std::string ns = setting(kCepNamespace);
    const std::vector<std::string> lines = {
        std::string("<soapenv:Envelope xmlns:soapenv=\"") + kSoapEnvelopeNs + "\" xmlns:cli=\"" + xmlEscape(ns) + "\">",
        "<soapenv:Header/>",
        "<soapenv:Body>",
        "<cli:consultaCEP>",
        "<cep>" + xmlEscape(cp1252ToUtf8(alltrim(cep))) + "</cep>",
        "</cli:consultaCEP>",
        "</soapenv:Body>",
        "</soapenv:Envelope>",
    };
    std::string out;
    // The separator goes before each line but the first, so the request has no line break at its
    // end.
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
}

// Walks the reply once, keeping the nesting depth to know when it is inside a fault or the
// response. Elements are matched by local name, so the prefix the service chooses does not matter.
std::string readCepReply(const std::string& reply) {
    static const std::string unreadable = "Erro02 - sem conexão com Correios."_cp;
    QXmlStreamReader x(QByteArray::fromStdString(reply));
    bool inFault = false, faultSeen = false, inResponse = false, responseSeen = false;
    std::string faultString;
    std::string part[4];
    bool have[4] = {false, false, false, false};
    static const char* const names[4] = {"end", "bairro", "cidade", "uf"};
    int depthFault = 0, depthResponse = 0, depth = 0;
    while (!x.atEnd()) {
        x.readNext();
        // Leaves at the DTD itself, before any element that could use its entities has been read.
        if (dtdSeen(x)) return unreadable;
        if (x.isStartElement()) {
            ++depth;
            const QStringView name = x.name();
            if (name == u"Fault") {
                inFault = faultSeen = true;
                depthFault = depth;
            } else if (inFault && name == u"faultstring") {
                faultString = field(x.readElementText(QXmlStreamReader::IncludeChildElements));
                // readElementText has already consumed the closing tag, so the end branch below
                // will not see it. Without this step the depth would stay one too high and the end
                // of the fault would be missed.
                --depth;
            } else if (name == u"consultaCEPResponse") {
                inResponse = responseSeen = true;
                depthResponse = depth;
            } else if (inResponse) {
                for (int i = 0; i < 4; ++i) {
                    // The first element of each name wins; a later one with the same name is
                    // passed over.
                    if (!have[i] && name == QLatin1String(names[i])) {
                        part[i] = field(x.readElementText(QXmlStreamReader::IncludeChildElements));
                        have[i] = true;
                        --depth;
                        break;
                    }
                }
            }
        } else if (x.isEndElement()) {
            if (inFault && depth == depthFault) inFault = false;
            // Compared before the depth is lowered, since the start was recorded after it was
            // raised. With Envelope 1 and Body 2, consultaCEPResponse opens and closes at 3.
            if (inResponse && depth == depthResponse) inResponse = false;
            --depth;
        }
    }
    // A reply that breaks off or is not XML is refused whole, even if some parts had been read. A
    // fault is reported ahead of any address.
    if (x.hasError()) return unreadable;
    if (faultSeen) return "Erro03 - " + faultString;
    if (!responseSeen) return unreadable;
    std::string out;
    // The length rule covers street, district and city. The state has two letters and is added
    // apart, or it would be emptied: a town without street names gives "||CAMPINAS|SP|".
    for (int i = 0; i < 3; ++i) out += (part[i].size() <= 2 ? std::string() : part[i]) + "|";
    out += part[3] + "|";
    return out;
}

std::string QVCEP(const std::string& cep) {
    static const std::string notSent = "Erro01 - sem requisito para consulta Web.";
    const std::string body = cepSoapRequest(cep);
    // The window lasts until this function returns, so it covers the internet test as well as the
    // request.
    WaitWindow wait("Buscando CEP Correios");
    if (!ISINTERNETW()) return "Erro05 - Sem Internet";
    const std::string url = serviceUrl(kCepHost, kCepPath);
    if (url.empty()) return notSent;
    net::HttpRequest req;
    req.method = "POST";
    req.url = url;
    req.body = body;
    // The charset must agree with the body, which cepSoapRequest has converted to UTF-8.
    req.headers = {"Host: " + alltrim(setting(kCepHost)), "SOAPAction: \"\"", "Content-Type: text/xml; charset=utf-8"};
    net::HttpReply r = webRequest(req);
    if (!r.answered) return notSent;
    if (!r.ok) return "Erro02 - sem conexão com Correios."_cp;
    // The reply is read before its status is judged, because SOAP sends a fault with status 500.
    // The service's own explanation would be lost if the status were tested first.
    std::string text = readCepReply(r.body);
    // A reply that is neither a fault nor a success status is not an address.
    if (text.rfind("Erro", 0) != 0 && (r.status < 200 || r.status > 299)) return "Erro02 - sem conexão com Correios."_cp;
    return text;
}

std::optional<PostalAddress> splitCepText(const std::string& text) {
    if (text.rfind("Erro", 0) == 0) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t from = 0;
    // A part counts when a bar closes it; text after the last bar is dropped. "A||C|SP|" gives
    // four parts with the second empty, while "A||C|SP" gives three and is refused.
    for (std::size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
        parts.push_back(text.substr(from, bar - from));
    if (parts.size() < 4) return std::nullopt;
    return PostalAddress{parts[0], parts[1], parts[2], parts[3]};
}

// Tries the rules in table order and applies the first that fits, at the start of the name only:
// "CHACARA SANTA RITA" becomes "CH.SANTA RITA", with SANTA left as it is. A name no rule fits is
// just trimmed and cut.
std::string ACERTA_BAIRRO(const std::string& district) {
    struct Rule {
        std::vector<const char*> prefixes;
        const char* becomes;
    };
    static const std::vector<Rule> rules = {
        {{"CH ", "CHC ", "CHACARA "}, "CH."},
        {{"CIDADE "}, "CID."},
        {{"CONJUNTO "}, "CONJ."},
        {{"CON ", "COND "}, "COND."},
        {{"ED ", "ED. "}, "ED."},
        {{"EST ", "ESTRADA "}, "EST."},
        {{"FAZ "}, "FAZ."},
        {{"JARDIM "}, "JD."},
        {{"LOT ", "LOT.", "LOTEAMENTO "}, "LOTE "},
        {{"PARQUE "}, "PQ."},
        {{"RESIDENCIAL "}, "RESID."},
        {{"VILA ", "VL ", "V.", "V "}, "VL."},
        {{"SANTA "}, "STA "},
        {{"SANTO "}, "STO "},
        {{"SIT ", "SITIO "}, "SIT."},
        {{"B "}, ""},
    };
    const std::string d = ltrim(district);
    std::string result = d;
    bool done = false;
    for (const Rule& r : rules) {
        for (const char* p : r.prefixes) {
            // Most prefixes end in a blank so that they match whole words: "VILA NOVA" becomes
            // "VL.NOVA", while "VILAR" stays.
            if (d.rfind(p, 0) == 0) {
                result = r.becomes + alltrim(d.substr(std::string(p).size()));
                done = true;
                break;
            }
        }
        // "CH" with "CARA " at position 4: CHÁCARA, whatever its third letter.
        if (!done && r.becomes == std::string("CH.") && d.size() >= 8 && d.compare(0, 2, "CH") == 0 &&
            d.compare(3, 5, "CARA ") == 0) {
            result = r.becomes + alltrim(d.substr(8));
            done = true;
        }
        if (done) break;
    }
    // The cut comes after the abbreviation, which leaves more of the name: "VILA SAO JOSE DOS
    // CAMPOS" ends as "VL.SAO JOSE DOS CAMP".
    return left(alltrim(result), 20);
}

std::string UNICODE2STR(const std::string& text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape takes six characters, so five must follow the backslash; one cut off at the
        // end of the text is copied as it stands.
        if (text[i] == '\\' && i + 5 < text.size() && text.compare(i + 1, 3, "u00") == 0) {
            int h = hex(text[i + 4]), l = hex(text[i + 5]);
            if (h >= 0xC && l >= 0) {
                int code = h * 16 + l;
                if (code != 0xD0 && code != 0xD7 && code != 0xDE && code != 0xF7 && code != 0xFE) {
                    out += char(code);
                    // Skips five characters here and the sixth by the loop's own step.
                    i += 5;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

std::string QVCEPWEB(const std::string& key, const std::string& mode) {
    static const std::string failed = "Erro ao conectar ao webservice";
    // Any mode other than "2" searches by postal code. The key is sent as UTF-8 without outer
    // blanks.
    const std::string url =
        serviceUrl(kCepWebHost, "/qv/cep/cep.php", {{mode == "2" ? "d" : "c", cp1252ToUtf8(alltrim(key))}});
    if (url.empty()) return failed;
    net::HttpRequest req;
    req.url = url;
    net::HttpReply r = webRequest(req);
    if (!r.ok) return failed;
    // An error the service explains: <Consulta><erro>...</erro></Consulta>.
    QXmlStreamReader x(QByteArray::fromStdString(r.body));
    bool inConsulta = false;
    // A plain reply with bars is not XML: the reader stops with an error at once, the loop ends,
    // and the whole body is returned below.
    while (!x.atEnd()) {
        x.readNext();
        if (dtdSeen(x)) break;
        if (x.isStartElement() && x.name() == u"Consulta") inConsulta = true;
        else if (x.isEndElement() && x.name() == u"Consulta") inConsulta = false;
        else if (inConsulta && x.isStartElement() && x.name() == u"erro")
            return UNICODE2STR(fromQ(x.readElementText(QXmlStreamReader::IncludeChildElements)));
    }
    return UNICODE2STR(r.body);
}

std::optional<FoundAddress> readMakerCepReply(const std::string& reply, bool shortenDistrict) {
    // The "#" shows that the reply is complete. Error texts without one, such as the failure text
    // of QVCEPWEB, therefore end as nullopt; anything after the first "#" is ignored.
    const std::size_t end = reply.find('#');
    if (end == std::string::npos) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t from = 0;
    const std::string body = reply.substr(0, end);
    while (true) {
        std::size_t bar = body.find('|', from);
        // Unlike splitCepText, this also takes the last piece, which has no bar behind it.
        parts.push_back(alltrim(body.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    // Missing parts become empty and surplus ones are dropped, so the five indexes below exist. A
    // reply of just "#" gives an address with all parts empty, not nullopt.
    parts.resize(5);
    FoundAddress a;
    a.street = left(QVUPPER(parts[0]), 40);
    // Capitals come first, because the rules of ACERTA_BAIRRO are written in capitals and would
    // not match "Jardim ".
    a.district = QVUPPER(parts[1]);
    a.district = left(shortenDistrict ? ACERTA_BAIRRO(a.district) : a.district, 20);
    a.city = left(QVUPPER(parts[2]), 20);
    // The postal code comes fourth and the state fifth, so this reply cannot be read with
    // splitCepText, which takes the fourth part as the state.
    a.cep = parts[3];
    a.state = left(QVUPPER(parts[4]), 2);
    return a;
}

std::optional<FoundAddress> BUSCACEP(const std::string& cep, bool shortenDistrict) {
    WaitWindow wait("Buscando endereço na Internet"_cp);
    return readMakerCepReply(QVCEPWEB(cep, "1"), shortenDistrict);
}

}  // namespace rv
