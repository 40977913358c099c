// The postal-code look-up, the distances and the map button against a
// loopback HTTPS server, driven through their dialogs.
#include <gtest/gtest.h>

#include <QDialog>
#include <filesystem>

#include "framework/runtime.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/ui/browser.h"
#include "registers/cep.h"
#include "registers/maps.h"
#include "registers/web.h"
#include "tests/registers/chart_fixture.h"
#include "tests/support/https_server.h"

namespace rv::test {
namespace {

// The city carries its "ã" as the two UTF-8 bytes c3 a3, while the look-up test expects the single
// byte e3, so this reply also proves the conversion to the program's one-byte text.
const char* kCepOk =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<ns2:consultaCEPResponse xmlns:ns2=\"http://cliente.bean.master.sigep.bsb.correios.com.br/\"><return>"
    "<bairro>Bela Vista</bairro><cep>01310100</cep><cidade>S\xc3\xa3o Paulo</cidade>"
    "<end>Avenida Paulista</end><uf>SP</uf></return></ns2:consultaCEPResponse></soap:Body></soap:Envelope>";

// Sent with status 500 in the failure cases, and its faultstring must still reach the user: an
// error status alone does not make a body unreadable. The "Á" arrives as c3 81 and is expected
// back as c1.
const char* kCepFault =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
    "<faultcode>soap:Server</faultcode><faultstring>CEP INV\xc3\x81LIDO</faultstring></soap:Fault></soap:Body>"
    "</soap:Envelope>";

// The duration comes before the distance and both hold a <text>, so a reader that took the first
// one in the document would answer "1 hora" instead of "95,4 km". There are two <status> elements
// as well, one for the whole reply and one for the element.
const char* kDistanceOk =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DistanceMatrixResponse><status>OK</status><row><element>"
    "<status>OK</status><duration><text>1 hora</text></duration><distance><value>95432</value>"
    "<text>95,4 km</text></distance></element></row></DistanceMatrixResponse>";

// A data folder, a loopback service (one for all the tests: making its
// certificates takes a while) and the browser replaced.
struct Web : ::testing::Test {
    // Owned by the suite, not by a test. It has to be filled before a fixture object exists,
    // because the member `web` dereferences it while the fixture is being constructed; googletest
    // runs SetUpTestSuite early enough for that.
    static inline LoopbackHttps* server = nullptr;
    static void SetUpTestSuite() { server = new LoopbackHttps; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    // A new folder and runtime for each test, so files such as the kept company code do not pass
    // from one test to the next. The server below is shared and has to be reset by hand in SetUp.
    ChartFolder f;
    LoopbackHttps& web = *server;
    // Addresses handed to the browser opener, in order. The vector belongs to the fixture object,
    // so it starts empty in each test; SetUp does not clear it.
    std::vector<std::string> opened;

    // Also called by hand between the cases of the failure test, so a setting that a case there
    // changes must be given its normal value here, or it would leak into the next case.
    void SetUp() override {
        ASSERT_TRUE(web.running());
        // The server outlives the tests: requests recorded by an earlier one would spoil the
        // counts, and its last reply would still be served. The 404 makes a test that needs an
        // answer arrange its own.
        web.clearRequests();
        web.reply(404, "");
        auto& s = f.s.rt.settings;
        s.set("net.testHost", "localhost");
        s.set("net.caFile", web.caFile());
        s.set("net.timeout", "20");
        s.set("cep.host", web.host());
        s.set("maps.host", web.host());
        // Different from maps.host on purpose: the distance query goes to the loopback server,
        // while the route page is an address passed to the browser opener and never fetched here.
        s.set("maps.routeHost", "mapas.example.com");
        s.set("maps.key", "CHAVE-SECRETA");
        // The lambda holds `this`, so it must not stay installed after the fixture is gone;
        // TearDown replaces it with an empty opener.
        setBrowserOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override { setBrowserOpener({}); }

    std::string companyFile() const { return f.data + "QVCEPORI.QVI"; }
};

// --- QVCEP ---------------------------------------------------------------------

TEST_F(Web, CepLookUpPostsTheSoapRequestAndReadsTheAddress) {
    web.reply(200, kCepOk);
    // Four fields, each closed by a bar, including the last one: street, district, city and state.
    // The postal code in the reply is not part of the result.
    EXPECT_EQ(QVCEP("01310100"), "Avenida Paulista|Bela Vista|S\xe3o Paulo|SP|");
    auto reqs = web.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, "/SigepMasterJPA/AtendeClienteService/AtendeCliente");
    // The header's value is a pair of quote characters, not an absent or blank header, hence the
    // escaped quotes in the expected text.
    EXPECT_EQ(reqs[0].headers["soapaction"], "\"\"");
    EXPECT_EQ(reqs[0].headers["host"], web.host());
    // rfind with start position 0 can match at the beginning alone, so this is a prefix test and
    // leaves room for a charset after the media type.
    EXPECT_EQ(reqs[0].headers["content-type"].rfind("text/xml", 0), 0u);
    EXPECT_NE(reqs[0].body.find("<cli:consultaCEP>\r\n<cep>01310100</cep>"), std::string::npos);
    ASSERT_FALSE(f.s.ui.waits().empty());
    EXPECT_NE(f.s.ui.waits().back().find("Buscando CEP Correios"), std::string::npos);
    EXPECT_EQ(rt().FOL5, nullptr) << "the wait window is closed";
}

// The error number tells how far the look-up got: Erro05 when the test host cannot be resolved,
// Erro01 when no answer was obtained from the service, Erro02 when an answer came but holds no
// address, Erro03 when the service itself explained the refusal.
TEST_F(Web, CepLookUpFailuresGiveTheirErrorTexts) {
    const std::string unreadable = "Erro02 - sem conexão com Correios."_cp;
    const std::string notSent = "Erro01 - sem requisito para consulta Web.";
    // `arrange` runs after SetUp and changes just what the case is about; the rest stays as for a
    // successful look-up.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string result;
    };
    // In "truncated" the first 200 bytes end inside the address of the ns2 namespace, well before
    // <bairro>, so there is no field to salvage. "offline" alters the test host alone: the service
    // would still answer, which shows that the connection is checked before the query.
    const std::vector<Case> cases = {
        {"fault", [&] { web.reply(500, kCepFault); }, "Erro03 - CEP INV\xc1LIDO"},
        {"garbage", [&] { web.reply(200, "<html>manuten\xc3\xa7\xc3\xa3o"); }, unreadable},
        {"not an address", [&] { web.reply(200, "<ok/>"); }, unreadable},
        {"server error", [&] { web.reply(503, "<html>indispon\xc3\xadvel</html>"); }, unreadable},
        {"truncated", [&] { web.reply(200, std::string(kCepOk).substr(0, 200), 0, true); }, unreadable},
        {"slow",
         [&] {
             // The answer is a good one, but its delay of 60 outlasts the timeout of 1, so the
             // error can come from the waiting alone.
             web.reply(200, kCepOk, 60);
             f.s.rt.settings.set("net.timeout", "1");
         },
         notSent},
        {"refused", [&] { f.s.rt.settings.set("cep.host", "127.0.0.1:" + std::to_string(closedPort())); }, notSent},
        {"unknown authority",
         [&] {
             // Again a good answer: the one difference is the authority file, so the failure
             // proves that the server's certificate is checked against it and that no address is
             // taken from a server that does not pass.
             web.reply(200, kCepOk);
             f.s.rt.settings.set("net.caFile", web.otherCaFile());
         },
         notSent},
        {"host setting not a host", [&] { f.s.rt.settings.set("cep.host", "evil.com/x?y="); }, notSent},
        {"offline", [&] { f.s.rt.settings.set("net.testHost", "nao-existe.invalid"); }, "Erro05 - Sem Internet"},
    };
    for (const Case& c : cases) {
        // Puts back the settings, the default reply and the request list that the previous case
        // changed. Without it "refused" would leave a closed port behind for the cases after it.
        SetUp();
        c.arrange();
        const std::string r = QVCEP("01310100");
        EXPECT_EQ(r, c.result) << c.what;
        // The error texts share the result string with real addresses, so callers rely on
        // splitCepText to tell them apart; it has to reject all of these.
        EXPECT_FALSE(splitCepText(r)) << c.what << ": the card takes nothing";
        EXPECT_EQ(rt().FOL5, nullptr) << c.what;
    }
}

// --- distances -------------------------------------------------------------------

TEST_F(Web, FirstDistanceAsksTheCompanyCepKeepsItAndShowsTheDistance) {
    web.reply(200, kDistanceOk);
    // A precondition: the company's code is asked for because this file does not exist yet.
    ASSERT_FALSE(std::filesystem::exists(companyFile()));
    // The script is queued in the order the windows appear and before the call, since QVCEP2CEP
    // runs its dialogs to the end before it returns.
    f.s.ui
        .expectDialog("CEPEMPRESA",
                      [](DialogDriver& d) {
                          EXPECT_EQ(d.dialog().windowTitle(), "CEP da Empresa");
                          d.type("MCEP", "01310100");
                          d.press("&Ok");
                      })
        .expectDialog("CEP2CEP",
                      [](DialogDriver& d) {
                          // The eight digits typed in the first dialog come back with the hyphen
                          // of the field's mask, already filled in as the origin.
                          EXPECT_EQ(d.text("MCEP1"), "01310-100");
                          d.type("MCEP2", "20040020");
                          d.press("&Calcular");
                      })
        .expectInfo("95,4 km");
    EXPECT_EQ(QVCEP2CEP(), "95,4 km");
    // Stored in the masked form and without a line end. That is the form the next query loads into
    // MCEP1.
    EXPECT_EQ(readFile(companyFile()), "01310-100");
    auto reqs = web.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    // The whole path is compared, so the order of the parameters counts too. Both codes travel
    // with their hyphen.
    EXPECT_EQ(reqs[0].path,
              "/maps/api/distancematrix/xml?origins=01310-100&destinations=20040-020&mode=driving&language=pt-BR"
              "&sensor=false&key=CHAVE-SECRETA");
    ASSERT_FALSE(f.s.ui.waits().empty());
    EXPECT_NE(f.s.ui.waits().back().find("Pegando dist\xe2ncia na Internet"), std::string::npos);
    EXPECT_TRUE(opened.empty());

    // The next query starts from the kept code without asking for it.
    web.clearRequests();
    // CEPEMPRESA is not in the script this time: the origin must come from the file written by the
    // first query.
    f.s.ui
        .expectDialog("CEP2CEP",
                      [](DialogDriver& d) {
                          EXPECT_EQ(d.text("MCEP1"), "01310-100");
                          d.type("MCEP2", "30130000");
                          d.press("&Calcular");
                      })
        .expectInfo("95,4 km");
    EXPECT_EQ(QVCEP2CEP(), "95,4 km");
    ASSERT_EQ(web.requests().size(), 1u);
    EXPECT_NE(web.requests()[0].path.find("destinations=30130-000"), std::string::npos);
}

TEST_F(Web, CompanyCepIsKeptOnlyOnOkWithACompleteCode) {
    f.s.ui
        .expectDialog("CEPEMPRESA",
                      [](DialogDriver& d) {
                          // Four digits of eight. The message that refuses them is queued after
                          // this dialog although it appears while the dialog is still open.
                          d.type("MCEP", "0131");
                          d.press("&Ok");  // refused: the dialog stays
                          d.press("&Sair");
                      })
        .expectInfo("Informe o CEP completo (99999-999).")
        .expectDialog("CEP2CEP", [](DialogDriver& d) {
            // Leaving the first dialog does not end the query: the second one opens with an empty
            // mask, five blanks, the hyphen and three blanks.
            EXPECT_EQ(d.text("MCEP1"), "     -   ");
            d.press("&Sair");
        });
    EXPECT_EQ(QVCEP2CEP(), "");
    EXPECT_FALSE(std::filesystem::exists(companyFile()));
    EXPECT_TRUE(web.requests().empty());
}

TEST_F(Web, DistanceWithoutDialogsSavesTheReplyPrivatelyWithoutTheKey) {
    touch(companyFile(), "01310-100\r\n");
    // The service repeats the key inside its error message, so leaving the key out of the
    // request's trace is not enough: it also has to be removed from the text returned and from the
    // saved file.
    const std::string denied =
        "<DistanceMatrixResponse><status>REQUEST_DENIED</status><error_message>The provided API key "
        "CHAVE-SECRETA is invalid.</error_message></DistanceMatrixResponse>";
    web.reply(200, denied);
    const std::string r = QVCEP2CEP("01310-100", "20040-020", false, true);
    EXPECT_EQ(r.find("CHAVE-SECRETA"), std::string::npos) << r;
    EXPECT_NE(r.find("REQUEST_DENIED"), std::string::npos);
    // A file that was not written becomes an empty text here. The search for REQUEST_DENIED then
    // fails, which keeps the check for the key from passing merely because there was nothing to
    // search.
    const std::string saved = rv::readFile(f.s.rt.DIR_TEMP + "Distance.XML").value_or("");
    EXPECT_NE(saved.find("REQUEST_DENIED"), std::string::npos);
    EXPECT_EQ(saved.find("CHAVE-SECRETA"), std::string::npos);
    // The saved reply belongs in the temporary folder, not in the data folder beside the tables.
    EXPECT_FALSE(fileExists(f.data + "Distance.XML"));

    web.reply(200, kDistanceOk);
    EXPECT_EQ(QVWEBDISTANCE("Av. Paulista, 1000 - S\xe3o Paulo", "Rio de Janeiro"), "95,4 km");
    // The city's single byte e3 must be turned into UTF-8 before it is percent-encoded, giving
    // %C3%A3. The closing "&" in the pattern proves that the value ends right after "Paulo".
    EXPECT_NE(web.requests().back().path.find("origins=Av.%20Paulista%2C%201000%20-%20S%C3%A3o%20Paulo&"),
              std::string::npos);
}

TEST_F(Web, SeeMapOpensTheRoutePageInsteadOfTheMessage) {
    touch(companyFile(), "01310-100");
    web.reply(200, kDistanceOk);
    // No message box is queued: with "&Ver Mapa" pressed before "&Calcular" the route page takes
    // its place, yet the distance is still fetched and returned.
    f.s.ui.expectDialog("CEP2CEP", [](DialogDriver& d) {
        d.type("MCEP2", "20040020");
        d.press("&Ver Mapa");
        d.press("&Calcular");
    });
    EXPECT_EQ(QVCEP2CEP(), "95,4 km");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://mapas.example.com/maps?saddr=01310-100&daddr=20040-020&hl=pt-BR");
}

TEST_F(Web, OfflineDistanceAndRouteDoNothing) {
    f.s.rt.settings.set("net.testHost", "nao-existe.invalid");
    // No dialog is queued, although the company's code is not on file: the connection is checked
    // before anything is asked. The route call is silent as well and opens no page.
    EXPECT_EQ(QVCEP2CEP(), "Sem Internet");
    QVGOOGLEROTA("01310-100", "20040-020");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(web.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(companyFile()));
}

TEST_F(Web, RouteValuesAreEncodedAndABadHostIsTold) {
    // A bare "&" would end the value and a bare "#" would start a fragment, so they become %26 and
    // %23. The literal is split after \xe7 because a hex escape swallows the hex digits that
    // follow, and "a" is one.
    EXPECT_EQ(routeUrl("R. A & B", "Pra\xe7" "a #1"),
              "https://mapas.example.com/maps?saddr=R.%20A%20%26%20B&daddr=Pra%C3%A7a%20%231&hl=pt-BR");
    // A slash and a question mark would turn the setting into a host plus a path of its own.
    // routeUrl answers with an empty string and no message; telling the user is left to
    // QVGOOGLEROTA.
    f.s.rt.settings.set("maps.routeHost", "a.com/x?");
    EXPECT_EQ(routeUrl("a", "b"), "");
    f.s.ui.expectInfo("Endere\xe7o do servi\xe7o de mapas inv\xe1lido nas configura\xe7\xf5" "es.");
    QVGOOGLEROTA("a", "b");
    EXPECT_TRUE(opened.empty());
}

// --- the map button ------------------------------------------------------------------

void chooseFromMenu(ScriptedUi& ui, const std::string& caption) {
    // The caption is captured by value: the lambda runs when the menu opens, long after this
    // function has returned.
    ui.expectDialog("MENU_BOTAO", [caption](DialogDriver& d) { d.press(caption); });
}

TEST_F(Web, MapButtonAddressDialogPicksAStreetAndOpensItsRoute) {
    // Two streets of the same city, so that the one picked can be recognised by its district and
    // postal code and the picker has something to choose between.
    f.add("CEP", {{"TIPO", "AVENIDA"}, {"ENDERECO", "AVENIDA PAULISTA"}, {"BAIRRO", "BELA VISTA"},
                  {"CIDADE", "SAO PAULO"}, {"UF", "SP"}, {"CEP", "01310-100"}});
    f.add("CEP", {{"TIPO", "RUA"}, {"ENDERECO", "RUA AUGUSTA"}, {"BAIRRO", "CONSOLACAO"},
                  {"CIDADE", "SAO PAULO"}, {"UF", "SP"}, {"CEP", "01305-000"}});
    // A code other than those of the two streets, so the start of the route in the final address
    // can have come from this file alone.
    touch(companyFile(), "04500-000");
    chooseFromMenu(f.s.ui, ".  Endere\xe7o ");
    f.s.ui.expectDialog("MAPA_0", [&](DialogDriver& d) {
        EXPECT_EQ(d.dialog().windowTitle(), QString::fromUtf8("Localização no GOOGLE_MAPS"));
        // Fields give their text padded to full width: 9 letters and 21 blanks make the 30 of the
        // city. Likewise the street below is 11 + 29 = 40 and the district 10 + 10 = 20.
        EXPECT_EQ(d.text("MCID"), std::string("SAO PAULO") + std::string(21, ' '));
        EXPECT_EQ(d.text("MEST"), "SP");
        // Queued from inside the open dialog, just before the button that brings up the list. The
        // lambda holds `f` by reference, which is fine because the dialog runs while the test body
        // is still active.
        f.s.ui.expectDialog("QVEDIT", [](DialogDriver& l) {
            l.type("MMDES2", "RUA A");
            l.press("&Selecionar");
        });
        d.press("MAPA_1");
        EXPECT_EQ(d.text("MEND"), "RUA AUGUSTA" + std::string(29, ' '));
        EXPECT_EQ(d.text("MBAI"), "CONSOLACAO" + std::string(10, ' '));
        EXPECT_EQ(d.text("MCEP"), "01305-000");
        d.press("&Mapa");
        d.press("&Sair");
    });
    rt().routines.run("MAPA_0");
    ASSERT_EQ(opened.size(), 1u);
    // The destination is "street, city - state" with the padding of the fields trimmed; the
    // district and the postal code shown in the dialog do not go into it.
    EXPECT_EQ(opened[0],
              "https://mapas.example.com/maps?saddr=04500-000&daddr=RUA%20AUGUSTA%2C%20SAO%20PAULO%20-%20SP&hl=pt-BR");
    EXPECT_EQ(rt().areas.areaOf("CEP"), 0) << "the street table is closed at the end";
}

TEST_F(Web, MapButtonStreetPickerExitChangesNothing) {
    f.add("CEP", {{"ENDERECO", "RUA AUGUSTA"}, {"BAIRRO", "CONSOLACAO"}, {"CIDADE", "SAO PAULO"}, {"UF", "SP"},
                  {"CEP", "01305-000"}});
    chooseFromMenu(f.s.ui, ".  Endere\xe7o ");
    f.s.ui.expectDialog("MAPA_0", [&](DialogDriver& d) {
        // Typed before the picker is opened, so that a picker that wrote back its current row on
        // exit would be caught: the street would change and MCEP would no longer be blank.
        d.type("MEND", "RUA DA CONSOLACAO");
        f.s.ui.expectDialog("QVEDIT", [](DialogDriver& l) { l.press("&Encerrar"); });
        d.press("MAPA_1");
        EXPECT_EQ(d.text("MEND"), "RUA DA CONSOLACAO" + std::string(23, ' '));
        EXPECT_EQ(d.text("MCEP"), "         ");
        d.press("&Sair");
    });
    MAPA_0();
    EXPECT_TRUE(opened.empty());
}

TEST_F(Web, MapButtonWithoutStreetTableUsesTheDefaultCity) {
    // Removing the index is enough for the street table to count as absent; the dialog must then
    // do without the table instead of failing to open.
    std::filesystem::remove(f.data + "CEP.NTX");
    f.s.rt.settings.set("city.default", "CAMPINAS");
    chooseFromMenu(f.s.ui, ".  Endere\xe7o ");
    f.s.ui.expectDialog("MAPA_0", [&](DialogDriver& d) {
        EXPECT_FALSE(d.hasButton("MAPA_1"));
        // The district goes together with the picker's button: the dialog is built without the
        // field, not with a disabled one.
        for (QWidget* w : d.fields()) EXPECT_NE(w->objectName(), "MBAI");
        EXPECT_EQ(d.text("MCID"), "CAMPINAS" + std::string(22, ' '));
        // An empty street is refused with a message and the dialog stays open, so the same dialog
        // can go on to type one and open the map.
        f.s.ui.expectInfo("Informe o endere\xe7o.");
        d.press("&Mapa");
        d.type("MEND", "RUA BARAO DE JAGUARA");
        d.press("&Mapa");
        d.press("&Sair");
    });
    MAPA_0();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0],
              "https://mapas.example.com/maps?saddr=&daddr=RUA%20BARAO%20DE%20JAGUARA%2C%20CAMPINAS%20-%20SP&hl=pt-BR");
}

