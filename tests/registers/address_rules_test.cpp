// Check digits, amounts in words and the address texts: case tables.
#include <gtest/gtest.h>

#include "platform/text/cp1252.h"
#include "platform/text/money.h"
#include "registers/amount_words.h"
#include "registers/cep.h"
#include "registers/maps.h"
#include "registers/taxnumber.h"

namespace rv {
namespace {

// The number is 14 wide, so a CPF is 11 digits and three blanks. For 123456789 the weights 10 to 2
// give 210, remainder 1, so the first digit is 0; the weights 11 to 2 over the ten digits then
// give 255, remainder 2, so the second is 9. The pair 09 comes back as the integer 9.
TEST(Vercgc, CpfAndCnpjCases) {
    struct Case {
        std::string number;
        // The pair that would be right, not the one in the number: 11222333000182 gives 81 and
        // "F". It is empty where the number is not tested.
        std::optional<int> digits;
        std::string okj;
    };
    const std::vector<Case> cases = {
        {"12345678909   ", 9, "T"},     // a CPF, the rest blank
        {"12345678908   ", 9, "F"},     // last digit wrong
        {"12345678919   ", 9, "F"},     // first digit wrong
        {"52998224725   ", 25, "T"},
        {"12345678909", 9, "T"},        // shorter text: padded with blanks
        {"11222333000181", 81, "T"},    // a CNPJ
        {"11222333000182", 81, "F"},
        {"11444777000161", 61, "T"},
        {"P1234567890123", std::nullopt, "T"},  // not tested
        {"P", std::nullopt, "T"},
        {"              ", 0, "T"},     // blanks count 0: the cards test for an empty field first
        {"ABCDEFGHIJK   ", 0, "T"},     // letters count 0 too
        {"1234567890A   ", 9, "F"},
        {"123456789 9   ", 9, "T"},     // a blank digit counts 0
        {"11111111111   ", 11, "T"},    // repeated digits pass when they fit the rule
        {"22222222222   ", 22, "T"},
        {"11111111111111", 80, "F"},
        {"00000000000000", 0, "T"},
    };
    for (const Case& c : cases) {
        // Starts as neither "T" nor "F", so a call that leaves okj alone is noticed.
        std::string okj = "?";
        EXPECT_EQ(VERCGC(c.number, okj), c.digits) << c.number;
        EXPECT_EQ(okj, c.okj) << c.number;
        // The short form must agree with VERCGC on each row, including "T" for a number that is
        // not tested.
        EXPECT_EQ(cgcDigitsRight(c.number), c.okj == "T") << c.number;
    }
}

TEST(Verban, PublishedAndComputedCases) {
    // Modulus 11, weights 9..2, sum x 10.
    EXPECT_EQ(VERBAN("12345678"), "123456789");
    // The sum is 72 + 56 + 42 + 30 + 20 + 12 + 6 + 2 = 240; 2400 leaves 2 when divided by 11, and
    // that digit is appended.
    EXPECT_EQ(VERBAN("87654321"), "876543212");
    EXPECT_EQ(VERBAN("00000300"), "000003000");  // remainder 10 gives 0
    // Modulus 10: the Luhn example and the fields of a published payment slip line
    // (00190.50095 40144.816069 06809.350314).
    EXPECT_EQ(VERBAN1("7992739871"), "79927398713");
    // From the right, each second digit is doubled, starting with the last, and the digits of a
    // product are added: 3 + 0 + 3 + 1 + 7 + 4 + 8 + 1 + 0 + 4 = 31, and 9 are missing to 40.
    EXPECT_EQ(VERBAN1("4014481606"), "40144816069");
    EXPECT_EQ(VERBAN1("0680935031"), "06809350314");
    // A sum of 0 gives the digit 0, not 10.
    EXPECT_EQ(VERBAN1("0000000000"), "00000000000");
    // The bar code of that slip: general digit 3 at position 5, whatever was there.
    EXPECT_EQ(VERBAN2("00190373700000001000500940144816060680935031"), "00193373700000001000500940144816060680935031");
    // A code that already has the right digit comes back unchanged.
    EXPECT_EQ(VERBAN2("00193373700000001000500940144816060680935031"), "00193373700000001000500940144816060680935031");
    // The place of the general digit must be in the text already: here it was left out, so there
    // are 43 characters instead of 44.
    EXPECT_THROW(VERBAN2("0019373700000001000500940144816060680935031"), std::invalid_argument);
    EXPECT_EQ(VERBAN2(std::string(44, '0')).substr(4, 1), "1");  // 11 - 0 = 11: above 9 gives 1
    EXPECT_EQ(VERBAN3("12345678901234567890"), "123456789012345678906");
    EXPECT_EQ(VERBAN4("112223330001"), "8");  // the first digit of the CNPJ 11.222.333/0001-81
    // Returns the digit alone, not appended. The weights 5 to 2 and then 9 to 2 give 214,
    // remainder 5, and 11 - 5 = 6.
    EXPECT_EQ(VERBAN4("114447770001"), "6");
    EXPECT_EQ(VERBAN4("000000000000"), "0");  // 11 gives 0
    EXPECT_EQ(VERBAN4("000000000300"), "X");  // 10 gives X
    // With the weights 2 to 7 repeated from the right the sum is 232, remainder 1, and 11 - 1 = 10
    // is written as P.
    EXPECT_EQ(VERBAN5("1234567890123"), "P");
    EXPECT_EQ(VERBAN5("0000000000001"), "9");
    EXPECT_EQ(VERBAN5("0000000000000"), "0");
    EXPECT_EQ(VERBAN6("12345678901"), "123456789010");
    EXPECT_EQ(VERBAN6("00000000001"), "000000000017");
}

// Takes the amount as text, so cents such as 0.01 never pass through a binary fraction.
Money reais(const char* text) { return Money::parse(text); }

TEST(AmountInWords, Cases) {
    struct Case {
        const char* amount;
        std::string words;
    };
    // CEM stands alone and becomes CENTO before anything smaller. An E joins the thousands to a
    // small rest, as in 1005, but not to 1100 or 1250. DE appears only when nothing stands between
    // the millions and REAIS: 1000000 has it, 1000001 does not. The comparison is exact, so the
    // spelling is part of what is tested.
    const std::vector<Case> cases = {
        {"0.01", "UM CENTAVO"},
        {"0.50", "CINCOENTA CENTAVOS"},
        {"0.99", "NOVENTA E NOVE CENTAVOS"},
        {"1", "UM REAL"},
        {"1.01", "UM REAL E UM CENTAVO"},
        {"2", "DOIS REAIS"},
        {"15", "QUINZE REAIS"},
        {"21", "VINTE E UM REAIS"},
        {"100", "CEM REAIS"},
        {"101", "CENTO E UM REAIS"},
        {"110", "CENTO E DEZ REAIS"},
        {"120", "CENTO E VINTE REAIS"},
        {"200", "DUZENTOS REAIS"},
        {"1000", "UM MIL REAIS"},
        {"1005", "UM MIL E CINCO REAIS"},
        {"1100", "UM MIL CEM REAIS"},
        {"1250", "UM MIL DUZENTOS E CINCOENTA REAIS"},
        {"1234.56", "UM MIL DUZENTOS E TRINTA E QUATRO REAIS E CINCOENTA E SEIS CENTAVOS"},
        {"100000", "CEM MIL REAIS"},
        {"1000000", "UM MILHAO DE REAIS"},
        {"1000000.01", "UM MILHAO DE REAIS E UM CENTAVO"},
        {"1000001", "UM MILHAO E UM REAIS"},
        {"1001000", "UM MILHAO E UM MIL REAIS"},
        {"2000000.10", "DOIS MILHOES DE REAIS E DEZ CENTAVOS"},
        {"999999999.99",
         "NOVECENTOS E NOVENTA E NOVE MILHOES NOVECENTOS E NOVENTA E NOVE MIL NOVECENTOS E NOVENTA E NOVE "
         "REAIS E NOVENTA E NOVE CENTAVOS"},
    };
    for (const Case& c : cases) EXPECT_EQ(amountInWords(reais(c.amount), false), c.words) << c.amount;
    // Zero has no words here; the text for it comes from EXTENSO, tested below.
    EXPECT_EQ(amountInWords(reais("0"), false), "");
    // The second argument turns on the accents of MILHÃO and MILHÕES; TRES stays without one.
    EXPECT_EQ(amountInWords(reais("1000000"), true), "UM MILHÃO DE REAIS"_cp);
    EXPECT_EQ(amountInWords(reais("3000000"), true), "TRES MILHÕES DE REAIS"_cp);
    // The range runs from 0 to 999999999.99, and one cent below or above it throws.
    EXPECT_THROW(amountInWords(reais("-0.01")), std::out_of_range);
    EXPECT_THROW(amountInWords(reais("1000000000")), std::out_of_range);
}

// The words must not be longer than width: the difference is unsigned and would wrap to a huge
// count.
std::string stars(const std::string& words, int width) { return words + std::string(width - words.size(), '*'); }

TEST(Extenso, LayoutsByMode) {
    EXPECT_EQ(EXTENSO(reais("0")), (std::vector<std::string>{stars("ZERO REAIS", 50), std::string(50, '*'),
                                                              std::string(50, '*')}));
    // The first line has 41 characters, and a blank with CINCOENTA would make it 51, one more than
    // fits. Lines break only between words, so the whole word moves down.
    EXPECT_EQ(EXTENSO(reais("1234.56")),
              (std::vector<std::string>{stars("UM MIL DUZENTOS E TRINTA E QUATRO REAIS E", 50),
                                        stars("CINCOENTA E SEIS CENTAVOS", 50), std::string(50, '*')}));
    // Mode "S" has lines of 47. The first holds 46 characters, and " E" would make 48.
    EXPECT_EQ(EXTENSO(reais("999999999.99"), "S"),
              (std::vector<std::string>{stars("NOVECENTOS E NOVENTA E NOVE MILHOES NOVECENTOS", 47),
                                        stars("E NOVENTA E NOVE MIL NOVECENTOS E NOVENTA E", 47),
                                        stars("NOVE REAIS E NOVENTA E NOVE CENTAVOS", 47)}));
    // Mode "L" gives the 150 characters as one text instead of three lines.
    EXPECT_EQ(EXTENSO(reais("1"), "L"),
              (std::vector<std::string>{stars("UM REAL", 50) + std::string(100, '*')}));
    EXPECT_EQ(EXTENSO(reais("0.01"), "P"), (std::vector<std::string>{"(UM CENTAVO)"}));
    // Mode "P" puts the words in parentheses without stars, and a long text is cut to 120
    // characters.
    const auto cut = EXTENSO(reais("999999999.99"), "P");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].size(), 120u);
    EXPECT_EQ(cut[0].substr(0, 12), "(NOVECENTOS ");
}

