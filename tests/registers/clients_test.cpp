// The client register end to end over the shared product's tables in their
// own folder: the chooser, the card and its routines, the receivables'
// picker, the free text, and two workstations drawing codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDialog>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include "framework/locks.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/chart.h"
#include "registers/clients.h"
#include "registers/partners.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/registers/chart_fixture.h"
#include "tests/registers/partner_fixture.h"
#include "tests/support/indexes.h"
#include "tests/support/workers.h"

using rv::DialogDriver;
using rv::test::ChartFolder;
using rv::test::Fields;
using rv::test::pick;

namespace {

// The base fixture gets this list when it is constructed, so a table that a test adds to, reads
// back or opens by name has to be listed here.
const std::vector<std::string> kTables{"KVRCLI", "KVRGRU", "CEP",    "KVRPAR", "KVRGRU1", "KVRGRU2", "KVRMMHP",
                                       "KVRMID", "KVRDPT", "KVRXXM", "KVRXXC", "KVRZUN",  "KVRPFF",  "KVRFOR"};

// Seeds the two client groups and replaces the postal look-up with a canned one for as long as the
// folder lives. Tests queue their dialog scripts first, then start the register with menu() or a
// direct call, and read the tables back afterwards.
struct ClientFolder : rv::test::PartnerFolder {
    ClientFolder() : PartnerFolder(kTables) {
        add("KVRGRU", {{"GRU", "C"}, {"DES", "CONSUMIDOR"}});
        add("KVRGRU", {{"GRU", "R"}, {"DES", "REVENDA"}});
        // The look-up is process-wide and this one captures the fixture. The answer is street,
        // district, city and state, each closed by a bar, in cp1252 bytes. The street is longer
        // than 40 characters so that a test can see it cut, and the recorded codes let a test
        // count the calls.
        rv::setCepLookup([this](const std::string& cep) {
            lookups.push_back(cep);
            return std::string("Rua Doutor Joaquim Floriano de Souza Ribeiro Filho Neto Junior|Jardim Paulistano|"
                               "S\xe3o Paulo|SP|");
        });
    }
    // The installed look-up holds a pointer to this object, so it has to be taken out before the
    // object is gone.
    ~ClientFolder() override { rv::setCepLookup({}); }

    // Closes the runtime's open tables before checking the index files, so nothing may rely on an
    // open alias after this call. The &= does not short-circuit: the remaining files are still
    // checked after one fails.
    bool sound() {
        rv::rt().areas.closeAll();
        bool ok = true;
        for (const auto& file : {"KVRCLI", "KVRFOR", "KVRMMHP"}) ok &= rv::test::indexesSound(uxe, file);
        return ok;
    }
    void chooser(const std::string& button) { PartnerFolder::chooser("VAQ035", button); }
    // Runs the whole register until the scripted "&Sair", so the dialogs, questions and messages
    // must be queued before it is called.
    void menu() { EXPECT_TRUE(rv::rt().routines.run("VAQ035", {" ", "", "", " ", "", "0", uxe})); }
    // The receivables entry's set: KVRCLI with its first five index files only.
    void openAsPicker() {
        std::vector<std::string> set =
            rv::descriptors(rv::inFolder({"KVRDPT", "KVRGRU", "CEP", "KVRPAR", "KVRMMHP"}, uxe));
        // A descriptor is built by fixed columns: 8 for the file, 8 for the alias and the "F" make
        // 17, and five tags of 8 bring it to 57. Padding to 81 makes the folder start at the 82nd
        // character; a tag more or less leaves that position alone as long as the text stays
        // within 81.
        std::string cli = rv::padr("KVRCLI", 8) + rv::padr("CLIEN", 8) + "F";
        for (const char* tag : {"KVRCLIR", "KVRCLIG", "KVRCLI", "KVRCLIC", "KVRCLIF"}) cli += rv::padr(tag, 8);
        set.insert(set.begin(), rv::padr(cli, 81) + uxe);
        ASSERT_TRUE(rv::QVABRIR(set));
    }

    // Postal codes asked for, in call order; a repeated or unwanted look-up shows as an extra
    // entry.
    std::vector<std::string> lookups;
};

}  // namespace

