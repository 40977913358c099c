#include "comms/web_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

#include "comms/ftp_engine.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/texts.h"
#include "platform/files/paths.h"
#include "platform/net/http.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/browser.h"
#include "platform/ui/qtext.h"

namespace rv {

namespace {

std::string htmlText(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Street or city as the map page takes them: accents off, no apostrophes, UTF-8.
std::string mapText(const std::string& text) {
    std::string s = TIRA_ACE(alltrim(text));
    std::erase(s, '\'');
    return cp1252ToUtf8(s);
}

bool safePageName(const std::string& name) {
    if (name.empty() || name.size() > 40) return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

// The text between `from` (after its end, skipping `skip` characters) and
// the next `to`; nullopt when a marker is missing.
std::optional<std::string> between(const std::string& s, std::size_t at, const std::string& from,
                                   const std::string& to, std::size_t skip = 0) {
    std::size_t a = s.find(from, at);
    if (a == std::string::npos) return std::nullopt;
    a += from.size() + skip;
    std::size_t b = s.find(to, a);
    if (b == std::string::npos) return std::nullopt;
    return s.substr(a, b - a);
}

std::string normalisedPlus(std::string s) {
    for (char& c : s)
        if (c == ' ' || c == ',') c = '+';
    for (std::size_t at; (at = s.find("++")) != std::string::npos;) s.erase(at, 1);
    return s;
}

// A "+"-joined text as a query value: each piece percent-encoded, the "+"
// kept (a blank in a query).
std::string plusValue(const std::string& text) {
    std::string out, piece;
    for (char c : text + "+") {
        if (c == '+') {
            if (!out.empty() || !piece.empty()) out += net::percentEncode(cp1252ToUtf8(piece));
            out += '+';
            piece.clear();
        } else {
            piece += c;
        }
    }
    out.pop_back();
    return out;
}

}  // namespace

// --- the map page -------------------------------------------------------------

std::string jsString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // U+2028 and U+2029 end a line in JavaScript.
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '<':
            case '>':
            case '&':
            case '/': {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04X", c);
                out += b;
                break;
            }
            default:
                if (c < 0x20 || c == 0x7F) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04X", c);
                    out += b;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string mapPage(const std::string& street, const std::string& city, const std::string& key) {
    const std::string s = mapText(street), c = mapText(city);
    const std::string scriptHost = alltrim(setting(kMapsScriptHost));
    const std::string src = "https://" + (net::isValidHost(scriptHost) ? scriptHost : std::string("maps.google.com")) +
                            "/maps?" + net::queryString({{"file", "api"}, {"v", "2.x"}, {"key", key}});
    std::string p;
    p += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n";
    p += "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\r\n";
    p += "<title>" + htmlText(s + " - " + c) + "</title>\r\n";
    p += "<script src=\"" + htmlText(src) + "\" type=\"text/javascript\"></script>\r\n";
    p += "<script type=\"text/javascript\">\r\n";
    p += "var address = " + jsString(s + ", " + c + " Brasil") + ";\r\n";
    p += "var city = " + jsString(c) + ";\r\n";
    p += "function showAt(map, point, info) {\r\n"
         "  map.setCenter(point, 16);\r\n"
         "  map.setMapType(G_HYBRID_MAP);\r\n"
         "  var marker = new GMarker(point);\r\n"
         "  map.addOverlay(marker);\r\n"
         "  if (info) marker.openInfoWindow(document.createTextNode(address));\r\n"
         "}\r\n"
         "function initialize() {\r\n"
         "  if (!GBrowserIsCompatible()) return;\r\n"
         "  var map = new GMap2(document.getElementById(\"map_canvas\"));\r\n"
         "  map.addControl(new GLargeMapControl());\r\n"
         "  map.addControl(new GMapTypeControl());\r\n"
         "  map.addControl(new GOverviewMapControl());\r\n"
         "  var geocoder = new GClientGeocoder();\r\n"
         "  geocoder.getLatLng(address, function(point) {\r\n"
         "    if (point) { showAt(map, point, false); return; }\r\n"
         "    geocoder.getLatLng(city, function(p2) {\r\n"
         "      if (p2) showAt(map, p2, true);\r\n"
         "      else alert(address + \" not found\");\r\n"
         "    });\r\n"
         "  });\r\n"
         "}\r\n";
    p += "</script>\r\n</head>\r\n";
    p += "<body onload=\"initialize()\" onunload=\"GUnload()\" "
         "style=\"background-color:#CCCCCC; margin:0; overflow:hidden\">\r\n";
    p += "<div id=\"map_canvas\" style=\"width: 790px; height: 565px\"></div>\r\n";
    p += "</body>\r\n</html>\r\n";
    return p;
}

void GOOGLE_MAPA(const std::string& street, const std::string& city, const std::string& state) {
    (void)state;
    Runtime& r = rt();
    const std::string c = alltrim(city).empty() ? setting(kDefaultCity) : city;
    const std::string file = r.DIR_TEMP + "GoogEnd.htm";
    try {
        atomicReplace(file, mapPage(street, c, setting(kMapsKey)));
    } catch (const FileError& e) {
        QV_ENTER(2, e.what());
        return;
    }
    if (!openLocalPage(hostPath(file).string())) QV_ENTER(2, "Não foi possível abrir o navegador."_cp);
}

// --- links and routes ------------------------------------------------------------

bool GOOGLE_INTER(const std::string& link, const std::string& clip) {
    std::string l;
    for (char c : link)
        if (c != '\n' && c != '\r') l += c;
    l = alltrim(l);
    if (asciiLower(left(l, 4)) != "http") l = "http://" + l;
    if (clip.size() > 1)
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->clipboard()->setText(toQ(clip));
    if (!openInBrowser(cp1252ToUtf8(l))) {
        QV_ENTER(2, "Endereço não pode ser aberto:\r"_cp + l);
        return false;
    }
    return true;
}

std::string routePart(const std::string& street, const std::vector<std::string>& further) {
    std::string s = normalisedPlus(alltrim(street));
    for (const std::string& f : further) {
        const std::string t = alltrim(f);
        if (t.size() > 1) s = normalisedPlus(s + "+" + t);
    }
    return s;
}

std::string routePageUrl(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    const std::string host = alltrim(setting(kMapsRouteHost));
    if (from.empty() || to.empty() || !net::isValidHost(host)) return {};
    const std::string origin = routePart(from[0], {from.begin() + 1, from.end()}) + "+";
    const std::string destination = routePart(to[0], {to.begin() + 1, to.end()}) + "+";
    return "https://" + host + "/maps?saddr=" + plusValue(origin) + "&daddr=" + plusValue(destination) +
           "&hl=pt-BR&ie=UTF8";
}

bool GOOGLE_DEATE(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    const std::string url = routePageUrl(from, to);
    if (url.empty() || !openInBrowser(url)) {
        QV_ENTER(2, "Não foi possível abrir a página da rota."_cp);
        return false;
    }
    return true;
}

// --- dollar -------------------------------------------------------------------------

std::optional<Decimal> parseDollar(const std::string& page) {
    const std::size_t at = page.find("comercial");
    if (at == std::string::npos) return std::nullopt;
    auto text = between(page, at, "R$)</span></a></th><td", "</td", 1);
    if (!text) return std::nullopt;
    std::string v = alltrim(*text);
    for (char& c : v)
        if (c == ',') c = '.';
    if (v.empty()) return std::nullopt;
    try {
        Decimal d = Decimal::parse(v, 4);
        if (d.isNegative() || d.isZero()) return std::nullopt;
        return d;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Decimal PEGADOLAR() {
    if (!ISINTERNETW()) return {};
    const std::string url = serviceUrl(kDollarHost, "/cotacoes/cambio.jhtm");
    if (url.empty()) {
        QV_ENTER(2, "Endereço da cotação do dólar não configurado."_cp);
        return {};
    }
    net::HttpReply reply;
    {
        WaitWindow wait("Pegando Dolar na Internet");
        net::HttpRequest req;
        req.url = url;
        reply = webRequest(req);
    }
    if (!reply.ok || reply.status != 200) {
        QV_ENTER(2, "Error\rA cotação do dólar não foi recebida."_cp);
        return {};
    }
    auto rate = parseDollar(reply.body);
    if (!rate) {
        QV_ENTER(2, "Error\rA cotação do dólar não foi encontrada na página."_cp);
        return {};
    }
    return *rate;
}

// --- value correction ------------------------------------------------------------------

const std::vector<CorrectionIndex>& correctionIndexes() {
    static const std::vector<CorrectionIndex> v = [] {
        std::vector<CorrectionIndex> out;
        static const std::string names[] = {"Poupança"_cp,  "IGP-M (FGV)",   "IPCA (IBGE)",  "INPC (IBGE)",
                                            "INCC-DI (FGV)", "IPC (IBGE)",    "IPA-DI (FGV)", "IPA-M (FGV)",
                                            "CDI (Bacen)",   "TR (Bacen)",    "Selic Cap.(Bacen)",
                                            "ICV (Dieese)",  "IGP-DI (FGV)",  "IPC (Fipe)",   "CUB (Sinduscon)"};
        const int codes[] = {6, 16, 17, 18, 28, 42, 43, 44, 45, 29, 10, 24, 2, 3, 5};
        for (int i = 0; i < 15; ++i) out.push_back({names[i].c_str(), codes[i]});
        return out;
    }();
    return v;
}

Correction parseCorrection(const std::string& page, Money value) {
    Correction c;
    auto name = between(page, 0, "Índice utilizado:"_cp, "</td></tr>");
    if (name) {
        // The name lies after the next "<td >".
        std::size_t td = name->find("<td >");
        c.indexName = alltrim(td == std::string::npos ? *name : name->substr(td + 5));
    }
    auto pct = between(page, 0, "Percentual variação no período:</td><td>"_cp, "%</td></tr>");
    auto factor = between(page, 0, "Fator de multiplicação:</td><td >"_cp, "</td></tr>");
    if (!pct || !factor) return c;
    c.percent = alltrim(*pct);
    std::string f = alltrim(*factor);
    for (char& ch : f)
        if (ch == ',') ch = '.';
    try {
        c.factor = Decimal::parse(f, 6);
        c.corrected = c.factor.applyTo(value);
        c.ok = true;
        c.text = page;
    } catch (const std::exception&) {
        c.ok = false;
    }
    return c;
}

int correctionCode(int index) {
    const auto& list = correctionIndexes();
    return (index >= 1 && index <= static_cast<int>(list.size())) ? list[std::size_t(index - 1)].code : 6;
}

std::string correctionPageUrl(const std::string& fromDate, const std::string& toDate, int code) {
    return serviceUrl(kCorrectionHost, "/variacao-indice-financeiro-20.php",
                      {{"ini", alltrim(fromDate)}, {"fim", alltrim(toDate)}, {"indexador", std::to_string(code)}});
}

std::string otherCorrectionPageUrl() { return serviceUrl(kOtherCorrectionHost, "/adel/indices/atualizacao/index.asp"); }

Correction AJUSTA1_CA(Money value, const std::string& fromDate, const std::string& toDate, int index, bool quiet) {
    const std::string url = correctionPageUrl(fromDate, toDate, correctionCode(index));
    Correction c;
    net::HttpReply reply;
    if (!url.empty()) {
        net::HttpRequest req;
        req.url = url;
        reply = webRequest(req);
    }
    if (url.empty() || !reply.ok || reply.status != 200) {
        if (!quiet) QV_ENTER(2, "Sem Internet");
        return c;
    }
    c = parseCorrection(replyText(reply.body), value);
    if (!c.ok && !quiet) QV_ENTER(2, "A página de correção não trouxe o fator."_cp);
    return c;
}

// --- unpacking page ------------------------------------------------------------------

std::string unpackPage(const std::string& name) {
    const std::vector<std::string> lines = {
        "<?php",
        "$file_origem = realpath('./" + name + ".ZIP');",
        "$file_destino = realpath('./');",
        "$zip = new ZipArchive;",
        "if ($zip->open($file_origem) === TRUE) {",
        "$zip->extractTo($file_destino);",
        "$zip->close();",
        "echo '<BR><span style=\"color:blue\"><b>Arquivo: " + name + ".ZIP: OK </b><BR>';",
        "echo '<BR><b>Arquivos: PDFs descompactados no servidor!</b><br></span><BR>';",
        "unlink('" + name + ".ZIP');",
        "} else {",
        "echo '<BR><span style=\"color:red\"><b>Arquivo " + name + ".ZIP NÃO ENCONTRADO!</b></span>';"_cp,
        "exit;",
        "}",
        "?>",
    };
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

std::string CRIA_PHP(const std::string& site, const std::string& login, const std::string& password,
                     const std::string& dir, const std::string& nameIn) {
    std::string name = alltrim(nameIn);
    if (!safePageName(name)) {
        QV_ENTER(2, "Nome de página inválido: "_cp + name + "\rUse só letras, números, \"_\" e \"-\"."_cp);
        return {};
    }
    if (!QVFTPUP(site, login, password, dir, "  ", "", "A", true, false).ok) return name;
    FtpOutcome listed = QVFTPUP("", "", "", dir, "*.PHP", "", "l", true, false);
    bool found = false;
    for (const FtpEntry& e : listed.list) {
        const std::string n = upperName(e.name);
        if (n == upperName(name) + ".PHP") {
            found = true;
            break;
        }
        if (n == "ZIP.PHP") {
            name = "ZIP";
            found = true;
            break;
        }
    }
    if (!found) {
        const std::string local = rt().DIR_TEMP + name + ".PHP";
        try {
            atomicReplace(local, unpackPage(name));
            QVFTPUP("", "", "", dir, local, name + ".PHP", "S", true, false);
        } catch (const FileError& e) {
            QV_ENTER(2, e.what());
        }
    }
    QVFTPUP("", "", "", "", "  ", "", "F");
    return name;
}

void registerWebServices(RoutineRegistry& registry) {
    registry.add("GOOGLE_MAPA", [](const std::vector<std::string>& a) {
        GOOGLE_MAPA(a.size() > 0 ? a[0] : "", a.size() > 1 ? a[1] : "", a.size() > 2 ? a[2] : "SP");
    });
    registry.add("GOOGLE_INTER", [](const std::vector<std::string>& a) {
        if (!a.empty()) GOOGLE_INTER(a[0], a.size() > 1 ? a[1] : "");
    });
    // GOOGLE_DEATE(origin street, origin parts 2 to 4, destination street, destination parts 2 to 4)
    registry.add("GOOGLE_DEATE", [](const std::vector<std::string>& a) {
        std::vector<std::string> parts = a;
        parts.resize(8);
        GOOGLE_DEATE({parts.begin(), parts.begin() + 4}, {parts.begin() + 4, parts.end()});
    });
}

}  // namespace rv