TEST(Extenso, LinesHoldEveryWordOrRefuse) {
    // Every millions group with the longest other groups and cents: the three
    // lines, stars taken off, say exactly the words, or the amount is refused.
    int refused = 0;
    for (int g = 1; g <= 999; ++g) {
        // For g = 1 this is 1454454.54; the rest is the same for each g, so only the millions
        // change the length.
        Money m = Money::fromCents((std::int64_t(g) * 1000000 + 454454) * 100 + 54);
        const std::string words = amountInWords(m, false);
        for (const char* mode : {" ", "S"}) {
            try {
                std::string joined;
                for (const std::string& line : EXTENSO(m, mode)) {
                    // A line of stars alone has no other character, so the search returns npos;
                    // npos + 1 is 0, w is empty and the line is skipped.
                    std::string w = line.substr(0, line.find_last_not_of('*') + 1);
                    if (w.empty()) continue;
                    // Puts back the one blank that was lost at each line break.
                    joined += (joined.empty() ? "" : " ") + w;
                }
                EXPECT_EQ(joined, words) << g << " mode " << mode;
            } catch (const std::length_error&) {
                ++refused;
                // Three lines hold 150 or 141 characters, but unsplit words leave gaps at the line
                // ends. The test accepts a refusal only above 130 characters.
                EXPECT_GT(words.size(), 130u) << words;
            }
        }
    }
    // Makes sure the loop has reached at least one amount that does not fit, so the catch branch
    // was really tried.
    EXPECT_GT(refused, 0);
}