TEST(Clients, NewClientsTakeNameAndNicknameFromEachOther) {
    ClientFolder s;
    // Code 9 is the highest in use, so the next client gets 10. The card shows it with zeros as
    // "000010", while the table gives back "10".
    s.add("KVRCLI", {{"COD", "9"}, {"GUE", "VELHO"}, {"RAZ", "CLIENTE VELHO"}});
    // Only the nickname: the nickname's check copies it into the name.
    s.chooser("&Via Nome");
    pick(s.f.s.ui, "", "&Novo");
    s.f.s.ui.expectDialog("VAQ0351", [](DialogDriver& d) {
        EXPECT_EQ(d.text("COD"), "000010");
        EXPECT_EQ(d.text("EST"), "SP");
        EXPECT_EQ(rv::trim(d.text("CID")), "JUNDIAI");
        d.type("GUE", "ZE");
        // Leaving the nickname is what runs its check; the name is still without the copy before
        // this key.
        d.key(Qt::Key_Tab);
        EXPECT_EQ(rv::trim(d.text("RAZ")), "ZE");
        d.press("&OK");
    });
    // Only the name.
    s.chooser("&Via CPF");
    pick(s.f.s.ui, "", "&Novo");
    s.f.s.ui.expectDialog("VAQ0351", [](DialogDriver& d) {
        d.type("RAZ", "MARIA DA SILVA");
        // Typed over the proposed "SP", to show in the stored row that the proposal can be
        // replaced.
        d.type("EST", "TO");
        d.press("&OK");
    });
    // A name already registered: asked first.
    s.chooser("&Via Fone");
    pick(s.f.s.ui, "CLIENTE VELHO", "&Novo");
    // The answer is no, so no third card is scripted and no row may come from this attempt.
    s.f.s.ui.expectQuestion("Ja tem Cliente com este nome\rContinua?", false);
    s.chooser("&Sair");
    s.menu();
    auto rows = s.read("KVRCLI", {"COD", "GUE", "RAZ", "EST", "DTC", "UCO", "TIP"});
    // The seeded client and two new ones. An assertion rather than an expectation, because the
    // lines below index the rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (Fields{{"COD", "10"}, {"GUE", "ZE"}, {"RAZ", "ZE"}, {"EST", "SP"}, {"DTC", "17/12/2026"},
                               {"UCO", "17/12/2026"}, {"TIP", "C"}}));
    EXPECT_EQ(rows[2]["COD"], "11");
    EXPECT_EQ(rows[2]["EST"], "TO");
    EXPECT_EQ(rows[2]["GUE"], "MARIA DA SILVA");
    // The peer's listing carries no heading, so the first line cut off here is the seeded client
    // 9; what remains is the two new clients as another program reads them.
    const std::string peer = s.peer("KVRCLI", "COD,GUE,CON,DIA");
    EXPECT_EQ(peer.substr(peer.find('\n') + 1), "10|ZE|True|30\n11|MARIA DA SILVA|True|30\n");
    EXPECT_TRUE(s.sound());
}