TEST_F(Web, MapButtonOfflineIsTold) {
    f.s.rt.settings.set("net.testHost", "nao-existe.invalid");
    // The postal-code entry is stopped by the message before its dialog opens. The address entry
    // further down does open offline and checks the connection when "&Mapa" is pressed.
    chooseFromMenu(f.s.ui, "CEP a CEP");
    f.s.ui.expectInfo("Sem conex\xe3o com a Internet.");
    MAPA_0();
    chooseFromMenu(f.s.ui, ".  Endere\xe7o ");
    f.s.ui.expectDialog("MAPA_0", [&](DialogDriver& d) {
        d.type("MEND", "RUA AUGUSTA");
        f.s.ui.expectInfo("Sem conex\xe3o com a Internet.");
        d.press("&Mapa");
        d.press("&Sair");
    });
    MAPA_0();
    EXPECT_TRUE(opened.empty());
    chooseFromMenu(f.s.ui, "Desistir");
    MAPA_0();
}

TEST_F(Web, RoutinesByName) {
    // Routines run by name leave their results in the shared RET_VAL and MMM, so each result is
    // checked before the next call can overwrite it.
    auto& reg = rt().routines;
    ASSERT_TRUE(reg.run("VERCGC", {"11222333000181"}));
    // By the CNPJ rule the weighted sums are 102 and 120, leaving 3 and 10 modulo 11; 11 - 3 = 8
    // and 11 - 10 = 1, so 81 matches the last two digits passed in.
    EXPECT_EQ(rt().RET_VAL, 81);
    EXPECT_EQ(rt().MMM, "T");
    ASSERT_TRUE(reg.run("EXTENSO", {"1000000", "P"}));
    EXPECT_EQ(rt().MMM, "(UM MILHAO DE REAIS)");
    ASSERT_TRUE(reg.run("VERBAN1", {"7992739871"}));
    // The appended 3 is the Luhn digit: doubling alternate digits from the right gives a sum of
    // 67, and 3 more reach 70.
    EXPECT_EQ(rt().MMM, "79927398713");
    ASSERT_TRUE(reg.run("ACERTA_BAIRRO", {"JARDIM EUROPA"}));
    EXPECT_EQ(rt().MMM, "JD.EUROPA");
    ASSERT_TRUE(reg.run("ISINTERNETW"));
    EXPECT_EQ(rt().RET_VAL, 1);
    web.reply(200, kCepOk);
    ASSERT_TRUE(reg.run("QVCEP", {"01310100"}));
    EXPECT_EQ(rt().MMM, "Avenida Paulista|Bela Vista|S\xe3o Paulo|SP|");
    // These are checked for being registered and are not run here; several of them would open
    // dialogs or query a server.
    for (const char* name : {"MAPA_0", "QVCEP2CEP", "QVGOOGLEROTA", "QVWEBDISTANCE", "QVCEPWEB", "UNICODE2STR",
                             "VERBAN", "VERBAN2", "VERBAN3", "VERBAN4", "VERBAN5", "VERBAN6"})
        EXPECT_TRUE(reg.has(name)) << name;
}

