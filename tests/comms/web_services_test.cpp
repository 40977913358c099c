// The map page, links and route pages, the dollar rate and the value
// correction against a loopback HTTPS server, and the unpacking page against
// a loopback FTP server.
#include "comms/web_services.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <filesystem>

#include "comms/correction_screen.h"
#include "comms/ftp_engine.h"
#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/browser.h"
#include "tests/comms/box_recorder.h"
#include "tests/support/ftp_server.h"
#include "tests/support/https_server.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;
namespace fs = std::filesystem;
using test::readFile;
using test::touch;

namespace {

// The exchange page's table as the service writes it.
const char* kDollarPage =
    "<html><body><table><tr><th><a><span>Dólar turismo (R$)</span></a></th><td>5,9000</td></tr>"
    "<tr><th><a><span>Dólar comercial compra (R$)</span></a></th><td>5,4321</td><td>+0,5%</td></tr>"
    "</table></body></html>";

// The cells are written both as "<td>" and "<td >", so the reader has to accept the space. Numbers
// use a decimal comma.
const char* kCorrectionPage =
    "<table><tr><td>Índice utilizado:</td><td >CDI (Bacen)</td></tr>"
    "<tr><td>Percentual variação no período:</td><td>12,3456%</td></tr>"
    "<tr><td>Fator de multiplicação:</td><td >1,123456</td></tr></table>";

int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// One HTTPS server serves the whole suite, while each test gets its own runtime, message recorder
// and folders. SetUp therefore has to clear what the previous test left on the server, and points
// the network settings at it. Browser calls are collected in opened instead of starting a browser.
struct Services : ::testing::Test {
    static inline test::LoopbackHttps* server = nullptr;
    static void SetUpTestSuite() { server = new test::LoopbackHttps; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    test::ScriptedRuntime s;
    test::BoxRecorder ui;
    test::TempDir data{"dados"}, temp{"temp"};
    // Bound when the fixture is constructed, which happens after SetUpTestSuite has filled the
    // pointer.
    test::LoopbackHttps& web = *server;
    std::vector<std::string> opened;

    void SetUp() override {
        ASSERT_TRUE(web.running());
        ui.onFailure = [](const std::string& why) { ADD_FAILURE() << why; };
        s.rt.ui = &ui;
        s.rt.DIRE_REDE = data.str() + "/";
        s.rt.DIR_TEMP = temp.str() + "/";
        web.clearRequests();
        // Until a test sets its own reply the server answers 404, so a page left by an earlier
        // test cannot be read by mistake.
        web.reply(404, "");
        auto& st = s.rt.settings;
        st.set("net.testHost", "localhost");
        st.set("net.caFile", web.caFile());
        st.set("net.timeout", "20");
        st.set("dollar.host", web.host());
        st.set("correction.host", web.host());
        st.set("maps.routeHost", "mapas.example.com");
        st.set("maps.key", "CHAVE-DO-MAPA");
        // The opener captures this fixture, so TearDown must replace it before the fixture is
        // destroyed.
        setBrowserOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override { setBrowserOpener({}); }
};

}  // namespace

// The street tries to close the script element and start another. It must end up as plain
// characters inside one JavaScript string.
TEST(MapPage, StreetAndCityStayText) {
    const std::string street = "Rua \"D'Ávila\" </script><script>alert(1)</script>"_cp;
    const std::string page = mapPage(street, "São Paulo\r\nX"_cp, "K&EY");
    // Only the page's own two script elements.
    EXPECT_EQ(count(page, "<script"), 2);
    EXPECT_EQ(count(page, "</script>"), 2);
    EXPECT_EQ(page.find("alert(1)</"), std::string::npos);
    EXPECT_NE(page.find("var address = \"Rua \\\"DAvila\\\" \\u003C\\u002Fscript\\u003E\\u003Cscript\\u003Ealert(1)"
                        "\\u003C\\u002Fscript\\u003E, Sao Paulo\\r\\nX Brasil\";"),
              std::string::npos)
        << page;
    // An unencoded "&" would end the key and begin another query parameter.
    EXPECT_NE(page.find("key=K%26EY"), std::string::npos);
    EXPECT_NE(page.find("map_canvas\" style=\"width: 790px; height: 565px"), std::string::npos);
    EXPECT_NE(page.find("background-color:#CCCCCC"), std::string::npos);
}

TEST(MapPage, JavaScriptStrings) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc", "\"abc\""},
        {"a\"b'c\\", "\"a\\\"b\\'c\\\\\""},
        {"<&>/", "\"\\u003C\\u0026\\u003E\\u002F\""},
        {"\t\x01", "\"\\u0009\\u0001\""},
        {"x\xe2\x80\xa8y", "\"x\\u2028y\""},
        {"S\xc3\xa3o", "\"S\xc3\xa3o\""},
    };
    for (const Case& c : cases) EXPECT_EQ(jsString(c.in), c.out) << c.in;
}