TEST(AcertaBairro, Cases) {
    struct Case {
        std::string in, out;
    };
    // The accented CHACARA is written as two literals because the C and A after \xc1 are hex
    // digits too and would be read as part of the escape. The cut to 20 comes after the shortening
    // and counts blanks: "JD.DAS OLIVEIRAS DO " is exactly 20 and keeps its last one. The prefix
    // "B " is dropped altogether.
    const std::vector<Case> cases = {
        {"CH SAO JOSE", "CH.SAO JOSE"},
        {"CHC BELA VISTA", "CH.BELA VISTA"},
        {"CHACARA FLORA", "CH.FLORA"},
        {"CH\xc1" "CARA SANTO ANTONIO", "CH.SANTO ANTONIO"},  // with the accent
        {"CIDADE NOVA", "CID.NOVA"},
        {"CONJUNTO HABITACIONAL", "CONJ.HABITACIONAL"},
        {"CON ALPHAVILLE", "COND.ALPHAVILLE"},
        {"COND ALPHAVILLE", "COND.ALPHAVILLE"},
        {"ED CENTRAL", "ED.CENTRAL"},
        {"ED. CENTRAL", "ED.CENTRAL"},
        {"EST VELHA", "EST.VELHA"},
        {"ESTRADA VELHA", "EST.VELHA"},
        {"FAZ SANTA RITA", "FAZ.SANTA RITA"},
        {"JARDIM EUROPA", "JD.EUROPA"},
        {"LOT PARAISO", "LOTE PARAISO"},
        {"LOT.PARAISO", "LOTE PARAISO"},
        {"LOTEAMENTO PARAISO", "LOTE PARAISO"},
        {"PARQUE DAS NACOES", "PQ.DAS NACOES"},
        {"RESIDENCIAL DOS LAGOS", "RESID.DOS LAGOS"},
        {"VILA MARIANA", "VL.MARIANA"},
        {"VL MARIANA", "VL.MARIANA"},
        {"V.MARIANA", "VL.MARIANA"},
        {"V MARIANA", "VL.MARIANA"},
        {"SANTA CECILIA", "STA CECILIA"},
        {"SANTO AMARO", "STO AMARO"},
        {"SIT DO MEIO", "SIT.DO MEIO"},
        {"SITIO DO MEIO", "SIT.DO MEIO"},
        {"B CENTRO", "CENTRO"},
        {"CENTRO", "CENTRO"},
        {"JARDIM   EUROPA  ", "JD.EUROPA"},                      // the rest trimmed
        {"JARDIM DAS OLIVEIRAS DO SUL", "JD.DAS OLIVEIRAS DO "},  // cut to 20
        {"CONSOLACAO", "CONSOLACAO"},                             // a prefix only at a word's end
        {"VILANOVA", "VILANOVA"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ACERTA_BAIRRO(c.in), c.out) << c.in;
}

TEST(Unicode2Str, Cases) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"S\\u00e3o Paulo", "S\xe3o Paulo"},
        {"S\\u00E3O", "S\xe3O"},
        {"\\u00c0\\u00ff", "\xc0\xff"},
        {"Cora\\u00e7\\u00e3o", "Cora\xe7\xe3o"},
        {"\\u00d0\\u00d7\\u00de\\u00f7\\u00fe", "\\u00d0\\u00d7\\u00de\\u00f7\\u00fe"},  // kept as written
        {"\\u00bf", "\\u00bf"},       // below U+00C0
        {"\\u0100", "\\u0100"},
        {"\\u00e", "\\u00e"},         // cut short
        {"\\u00zz", "\\u00zz"},
        {"\\U00e3", "\\U00e3"},
        {"sem escapes", "sem escapes"},
    };
    for (const Case& c : cases) EXPECT_EQ(UNICODE2STR(c.in), c.out) << c.in;
}