// The nickname fills a new client's name only while the name is empty or
// still what the card put there (the search text, an earlier copy): a name
// typed by hand survives the nickname typed after it, whether "&OK" is
// pressed in the nickname or the nickname is left first.
TEST(Clients, ANameTypedByHandIsNeverReplacedByTheNickname) {
    // One new client: the search text given to the chooser, the typing in order, and the name and
    // nickname that must be stored.
    struct Case {
        const char* what;
        const char* search;
        std::vector<std::pair<const char*, const char*>> typed;  // field, text, in order
        // When false, "&OK" is pressed with the cursor still in the last field, so that field's
        // check has to run through the button instead of the Tab.
        bool tabLast;                                            // the last field left before "&OK"
        const char* raz;
        const char* gue;
    };
    // Two cases show the rule from both sides. After BIA the name holds the copy BIA, so BEATRIZ
    // may replace it. After TONHO the name is overtyped with ANTONIO PRADO, so TONICO changes the
    // nickname alone.
    const std::vector<Case> cases{
        {"name, then nickname, OK in it", "", {{"RAZ", "JOSE DA SILVA LTDA"}, {"GUE", "ZE"}}, false,
         "JOSE DA SILVA LTDA", "ZE"},
        {"name, then nickname left", "", {{"RAZ", "JOAO DE SOUZA ME"}, {"GUE", "JOAO"}}, true, "JOAO DE SOUZA ME",
         "JOAO"},
        {"nickname, name, nickname again", "", {{"GUE", "TONHO"}, {"RAZ", "ANTONIO PRADO"}, {"GUE", "TONICO"}}, false,
         "ANTONIO PRADO", "TONICO"},
        {"nickname changed twice", "", {{"GUE", "BIA"}, {"GUE", "BEATRIZ"}}, true, "BEATRIZ", "BEATRIZ"},
        {"the search text follows the nickname", "MARIANA", {{"GUE", "MARI"}}, false, "MARI", "MARI"},
        {"the search text typed over", "CARLA", {{"RAZ", "CARLA COSTA"}, {"GUE", "CACA"}}, false, "CARLA COSTA",
         "CACA"},
    };
    ClientFolder s;
    // All cases are queued here and played in one menu() run, which adds one client per case in
    // this order. That is why row i is compared with case i below.
    for (const Case& c : cases) {
        s.chooser("&Via Nome");
        pick(s.f.s.ui, c.search, "&Novo");
        s.f.s.ui.expectDialog("VAQ0351", [&c](DialogDriver& d) {
            for (std::size_t i = 0; i < c.typed.size(); ++i) {
                // Selects what the field holds, so the text replaces it. Without this the second
                // typing in one field, or typing over the search text, would add to the old
                // content.
                d.key(c.typed[i].first, Qt::Key_A, Qt::ControlModifier);
                d.typeHere(c.typed[i].second);
                if (i + 1 < c.typed.size() || c.tabLast) d.key(Qt::Key_Tab);
            }
            d.press("&OK");
        });
    }
    s.chooser("&Sair");
    s.menu();
    const auto rows = s.read("KVRCLI", {"GUE", "RAZ"});
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rows[i], (Fields{{"GUE", cases[i].gue}, {"RAZ", cases[i].raz}})) << cases[i].what;
    EXPECT_TRUE(s.sound());
}