TEST_F(Services, MapPageWrittenPrivatelyAndOpened) {
    // With the city empty, state SP gives SAO PAULO in the address.
    GOOGLE_MAPA("Av. Paulista, 1000", "", "SP");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + (temp.path() / "GOOGEND.HTM").string());
    const std::string page = readFile(temp.path() / "GOOGEND.HTM");
    EXPECT_NE(page.find("Av. Paulista, 1000, SAO PAULO Brasil"), std::string::npos);
    // The page carries a street address, so it belongs in the temporary folder and not in the data
    // folder.
    EXPECT_FALSE(fs::exists(data / "GOOGEND.HTM"));
}

TEST_F(Services, LinksOpenOnlyAsWebAddresses) {
    struct Case {
        const char* link;
        const char* opened;  // "" refused
    } cases[] = {
        {"www.exemplo.com.br/a?b=1\r\n", "http://www.exemplo.com.br/a?b=1"},
        {"https://exemplo.com/x", "https://exemplo.com/x"},
        {"HTTP://EXEMPLO.COM", "HTTP://EXEMPLO.COM"},
        {"javascript:alert(1)", ""},
        {"http://", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        opened.clear();
        ui.boxes.clear();
        const bool ok = GOOGLE_INTER(c.link);
        EXPECT_EQ(ok, *c.opened != 0);
        if (*c.opened) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], c.opened);
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(ui.saw("Endereço não pode ser aberto"_cp));
        }
    }
}

TEST_F(Services, RoutePageJoinsWordsBySinglePlusAndEncodesThem) {
    EXPECT_EQ(routePart("Rua Augusta, 100", {}), "Rua+Augusta+100");
    // Runs of spaces and commas collapse into one plus, and the part "X" is left out.
    EXPECT_EQ(routePart("  Av.  Brasil ,, 5 ", {"Centro", "X", "Campinas"}), "Av.+Brasil+5+Centro+Campinas");
    ASSERT_TRUE(GOOGLE_DEATE({"Rua Augusta, 100", "", "São Paulo"_cp}, {"Praça & Cia 1"_cp, "Campinas"}));
    ASSERT_EQ(opened.size(), 1u);
    // Empty parts add nothing, but each address keeps a trailing plus. The cp1252 input is sent as
    // UTF-8, so "ã" becomes %C3%A3, and "&" becomes %26 so that it cannot split the query.
    EXPECT_EQ(opened[0],
              "https://mapas.example.com/maps?saddr=Rua+Augusta+100+S%C3%A3o+Paulo+&daddr=Pra%C3%A7a+%26+Cia+1+"
              "Campinas+&hl=pt-BR&ie=UTF8");
    // By name, as a top-bar button calls it.
    registerWebServices(s.rt.routines);
    // Called by name, the parts come as one flat list: the fifth argument lands in the
    // destination, so the unused origin places must be passed as empty strings.
    ASSERT_TRUE(s.rt.routines.run("GOOGLE_DEATE", {"Rua A, 1", "", "", "", "Rua B"}));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "https://mapas.example.com/maps?saddr=Rua+A+1+&daddr=Rua+B+&hl=pt-BR&ie=UTF8");
}

TEST_F(Services, DollarRateFromTheExchangePage) {
    web.reply(200, kDollarPage);
    // The tourist rate, 5,9000, comes first in the table; the result must come from the commercial
    // row.
    EXPECT_EQ(PEGADOLAR(), Decimal::parse("5.4321", 4));
    auto reqs = web.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/cotacoes/cambio.jhtm");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Services, DollarFailuresGiveZeroAndSaySo) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        double delay;
    } cases[] = {
        {"garbage", 200, "<html>fora do ar</html>", 0},
        {"not a number", 200, "comercial R$)</span></a></th><td>-</td>", 0},
        {"server error", 503, kDollarPage, 0},
        {"slow", 200, kDollarPage, 30},
    };
    // The 503 and slow cases carry a good page, so they fail only if the status and the time limit
    // are respected. The slow reply waits 30 seconds against a limit of 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        web.reply(c.status, c.body, c.delay);
        s.rt.settings.set("net.timeout", c.delay > 0 ? "1" : "20");
        EXPECT_TRUE(PEGADOLAR().isZero());
        EXPECT_TRUE(ui.saw("Error"));
    }
    // The price stands before the word "comercial" here, so finding both pieces in the wrong order
    // is not enough.
    EXPECT_FALSE(parseDollar("R$)</span></a></th><td>5,1</td> comercial").has_value());
}