const char* kSoapOk =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<ns2:consultaCEPResponse xmlns:ns2=\"http://cliente.bean.master.sigep.bsb.correios.com.br/\"><return>"
    "<bairro>%B</bairro><cep>01310100</cep><cidade>%C</cidade><complemento2>- de 612 a 1510 - lado par</complemento2>"
    "<end>%E</end><uf>SP</uf></return></ns2:consultaCEPResponse></soap:Body></soap:Envelope>";

// Each marker is two characters long and is looked up in the text as filled so far, so a value
// must not contain a later marker itself.
std::string soapOk(const std::string& street, const std::string& district, const std::string& city) {
    std::string s = kSoapOk;
    s.replace(s.find("%B"), 2, district);
    s.replace(s.find("%C"), 2, city);
    s.replace(s.find("%E"), 2, street);
    return s;
}

TEST(CepReply, Cases) {
    // The reply is UTF-8 and the result Windows-1252: the two bytes C3 A3 become the one byte E3.
    // The fields come out in a fixed order, each closed by a bar.
    EXPECT_EQ(readCepReply(soapOk("Avenida Paulista", "Bela Vista", "S\xc3\xa3o Paulo")),
              "Avenida Paulista|Bela Vista|S\xe3o Paulo|SP|");
    // Two characters or fewer: left empty, the bar stays.
    EXPECT_EQ(readCepReply(soapOk("AB", "", "X")), "|||SP|");
    // A bar inside a field becomes a blank, as it would otherwise read as the end of the field.
    EXPECT_EQ(readCepReply(soapOk("Rua A|B", "Centro", "Cidade")), "Rua A B|Centro|Cidade|SP|");
    const std::string fault =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
        "<faultcode>soap:Server</faultcode><faultstring>CEP NAO ENCONTRADO</faultstring>"
        "<detail><ns2:SigepClienteException xmlns:ns2=\"x\">CEP NAO ENCONTRADO</ns2:SigepClienteException></detail>"
        "</soap:Fault></soap:Body></soap:Envelope>";
    // A fault that can be read passes on its own text as Erro03; a reply that cannot be understood
    // gives the fixed Erro02.
    EXPECT_EQ(readCepReply(fault), "Erro03 - CEP NAO ENCONTRADO");
    const std::string unreadable = "Erro02 - sem conexão com Correios."_cp;
    EXPECT_EQ(readCepReply("isto nao e xml"), unreadable);
    EXPECT_EQ(readCepReply(""), unreadable);
    EXPECT_EQ(readCepReply(soapOk("Rua", "Centro", "Cidade").substr(0, 300)), unreadable);  // cut short
    EXPECT_EQ(readCepReply("<a><b>sem resposta</b></a>"), unreadable);
    // A document type (entities of any kind) is never read.
    EXPECT_EQ(readCepReply("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                           "<a><consultaCEPResponse><end>&x;</end></consultaCEPResponse></a>"),
              unreadable);
}

TEST(CepReply, RequestEscapesThePostalCode) {
    const std::string req = cepSoapRequest(" 01310-100 ");
    EXPECT_NE(req.find("\r\n<cep>01310-100</cep>\r\n"), std::string::npos) << req;
    // rfind with start 0 can match only at the very beginning, so this tests how the request
    // starts.
    EXPECT_EQ(req.rfind("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:cli=", 0),
              0u);
    EXPECT_NE(req.find("<soapenv:Header/>\r\n<soapenv:Body>\r\n<cli:consultaCEP>"), std::string::npos);
    EXPECT_NE(cepSoapRequest("1</cep><x>").find("<cep>1&lt;/cep&gt;&lt;x&gt;</cep>"), std::string::npos);
}

TEST(CepReply, SplitText) {
    auto a = splitCepText("Avenida Paulista|Bela Vista|S\xe3o Paulo|SP|");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->street, "Avenida Paulista");
    EXPECT_EQ(a->district, "Bela Vista");
    EXPECT_EQ(a->city, "S\xe3o Paulo");
    EXPECT_EQ(a->state, "SP");
    // A result needs all four fields with their bars. An error text has no bars and "a|b|" only
    // two, so both give nothing.
    EXPECT_FALSE(splitCepText("Erro03 - CEP NAO ENCONTRADO"));
    EXPECT_FALSE(splitCepText("a|b|"));
}