// Three refusals in a row, two on the tax number and one on the state, then the postal look-up,
// all inside one card that is saved at the end.
TEST(Clients, TaxNumberStateAndPostalLookUp) {
    ClientFolder s;
    // The number is valid but belongs to OUTRO, so typing it on a new card meets the duplicate
    // check, whose message names this nickname.
    s.add("KVRCLI", {{"COD", "1"}, {"GUE", "OUTRO"}, {"CGC", "52998224725"}});
    s.chooser("&Via Nome");
    pick(s.f.s.ui, "NOVO", "&Novo");
    s.f.s.ui.expectDialog("VAQ0351", [&s](DialogDriver& d) {
        // A refused field keeps the focus: what follows is typed over it.
        auto retype = [&d](const char* field, const std::string& text) {
            d.key(field, Qt::Key_A, Qt::ControlModifier);
            d.typeHere(text);
        };
        d.type("CGC", "52998224725");  // another client's
        d.key(Qt::Key_Tab);
        EXPECT_EQ(d.dialog().focusWidget(), d.field("CGC"));
        // The same number with its last digit raised by one: the check digits work out as 25 and
        // not 26, which is the value the message quotes.
        retype("CGC", "52998224726");  // a wrong digit
        d.key(Qt::Key_Tab);
        EXPECT_EQ(d.dialog().focusWidget(), d.field("CGC"));
        retype("CGC", "11222333000181");
        d.type("EST", "S,");
        EXPECT_EQ(d.dialog().focusWidget(), d.field("EST"));
        // A valid state, accepted here and then overwritten by the look-up's SP; the stored row
        // below has SP.
        retype("EST", "RR");
        d.type("CEP", "01455000");
        d.key(Qt::Key_Tab);
        // The street cut to the field's 40 characters, accents off, capitals.
        EXPECT_EQ(d.text("END"), "RUA DOUTOR JOAQUIM FLORIANO DE SOUZA RIB");
        EXPECT_EQ(rv::trim(d.text("BAI")), "JARDIM PAULISTANO");
        EXPECT_EQ(rv::trim(d.text("CID")), "SAO PAULO");
        // An address already filled: no look-up.
        d.type("CEP", "13000000");
        // The first look-up filled the street, so this code is kept as typed and the address
        // stays. The stored row therefore has 13000000 beside the earlier street.
        d.key(Qt::Key_Tab);
        EXPECT_EQ(s.lookups, (std::vector<std::string>{"01455000"}));
        d.press("&OK");
    });
    // Queued after the dialog's script but shown while it plays. The order is that of the
    // refusals: the duplicate, the wrong digit, the state.
    s.f.s.ui.expectInfo("CGC ja cadastrado p/OUTRO.");
    s.f.s.ui.expectInfo("CNPJ/CPF errado (Digito verificador calculado = 25)");
    s.f.s.ui.expectInfo(
        "Estado inválido: informe a sigla de um dos 27 estados (SP, RJ, TO ...) ou deixe em branco."_cp);
    s.chooser("&Sair");
    s.menu();
    auto rows = s.read("KVRCLI", {"CGC", "EST", "END", "CEP"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (Fields{{"CGC", "11222333000181"}, {"EST", "SP"}, {"END", "RUA DOUTOR JOAQUIM FLORIANO DE SOUZA RIB"},
                               {"CEP", "13000000"}}));
}

// Calls the register the way another screen does, over tables that are already open, and checks
// the result code and the record left current under the CLIEN alias.
TEST(Clients, PickerKeepsEveryIndexAndTheChoice) {
    struct Case {
        std::string name;
        std::function<void(ClientFolder&)> script;
        // 1 when a client was chosen or saved, 2 when the user left without one. With 2 the
        // current client is not looked at, so the code stays empty in those cases.
        int retVal;
        std::string code;  // CLIEN's client after the call
    };
    const std::vector<Case> cases{
        {"chosen, card closed",
         [](ClientFolder& s) {
             s.chooser("&Via Nome");
             pick(s.f.s.ui, "BETA", "&Selecionar");
             s.f.s.ui.expectDialog("VAQ0351", [](DialogDriver& d) {
                 // "&OBS" after "&OK": the next free letter of its caption.
                 EXPECT_EQ(d.buttons(), (std::vector<std::string>{"&OK", "O&BS", "&Departamentos"}));
                 // Leaving the card of a client already selected still counts as the choice,
                 // unlike leaving a new client's card, which gives 2.
                 d.escape();
             });
         },
         1, "2"},
        {"new, saved",
         [](ClientFolder& s) {
             s.chooser("&Via Nome");
             pick(s.f.s.ui, "GAMA", "&Novo");
             // Nothing is typed as name or nickname: the search text GAMA is enough for the card
             // to be saved.
             s.f.s.ui.expectDialog("VAQ0351", [](DialogDriver& d) {
                 d.type("CEL", "11999998888");
                 d.press("&OK");
             });
         },
         1, "3"},
        {"new, closed", [](ClientFolder& s) {
             s.chooser("&Via Nome");
             pick(s.f.s.ui, "GAMA", "&Novo");
             s.f.s.ui.expectDialog("VAQ0351", [](DialogDriver& d) { d.escape(); });
         },
         2, ""},
        {"chooser left", [](ClientFolder& s) { s.chooser("&Sair"); }, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps clients 1 and 2 as the starting point, so the new
        // client is 3 whatever the earlier cases did.
        ClientFolder s;
        s.add("KVRCLI", {{"COD", "1"}, {"GUE", "ALFA"}, {"RAZ", "ALFA"}});
        s.add("KVRCLI", {{"COD", "2"}, {"GUE", "BETA"}, {"RAZ", "BETA"}});
        s.openAsPicker();
        c.script(s);
        rv::ClientArgs a;
        a.mode = "N";
        rv::VAQ035(a);
        EXPECT_EQ(rv::rt().RET_VAL, c.retVal);
        if (c.retVal < 2) {
            EXPECT_EQ(rv::alltrim(rv::rt().areas.byAlias("CLIEN")->getText("COD")), c.code);
        }
        EXPECT_TRUE(s.sound());  // all seven index files, though five were named
    }
}

// With a code as search text the chooser is skipped, so the card is the one dialog scripted.
TEST(Clients, PickerTakesACodeAtOnce) {
    ClientFolder s;
    s.add("KVRCLI", {{"COD", "1"}, {"GUE", "ALFA"}});
    s.add("KVRCLI", {{"COD", "25"}, {"GUE", "BETA"}, {"FON", "32321010"}, {"DDD", "019"}});
    s.openAsPicker();
    s.f.s.ui.expectDialog("VAQ0351", [](DialogDriver& d) { d.press("&OK"); });
    rv::ClientArgs a;
    a.mode = "N";
    a.search = "25";
    // The result is the phone, a space and the area code of client 25. PRO_DIRETO holds the same
    // client's code filled to six digits.
    EXPECT_EQ(rv::VAQ035(a), "32321010 019");
    EXPECT_EQ(rv::rt().RET_VAL, 1);
    EXPECT_EQ(rv::rt().PRO_DIRETO, "000025");
}

TEST(Clients, SupplierFromClientAndFreeText) {
    ClientFolder s;
    s.add("KVRFOR", {{"COD", "4"}, {"GUE", "FORN"}});
    s.add("KVRCLI", {{"COD", "7"}, {"GUE", "ACME"}, {"RAZ", "ACME LTDA"}, {"RG", "12345"}, {"CGC", "11222333000181"}});
    s.chooser("&Via Nome");
    pick(s.f.s.ui, "ACME", "&Selecionar");
    // Each button opens its own dialog or question and returns here when that is done. So the
    // question comes first, then the two text boxes in the order they are queued below, and the
    // card is left last.
    s.f.s.ui.expectDialog("VAQ0351", [](DialogDriver& d) {
        d.press("Gerar Fornec.");
        d.press("&OBS");
        d.press("&OBS");
        d.press("De&sistir");
    });
    s.f.s.ui.expectQuestion("Deseja mesmo gerar um fornecedor com os dados deste cliente?", true);
    s.f.s.ui.expectDialog("VAQOBS", [](DialogDriver& d) {
        // Too long for one line of 51: "telefone" ends at character 48 and "pela" would reach 53,
        // so the break falls before "pela". The second opening and the stored rows both show that
        // break.
        d.dialog().findChild<QPlainTextEdit*>("TEXTO")->setPlainText(
            "Cliente desde 2010. Prefere contato por telefone pela manha, nunca depois das 18h.");
        d.press("&OK");
    });
    // Saved again while another workstation holds a line of this text: the
    // text stays in the box, the stored lines as they were.
    rv::lockTiming().retryWait = std::chrono::milliseconds(1);
    // Declared outside the dialog's script, which fills it by reference, so the second handle
    // outlives the script.
    std::unique_ptr<rv::dbf::Table> other;
    s.f.s.ui.expectDialog("VAQOBS", [&](DialogDriver& d) {
        auto* box = d.dialog().findChild<QPlainTextEdit*>("TEXTO");
        EXPECT_EQ(box->toPlainText(),
                  "Cliente desde 2010. Prefere contato por telefone\npela manha, nunca depois das 18h.\n");
        other = s.open("KVRMMHP");
        // Record 2 holds the text's second line. Record 1 is free, yet it must not change either:
        // the save takes the whole text or nothing.
        ASSERT_TRUE(other->lockRecord(2));
        box->setPlainText("Outro texto");
        d.press("&OK");
        EXPECT_TRUE(d.dialog().isVisible());
        EXPECT_EQ(box->toPlainText(), "Outro texto");
        other->unlock();
        d.press("&Desistir");
    });
    // Answering no gives up the save, and the message after it tells the user that the text is
    // still in the box.
    s.f.s.ui.expectQuestion("Informações em uso por outro usuário\r(MMP)\rTenta atualizar novamente?"_cp, false);
    s.f.s.ui.expectInfo("O texto não foi gravado: outro usuário está gravando estes textos agora."_cp +
                        "\rO texto continua no editor; grave de novo em instantes."_cp);
    s.chooser("&Sair");
    s.menu();
    // The new supplier is the second row, after the seeded code 4, and takes the next code, 5. The
    // client's RG arrives in the supplier's INS.
    EXPECT_EQ(s.read("KVRFOR", {"COD", "GUE", "RAZ", "INS", "CGC"})[1],
              (Fields{{"COD", "5"}, {"GUE", "ACME"}, {"RAZ", "ACME LTDA"}, {"INS", "12345"}, {"CGC", "11222333000181"}}));
    EXPECT_EQ(s.read("KVRCLI", {"COD"})[0]["COD"], "7");
    // Lines of 51 under the six-digit code.
    EXPECT_EQ(s.read("KVRMMHP", {"CHAVE", "TEXTO"}),
              (std::vector<Fields>{{{"CHAVE", "000007"}, {"TEXTO", "Cliente desde 2010. Prefere contato por telefone"}},
                                   {{"CHAVE", "000007"}, {"TEXTO", "pela manha, nunca depois das 18h."}}}));
    rv::lockTiming() = rv::LockTiming{};
    EXPECT_TRUE(s.sound());
}

TEST(Clients, DepartmentsAndOccurrencesOfAClient) {
    ClientFolder s;
    s.add("KVRCLI", {{"COD", "7"}, {"GUE", "ACME"}, {"RAZ", "ACME LTDA"}});
    // The occurrence is stored with the logged-in user as RES, so the expected value comes from
    // the runtime instead of being written out.
    const std::string user = rv::alltrim(s.f.s.rt.MUSU);
    auto& ui = s.f.s.ui;
    s.chooser("&Via Nome");
    pick(ui, "ACME", "&Selecionar");
    // The screens nest: the card opens a list, the list opens an entry, and both close before the
    // card's next button is pressed. The dialogs below are queued in that opening order.
    ui.expectDialog("VAQ0351", [](DialogDriver& d) {
        d.press("&Departamentos");
        d.press("Ocorrencias");
        d.press("De&sistir");
    });
    ui.expectDialog("VAQ035D", [](DialogDriver& d) {
        d.press("&Novo");
        d.press("&Desistir");
    });
    ui.expectDialog("VAQ035D1", [](DialogDriver& d) {
        d.type("NOM", "COMPRAS");
        d.type("RES", "JOAO");
        // Typed without separators; the field stores it as the date 05/05/1980.
        d.type("NIV", "05051980");
        d.dialog().findChild<QPlainTextEdit*>("TEXTO")->setPlainText("Pedidos pela manh\u00e3");
        d.press("&OK");
    });
    ui.expectDialog("VAQ035OC", [](DialogDriver& d) {
        d.press("Novo");
        d.press("&Sair");
    });
    ui.expectDialog("VAQ035OC1", [](DialogDriver& d) {
        EXPECT_EQ(d.text("DAT"), "17/12/2026");
        d.type("TIP", "COBRANCA");
        d.dialog().findChild<QPlainTextEdit*>("TEXTO")->setPlainText("Ligar na segunda\nfalar com o Joao");
        // Marks the occurrence for a warning, which is stored as COB and read back as "T".
        d.press("&Avisar no Orc/Pedido");
        d.press("&OK");
    });
    s.chooser("&Sair");
    s.menu();
    EXPECT_EQ(s.read("KVRDPT", {"COD", "SEQ", "NOM", "RES", "NIV"}),
              (std::vector<Fields>{{{"COD", "7"}, {"SEQ", "1"}, {"NOM", "COMPRAS"}, {"RES", "JOAO"}, {"NIV", "05/05/1980"}}}));
    EXPECT_EQ(s.read("KVRXXC", {"COD", "DAT", "HOR", "TIP", "RES", "COB"}),
              (std::vector<Fields>{{{"COD", "000007"},
                                    {"DAT", "17/12/2026"},
                                    {"HOR", "10:15"},
                                    {"TIP", "COBRANCA"},
                                    {"RES", user},
                                    {"COB", "T"}}}));
    // The occurrence's text under client, date and time, in lines of 51.
    EXPECT_EQ(s.read("KVRXXM", {"CHAVE", "TEXTO"}),
              (std::vector<Fields>{{{"CHAVE", "0000072026121710:15"}, {"TEXTO", "Ligar na segunda"}},
                                   {{"CHAVE", "0000072026121710:15"}, {"TEXTO", "falar com o Joao"}}}));
    EXPECT_EQ(s.peer("KVRXXC", "COD,TIP"), "000007|COBRANCA\n");
    EXPECT_TRUE(s.sound());
    // sound() covers the client, supplier and free text tables, so the three files written by
    // these screens are checked separately.
    for (const char* file : {"KVRDPT", "KVRXXC", "KVRXXM"}) EXPECT_TRUE(rv::test::indexesSound(s.uxe, file)) << file;
}

TEST(Clients, DeliveryVariantAsksForEveryAddressItem) {
    ClientFolder s;
    // The presence of this file in the data folder turns the variant on, so it is created before
    // the register starts.
    rv::test::touch(s.f.data + "QVZUNTA");
    auto& ui = s.f.s.ui;
    s.chooser("&Via Nome");
    pick(ui, "", "&Novo");
    // The refused "&OK" leaves the card open, which is why it still needs "De&sistir".
    ui.expectDialog("VAQ0351", [&](DialogDriver& d) {
        // No state, city or area code proposed.
        EXPECT_EQ(rv::trim(d.text("EST")), "");
        EXPECT_EQ(rv::trim(d.text("CID")), "");
        d.type("RAZ", "MARIA DA SILVA");
        d.press("&OK");
        d.press("De&sistir");
    });
    // The message names each empty item in one comma-separated list with a trailing comma. The
    // name was typed, so it is missing from the list.
    ui.expectInfo("Faltou preencher campos obrigatorios do cadastro!\r\n"
                  "CPF,Endereco+Numero,Compl./Num.,Cidade,Bairro,Estado,CEP,Fone,Email,");
    s.chooser("&Sair");
    s.menu();
    EXPECT_TRUE(s.read("KVRCLI", {"COD"}).empty());
}

// The routines work on whichever record is current in the open CLIEN alias, so the tables are
// opened first and the test places the record itself.
TEST(Clients, RoutinesByNameOnTheOpenClients) {
    ClientFolder s;
    s.add("KVRCLI", {{"COD", "1"}, {"GUE", "ALFA"}, {"RAZ", "ALFA LTDA"}, {"FON", "32321010"}});
    s.add("KVRCLI", {{"COD", "2"}, {"GUE", "BETA"}, {"RAZ", "BETA SA"}, {"FON", "11112222"}});
    s.openAsPicker();
    auto& r = rv::rt();
    EXPECT_TRUE(r.routines.run("VAQ035NE"));
    EXPECT_EQ(r.RET_VAL, 1);
    // A phone another client has.
    s.f.s.ui.expectInfo("Cliente ja existente!\rALFA LTDA");
    r.routines.run("VAQ035NF", {"32321010"});
    EXPECT_EQ(r.RET_VAL, 0);
    r.routines.run("VAQ035NF", {"99990000"});
    EXPECT_EQ(r.RET_VAL, 1);
    // The current client deleted after asking.
    r.areas.byAlias("CLIEN")->goTo(2);
    s.f.s.ui.expectQuestion("Deseja mesmo EXCLUIR este Cliente?", true);
    r.routines.run("VAQ035N5");
    EXPECT_EQ(r.RET_VAL, 1);
    EXPECT_EQ(s.read("KVRCLI", {"COD"}), (std::vector<Fields>{{{"COD", "1"}}}));
    // The two bank accounts of the current client.
    r.areas.byAlias("CLIEN")->goTo(1);
    s.f.s.ui.expectDialog("VAQ035CT", [](DialogDriver& d) {
        EXPECT_EQ(rv::trim(d.text("BAN1")), "");
        d.type("BAN1", "341");
        d.type("AGE1", "0123");
        // The second account gets just this field while its other fields stay untouched, and it is
        // saved with the first.
        d.type("RES2", "JOSE");
        d.press("&OK");
    });
    r.routines.run("VAQ035CT");
    EXPECT_EQ(r.RET_VAL, 1);
    EXPECT_EQ(s.read("KVRCLI", {"COD", "BAN1", "AGE1", "RES2"}),
              (std::vector<Fields>{{{"COD", "1"}, {"BAN1", "341"}, {"AGE1", "0123"}, {"RES2", "JOSE"}}}));
    // A picture name that would leave the data folder is refused.
    s.f.s.ui.expectInfo("Foto inválida: ../X.JPG"_cp);
    r.routines.run("VAQ040ZO", {"../X.JPG"});
    EXPECT_TRUE(s.sound());
}

namespace {

// The parent passes this name to the worker launcher and the worker reads the folder from it; both
// go through the constant so they cannot drift apart.
const char* const kFolderVar = "RV_CLIENT_WORKER_FOLDER";
constexpr int kPerWorker = 20;

}  // namespace

// Run only as a worker of the test below: new clients through the card.
TEST(ClientsWorker, SaveNewClients) {
    const char* folder = std::getenv(kFolderVar);
    if (!folder) GTEST_SKIP();
    rv::test::ScriptedRuntime s;
    s.rt.DIRE_REDE = folder;
    // Plain joining, so the folder passed in must end with a slash.
    s.rt.DIR_TEMP = std::string(folder) + "TEMP/";
    s.rt.MUSU = "MANAGER ";
    rv::lockTiming().retryWait = std::chrono::milliseconds(1);
    ASSERT_TRUE(rv::QVABRIR(rv::descriptors(rv::inFolder({"KVRCLI", "KVRPAR", "KVRGRU"}, ""))));
    rv::test::meetWorkers(folder);
    // Types the nickname the new client's first dialog asks for.
    std::string nickname;
    rv::test::PatientUser clerk;
    // Holds the nickname by reference, so the handler sees the value the loop sets before each
    // call. Returning false for another dialog leaves it unhandled here. Just the nickname is set,
    // as the card copies it into the empty name.
    clerk.handle = [&nickname](QDialog& dlg) {
        if (dlg.objectName() != "VAQ0351") return false;
        for (auto* b : dlg.findChildren<QAbstractButton*>())
            if (b->text() == "&OK") {
                auto* gue = dlg.findChild<rv::TVGet*>("GUE");
                gue->setFocus();
                gue->cText(nickname);
                b->click();
            }
        return true;
    };
    s.rt.ui = &clerk;
    for (int i = 0; i < kPerWorker; ++i) {
        // Process number and counter make a nickname unique across both workers, so no save runs
        // into the question about a name already registered.
        nickname = "W" + std::to_string(getpid()) + "-" + std::to_string(i);
        rv::ClientArgs a;
        a.mode = "*";
        rv::VAQ035(a);
        EXPECT_EQ(rv::rt().RET_VAL, 1);
    }
    // No message may have appeared: waiting for the other worker's lock must end in a save and not
    // in a notice to the user.
    EXPECT_EQ(clerk.informs, 0);
    rv::QVFECHAR();
}

TEST(Clients, TwoWorkstationsNeverShareACode) {
    ClientFolder s;
    // The parent gives up its own tables first, so the two workers compete with each other alone.
    rv::rt().areas.closeAll();
    // Each result is the worker's exit code and its output; the output is printed when the code is
    // not 0.
    auto [ra, rb] = rv::test::runTwoWorkers("ClientsWorker.SaveNewClients", kFolderVar, s.uxe);
    EXPECT_EQ(ra.first, 0) << ra.second;
    EXPECT_EQ(rb.first, 0) << rb.second;
    std::set<std::string> codes;
    for (const auto& r : s.read("KVRCLI", {"COD"})) codes.insert(r.at("COD"));
    // The set drops repeats: two workers of 20 must leave 40 codes, and one shared code would
    // leave 39.
    EXPECT_EQ(codes.size(), 2u * kPerWorker);
    EXPECT_TRUE(s.sound());
}