TEST_F(Web, MakerServiceLookUp) {
    f.s.rt.settings.set("cep.webHost", web.host());
    web.reply(200, "Rua das Flores|Jardim Europa|S\\u00e3o Carlos|13560-000|SP#");
    auto a = BUSCACEP("13560000", true);
    ASSERT_TRUE(a);
    // BUSCACEP returns the values as the tables hold them: upper case, accents included (e3
    // becomes c3), and with the district shortened as ACERTA_BAIRRO does it.
    EXPECT_EQ(a->street, "RUA DAS FLORES");
    EXPECT_EQ(a->district, "JD.EUROPA");
    EXPECT_EQ(a->city, "S\xc3O CARLOS");
    EXPECT_EQ(web.requests().back().path, "/qv/cep/cep.php?c=13560000");
    web.reply(200, "<Consulta><erro>CEP n\\u00e3o encontrado</erro></Consulta>");
    // The text inside <erro> is returned without its tags. The second argument "2" also changes
    // the query parameter from c to d.
    EXPECT_EQ(QVCEPWEB("13560000", "2"), "CEP n\xe3o encontrado");
    EXPECT_EQ(web.requests().back().path, "/qv/cep/cep.php?d=13560000");
    f.s.rt.settings.set("cep.webHost", "");
    EXPECT_EQ(QVCEPWEB("13560000"), "Erro ao conectar ao webservice");
    // The same failure in two forms: QVCEPWEB gives a text to show, BUSCACEP an empty result that
    // the caller has to test before use.
    EXPECT_FALSE(BUSCACEP("13560000"));
}

}  // namespace
}  // namespace rv::test