TEST_F(Services, CorrectionSendsTheIndexCodeAndReadsTheFactor) {
    web.reply(200, kCorrectionPage);
    // The ninth index of the list is "CDI (Bacen)", code 45.
    Correction c = AJUSTA1_CA(Money::fromCents(100000), "01/01/2026", "01/12/2026", 9);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.indexName, "CDI (Bacen)");
    // The percentage stays text with its comma and loses only the "%" sign; the factor becomes a
    // number.
    EXPECT_EQ(c.percent, "12,3456");
    EXPECT_EQ(c.factor, Decimal::parse("1.123456", 6));
    // 1000.00 x 1.123456 = 1123.456, rounded to 1123.46.
    EXPECT_EQ(c.corrected, Money::fromCents(112346));
    auto reqs = web.requests();
    ASSERT_EQ(reqs.size(), 1u);
    // The query carries the index's code, 45, not its list position, 9, and the slashes of the
    // dates are encoded.
    EXPECT_EQ(reqs[0].path,
              "/variacao-indice-financeiro-20.php?ini=01%2F01%2F2026&fim=01%2F12%2F2026&indexador=45");

    // A page without a factor and a server error both give ok = false, but each has its own
    // message.
    web.reply(200, "<html>sem tabela</html>");
    EXPECT_FALSE(AJUSTA1_CA(Money::fromCents(100), "01/01/2026", "01/12/2026", 1).ok);
    EXPECT_TRUE(ui.saw("A página de correção não trouxe o fator."_cp));
    web.reply(500, "");
    ui.boxes.clear();
    EXPECT_FALSE(AJUSTA1_CA(Money::fromCents(100), "01/01/2026", "01/12/2026", 1).ok);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Sem Internet"}));
}

TEST_F(Services, UnpackingPageSentOnceAndNamesChecked) {
    test::LoopbackFtp ftp;
    ASSERT_TRUE(ftp.running());
    // CRIA_PHP takes no port argument; the server's port reaches it through this file in the data
    // folder.
    touch(data / "QVPORFTP.QVI", std::to_string(ftp.port()) + "\r\n");
    s.rt.settings.set("ftp.plain.localhost", "S");
    fs::create_directories(ftp.file("site"));
    // The result is the page's name without extension, the caller's own or "ZIP", and is empty on
    // refusal.
    EXPECT_EQ(CRIA_PHP("localhost", "ana", test::LoopbackFtp::kPassword, "site/", "PDFS_2026"), "PDFS_2026");
    const std::string page = readFile(ftp.file("site/PDFS_2026.PHP"));
    EXPECT_EQ(page, unpackPage("PDFS_2026"));
    // The name sits inside a single-quoted PHP string, which is why a quote in it must be refused.
    EXPECT_NE(page.find("$file_origem = realpath('./PDFS_2026.ZIP');\r\n"), std::string::npos);

    // A folder that has ZIP.PHP takes that page, nothing is sent.
    touch(ftp.file("site/ZIP.PHP"), "x");
    EXPECT_EQ(CRIA_PHP("localhost", "ana", test::LoopbackFtp::kPassword, "site/", "OUTRO"), "ZIP");
    EXPECT_FALSE(fs::exists(ftp.file("site/OUTRO.PHP")));

    // A name that would change the page's PHP is refused before anything is sent.
    EXPECT_EQ(CRIA_PHP("localhost", "ana", test::LoopbackFtp::kPassword, "site/", "x');system('id"), "");
    EXPECT_TRUE(ui.saw("Nome de página inválido"_cp));
}

TEST_F(Services, CorrectionDialogCalculatesOnOpeningAndByTheChosenIndex) {
    web.reply(200, kCorrectionPage);
    const std::string page = "https://" + web.host() + "/variacao-indice-financeiro-20.php?ini=01%2F01%2F2026&fim=01%2F12%2F2026&indexador=";
    // The script is registered before the routine runs, because it drives the dialog while that
    // call is still in progress.
    ui.expectDialog("AJUSTA_VAL", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle().toStdString(), "Correção de Valores");
        // Calculated on opening, with the index given (Poupança).
        EXPECT_EQ(alltrim(d.text("CORRIGIDO")), "1123.46");
        // The field shows five decimals, rounded from 1.123456.
        EXPECT_EQ(alltrim(d.text("FATOR")), "1.12346");
        auto* index = d.dialog().findChild<QComboBox*>("INDICE");
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->currentText().toStdString(), "Poupança");
        // The combo box counts from 0, so 8 is the ninth index, the one AJUSTA1_CA takes as 9.
        index->setCurrentIndex(8);  // CDI (Bacen)
        d.type("BASE", "2000.00");
        d.press("&Calcular");
        // 2000.00 x 1.123456 = 2246.912, shown as 2246.91. The rounded factor on show, 1.12346,
        // would give 2246.92, so this proves the full factor is used.
        EXPECT_EQ(alltrim(d.text("CORRIGIDO")), "2246.91");
        d.press("&Detalhes");
        // A failed calculation leaves no earlier result on show.
        web.reply(500, "");
        d.press("&Calcular");
        EXPECT_EQ(alltrim(d.text("CORRIGIDO")), "0.00");
        d.press("&Sair");
    });
    registerCorrectionScreen(s.rt.routines);
    ASSERT_TRUE(s.rt.routines.run("AJUSTA_VAL", {"1000.00", "01/01/2026", "01/12/2026", "1"}));
    auto reqs = web.requests();
    // Three calculations make three requests: on opening, after choosing CDI, and the one that
    // fails. "&Detalhes" adds none, as it only hands the address to the browser.
    ASSERT_EQ(reqs.size(), 3u);
    // List position 1, Poupança, is sent as code 6.
    EXPECT_EQ("https://" + web.host() + reqs[0].path, page + "6");
    EXPECT_EQ("https://" + web.host() + reqs[1].path, page + "45");
    EXPECT_EQ(opened, std::vector<std::string>{page + "45"});
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Sem Internet"});
}