TEST(MakerReply, Cases) {
    // With true the texts are put in capitals and the district is shortened, JARDIM to JD. The "#"
    // closes the reply, and without it nothing is returned.
    auto a = readMakerCepReply("Rua das Flores|Jardim Europa|Campinas|13000-000|sp#", true);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->street, "RUA DAS FLORES");
    EXPECT_EQ(a->district, "JD.EUROPA");
    EXPECT_EQ(a->city, "CAMPINAS");
    EXPECT_EQ(a->cep, "13000-000");
    EXPECT_EQ(a->state, "SP");
    // With false the district is put in capitals but not shortened. The street of 64 characters is
    // cut to 40 and the city of 30 to 20.
    auto b = readMakerCepReply("Rua " + std::string(60, 'x') + "|Jardim Europa|" + std::string(30, 'c') + "|1|SP#", false);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->street.size(), 40u);
    EXPECT_EQ(b->district, "JARDIM EUROPA");
    EXPECT_EQ(b->city.size(), 20u);
    EXPECT_FALSE(readMakerCepReply("Rua|Bairro|Cidade|1|SP", false));  // no "#": nothing
}

TEST(DistanceReply, Cases) {
    // There are two status fields, one for the reply and one for the route, and both are OK here.
    // The duration also has a text and comes first, so the reader must take the one inside
    // distance.
    const std::string ok =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DistanceMatrixResponse><status>OK</status>"
        "<origin_address>S\xc3\xa3o Paulo</origin_address><row><element><status>OK</status>"
        "<duration><value>3000</value><text>50 minutos</text></duration>"
        "<distance><value>95432</value><text>95,4 km</text></distance></element></row></DistanceMatrixResponse>";
    EXPECT_EQ(readDistanceReply(ok), "95,4 km");
    const std::string denied =
        "<DistanceMatrixResponse><status>REQUEST_DENIED</status><error_message>chave</error_message>"
        "</DistanceMatrixResponse>";
    EXPECT_EQ(readDistanceReply(denied), denied);
    const std::string noRoute =
        "<DistanceMatrixResponse><status>OK</status><row><element><status>ZERO_RESULTS</status></element></row>"
        "</DistanceMatrixResponse>";
    // The reply is OK but the route is not, so there is no distance, and the whole reply comes
    // back as for the denied one.
    EXPECT_EQ(readDistanceReply(noRoute), noRoute);
    EXPECT_EQ(readDistanceReply("n\xc3\xa3o"), "n\xe3o");  // not XML: the reply as it came, in 1252
    EXPECT_EQ(readDistanceReply(""), "");
}

TEST(Cep, CompleteCodes) {
    EXPECT_TRUE(isCepText("01310-100"));
    // Nine characters like a full code, but without the dash in sixth place, so the length alone
    // does not decide.
    EXPECT_FALSE(isCepText("01310100 "));
    EXPECT_FALSE(isCepText("     -   "));
    EXPECT_FALSE(isCepText("0131-0100"));
    EXPECT_FALSE(isCepText("01310-10"));
}

}  // namespace
}  // namespace rv
