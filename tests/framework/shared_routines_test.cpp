#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "framework/runtime.h"
#include "framework/dates.h"
#include "framework/empty_routines.h"
#include "framework/numbers.h"
#include "framework/path_settings.h"
#include "framework/processes.h"
#include "framework/texts.h"
#include "framework/xml_value.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "tests/support/scriptedui.h"
#include "tests/support/tempdir.h"

using namespace rv;

TEST(Qve, BrazilianNumberText) {
    struct Case { double v; int w, d; const char* flag; const char* out; } cases[] = {
        {1234.5, 10, 2, " ", "  1.234,50"},
        {1234.5, 14, 2, " ", "      1.234,50"},
        {1234567.89, 10, 2, " ", "1234567,89"},       // no room for the points
        {1234567.89, 14, 2, " ", "  1.234.567,89"},
        {-1234.5, 10, 2, " ", " -1.234,50"},
        {2.999, 6, 2, " ", "  2,99"},                 // cut, not carried
        {0.5, 8, 2, " ", "    0,50"},
        {1500, 8, 2, "I", "   1.500"},
        {1500.5, 10, 2, "I", "  1.500,50"},           // not whole: decimals stay
        {12345678, 6, 0, " ", "******"},
        {1234567890.5, 14, 2, " ", " 1234567890,50"}, // plain above 999.999.999,99
        {-123456789.5, 16, 2, " ", "   -123456789,50"},
        {0, 8, 2, " ", "    0,00"},
        {1234.5678, 12, 1, " ", "     1.234,5"},
        {1234.5, 9, 0, " ", "    1.234"},
        {999.9996, 8, 2, " ", "1.000,00"},            // rounded at the third decimal
        {-0.0004, 6, 2, " ", "  0,00"},
        {12345, 5, 0, " ", "12345"},                  // one point dropped, no digit lost
        {0.5, 3, 2, " ", "***"},
        {12345678, 3, 0, " ", "***"},
    };
    for (auto& c : cases) EXPECT_EQ(QVE(c.v, c.w, c.d, c.flag), c.out) << c.v << " " << c.w << " " << c.d;
    EXPECT_EQ(QVE(Money::fromCents(123450), 10, 2), "  1.234,50");
    EXPECT_EQ(QVE(Money::fromCents(-5), 8, 2), "   -0,05");
    EXPECT_EQ(QVE(Money::fromCents(150000), 8, 2, "I"), "   1.500");
    EXPECT_EQ(QVE(Decimal(15, 1), 6, 1), "   1,5");
}

// Grouped Brazilian text of a cent count, built the plain way.
static std::string brazilian(long long cents) {
    bool neg = cents < 0;
    unsigned long long a = neg ? 0ULL - (unsigned long long)cents : (unsigned long long)cents;
    std::string ip = std::to_string(a / 100), grouped;
    for (std::size_t i = 0; i < ip.size(); ++i) {
        if (i > 0 && (ip.size() - i) % 3 == 0) grouped += '.';
        grouped += ip[i];
    }
    char dec[4];
    std::snprintf(dec, sizeof dec, "%02llu", a % 100);
    return (neg && a ? "-" : "") + grouped + "," + dec;
}

TEST(Qve, AgreesWithAPlainModelForMoneyAndDoubles) {
    unsigned long long x = 88172645463325252ULL;  // xorshift: the same numbers every run
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13; x ^= x >> 7; x ^= x << 17;
        long long limit = (i % 4 == 0) ? 100000 : (i % 4 == 1) ? 100000000 : 9999999999LL;
        long long cents = (long long)(x % (unsigned long long)(2 * limit)) - limit;
        if (cents < -9999999999LL) continue;  // below -99.999.999,99 the plain form applies
        std::string want = padl(brazilian(cents), 18);
        ASSERT_EQ(QVE(Money::fromCents(cents), 18, 2), want) << cents;
        ASSERT_EQ(QVE(double(cents) / 100.0, 18, 2), want) << cents;
    }
}

TEST(Qve, IntegerPartAndRounding) {
    struct IntCase { double v, out; } ints[] = {
        {2.996, 3}, {-2.5, -2}, {2.994, 2}, {-2.996, -3}, {123456789.4, 123456789}, {1e9, 0}, {0, 0},
    };
    for (auto& c : ints) EXPECT_DOUBLE_EQ(QVINT(c.v), c.out) << c.v;
    EXPECT_EQ(QVINT(Decimal(29960, 4)), Decimal(3, 0));

    struct RoundCase { double v; int d; double out; } rounds[] = {
        {2.6, 0, 3}, {-2.6, 0, -3}, {2.5, 0, 3}, {-2.5, 0, -3}, {-2.4, 0, -2}, {2.45, 1, 2.5},
        {-2.45, 1, -2.5}, {2.675, 2, 2.68}, {1.005, 2, 1.01}, {-1.005, 2, -1.01}, {1.004, 7, 1.0},
        {12345678.905, 2, 12345678.91},  // large amounts keep their value
        {1e9, 0, 1e9},
    };
    for (auto& c : rounds) EXPECT_DOUBLE_EQ(QV_ROUND(c.v, c.d), c.out) << c.v << " " << c.d;
    EXPECT_EQ(QV_ROUND(Decimal(-26, 1), 0), Decimal(-3, 0));
    EXPECT_EQ(QV_ROUND(Decimal(12345, 4), 2), Decimal(123, 2));

    EXPECT_EQ(DIAS_MES("02/2024"), 29);
    EXPECT_EQ(DIAS_MES("02/2023"), 28);
    EXPECT_EQ(DIAS_MES("02/1900"), 28);
    EXPECT_EQ(DIAS_MES("02/2000"), 29);
    EXPECT_EQ(DIAS_MES("12/2024"), 31);
    EXPECT_EQ(DIAS_MES("04/2024"), 30);
    EXPECT_EQ(DIAS_MES("13/2024"), 0);
}

namespace {

struct DateField {
    explicit DateField(const std::string& v) : value(v) {}
    std::string value;
    int redraws = 0;
    std::function<void()> redraw() {
        return [this] { ++redraws; };
    }
};

class DateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        s_.rt.workingDate = "17/12/2026";  // a Thursday
        s_.rt.DIRE_REDE = tmp_.str() + "/";
    }
    test::ScriptedRuntime s_;
    test::TempDir tmp_{"qvdata"};
};

}  // namespace

TEST_F(DateCheck, CompletesAndRejects) {
    DateField f("5 /3 /24  ");
    EXPECT_TRUE(QV_DATA(f.value, f.redraw()));
    EXPECT_EQ(f.value, "05/03/2024");
    EXPECT_GE(f.redraws, 1);

    DateField y("01/01/30  ");
    EXPECT_TRUE(QV_DATA(y.value, y.redraw()));
    EXPECT_EQ(y.value, "01/01/1930");

    s_.ui.expectInfo("Data inválida"_cp);
    DateField bad("31/02/2024");
    EXPECT_FALSE(QV_DATA(bad.value, bad.redraw()));
    EXPECT_EQ(bad.value, "17/12/2026");

    struct Case { const char* in; } invalid[] = {{"01/01/2040"}, {"01/02//024"}, {"/1/02/2024"}, {"ab/02/2024"},
                                                {"01/13/2024"}, {"00/01/2024"}};
    for (auto& c : invalid) {
        s_.ui.expectInfo("Data inválida"_cp);
        DateField d(c.in);
        EXPECT_FALSE(QV_DATA(d.value, d.redraw())) << c.in;
        EXPECT_EQ(d.value, "17/12/2026") << c.in;
    }

    DateField blank("  /  /    ");
    EXPECT_TRUE(QV_DATA(blank.value, blank.redraw()));
    s_.ui.expectInfo("Data deve ser informada");
    EXPECT_FALSE(QV_DATA(blank.value, blank.redraw(), " ", "  ", "  ", 0, "S"));
    EXPECT_EQ(blank.value, "  /  /    ");
}

TEST_F(DateCheck, RulesLimitsAndStep) {
    s_.ui.expectInfo("Data deve ser menor ou igual a Data Corrente");
    DateField after("18/12/2026");
    EXPECT_FALSE(QV_DATA(after.value, after.redraw(), "1"));
    EXPECT_EQ(after.value, "17/12/2026");
    DateField today("17/12/2026");
    EXPECT_TRUE(QV_DATA(today.value, today.redraw(), "1"));
    EXPECT_TRUE(QV_DATA(today.value, today.redraw(), "2"));

    s_.ui.expectInfo("Data deve ser maior ou igual a Data Corrente");
    DateField before("16/12/2026");
    EXPECT_FALSE(QV_DATA(before.value, before.redraw(), "2"));
    EXPECT_EQ(before.value, "17/12/2026");

    s_.ui.expectInfo("Data deve ser maior ou igual a 01/12/2026");
    DateField low("30/11/2026");
    EXPECT_FALSE(QV_DATA(low.value, low.redraw(), " ", "01/12/2026", "31/12/2026"));
    EXPECT_EQ(low.value, "01/12/2026");
    s_.ui.expectInfo("Data deve ser menor ou igual a 31/12/2026");
    DateField high("01/01/2027");
    EXPECT_FALSE(QV_DATA(high.value, high.redraw(), " ", "01/12/2026", "31/12/2026"));
    EXPECT_EQ(high.value, "31/12/2026");
    DateField inside("15/12/2026");
    EXPECT_TRUE(QV_DATA(inside.value, inside.redraw(), " ", "01/12/2026", "31/12/2026"));

    DateField sat("19/12/2026");
    EXPECT_TRUE(QV_DATA(sat.value, sat.redraw(), " ", "  ", "  ", 1));
    EXPECT_EQ(sat.value, "21/12/2026");
}

TEST_F(DateCheck, NextWorkingDay) {
    EXPECT_EQ(QV_DATA1("19/12/2026"), "21/12/2026");             // Saturday -> Monday
    EXPECT_EQ(QV_DATA1("20/12/2026"), "21/12/2026");             // Sunday
    EXPECT_EQ(QV_DATA1("17/12/2026"), "17/12/2026");
    EXPECT_EQ(QV_DATA1("19/12/2026", 1, "S"), "19/12/2026");
    EXPECT_EQ(QV_DATA1("20/12/2026", -1), "18/12/2026");
    EXPECT_EQ(QV_DATA1("20/12/2026", 0), "20/12/2026");          // no step, no loop
    EXPECT_EQ(QV_DATA1("20/12/26"), "20/12/26");                 // 8 characters: left alone
    auto christmas = [](const std::string& key) { return key == "20261225" || key == "20261228"; };
    EXPECT_EQ(QV_DATA1("25/12/2026", 1, "N", christmas), "29/12/2026");
    EXPECT_EQ(QV_DATA1("31/12/2026", 1, "N", [](const std::string&) { return true; }).size(), 10u);
    std::ofstream(tmp_ / "qvsabado") << "";
    EXPECT_EQ(QV_DATA1("19/12/2026"), "19/12/2026");             // the marker counts Saturdays
}

TEST(Text, TiraAce) {
    struct Case { const char* text; const char* mode; const char* out; } cases[] = {
        {"A\xe7\xe3o & Cia", "*", "Acao _ Cia"},
        {"\xc0\xc1\xc2\xc3\xc4\xc5\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf\xd2\xd3\xd4\xd5\xd6\xd9\xda\xdb\xdc\xc7", " ",
         "AAAAAAEEEEIIIIOOOOOUUUUC"},
        {"\xe0\xe1\xe2\xe3\xe4\xe5\xe8\xe9\xea\xeb\xec\xed\xee\xef\xf2\xf3\xf4\xf5\xf6\xf9\xfa\xfb\xfc\xe7", " ",
         "aaaaaaeeeeiiiiooooouuuuc"},
        {"1\xba 2\xaa \xa6\xa7", " ", "1  2  ao"},
        {"  nota fiscal/2024 (a)-b  ", "L", "nota_fiscal_2024_(a)-b"},
        {" C:\\pasta x.txt ", "\\", "C:\\pasta_x_txt"},
        {" C:\\pasta x ", "L", "C:_pasta_x"},
        {"Rua: a/b; \"c\" 'd' [e]", "D", "Rua  a b   c   d   e "},
        {"Rua: a/b; \"c\"", "N", "Rua: a b   c "},
        {"a|b[c]^_~", "|", "a|b c    "},
        {"a@b!c, x=1 <y>/z.w:q?(r)\";#+-$%", "X", "a b c, x=1 <y>/z.w:q?(r)\";#+-  "},
    };
    for (auto& c : cases) EXPECT_EQ(TIRA_ACE(c.text, c.mode), c.out) << c.text << " mode " << c.mode;
    EXPECT_EQ(TIRA_ACE("Ação"_cp), "Acao");
}

TEST(Text, CaseAndNames) {
    EXPECT_EQ(QVUPPER("ação é ü"_cp), "AÇÃO É ü"_cp);  // ü is not among the letters it knows
    EXPECT_EQ(QVUPPER("élan ágil-ótimo xá"_cp, true), "éLAN áGIL-óTIMO XÁ"_cp);
    EXPECT_EQ(QVLOWER("AÇÃO É"_cp), "ação é"_cp);
    EXPECT_EQ(QVLOWER("ÉLAN ÁGIL-ÓTIMO XÁ"_cp, true), "Élan Ágil-Ótimo xá"_cp);

    EXPECT_EQ(PRIM_MAIUSC("JOSÉ DA SILVA E SOUZA DA COSTA"_cp), " José da Silva e Souza Da Costa"_cp);
    EXPECT_EQ(PRIM_MAIUSC("PEDRO II DOS SANTOS"), " Pedro II dos Santos");
    EXPECT_EQ(PRIM_MAIUSC("ana-maria de a"), " Ana-Maria de A");
    EXPECT_EQ(PRIM_MAIUSC("ÉDSON"_cp), " Édson"_cp);

    EXPECT_EQ(SIGLA("JOSE DA SILVA"), "JDS     ");
    EXPECT_EQ(SIGLA("J.R.R. TOLKIEN"), "JRRT    ");
    EXPECT_EQ(SIGLA("A B C D E F G H I"), "ABCDEFGHI ");
    std::string two = std::string("MARIA LUIZA") + std::string(29, ' ') + std::string(40, ' ') + "PAULO SOUZA";
    EXPECT_EQ(SIGLA(two), "ML      PS      ");
}

TEST(Text, CleansEmails) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"", " SEM CADASTRO"},
        {"   ", " SEM CADASTRO"},
        {" fulano ", " SEM CADASTRO - fulano"},
        {"  www.fulano@x.com.br ", "fulano@x.com.br"},
        {"WWWfulano@x.com.br", "fulano@x.com.br"},
        {"fulano(FACEBOOK)@x.com", "fulano@x.com"},
        {"ful\xb4" "ano@x.com", "fulano@x.com"},
        {"fulano@x.com.b", "fulano@x.com.br"},
        {"FULANO@X.COM.B", "FULANO@X.COM.BR"},
        {"ana.barros@x.com.b", "ana.barros@x.com.br"},  // only the final ".b" is completed
        {"fulano@x.com.br.", "fulano@x.com.br"},
        {"fulano@x.com.", "fulano@x.com"},
        {"fulano@X.NET.", "fulano@X.NET"},
        {"fulano@x.xyz.", "fulano@x.xyz."},
        {"fulano@", " NULO - fulano@"},
        {"123@x.com", " NULO - 123@x.com"},
        {"fulano@x.com.br", "fulano@x.com.br"},
    };
    for (auto& c : cases) EXPECT_EQ(CLEMAIL(c.in), c.out) << c.in;
}

TEST(Files, EmailParaPegaQviAndXml) {
    Runtime& r = Runtime::reset();
    test::TempDir tmp("utils");
    r.DIR_TEMP = tmp.str() + "/";
    EMAILPARA("fulano@x.com.br");
    std::ifstream in(tmp / "QVULTMAI", std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "fulano@x.com.br\r\n");
    EXPECT_EQ(PEGA_QVI(r.DIR_TEMP + "qvultmai"), "fulano@x.com.br");
    EXPECT_EQ(PEGA_QVI(r.DIR_TEMP + "NAOHA.QVI"), "");

    std::ofstream(tmp / "nota.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc><NFe><infNFe>"
           "<emit><xNome>Empresa A\xc3\xa7\xc3\xa3o</xNome></emit>"
           "<dest><xNome>Cliente <b>Um</b></xNome><xFant>Loja</xFant></dest>"
           "</infNFe></NFe></nfeProc>";
    const std::string xml = r.DIR_TEMP + "NOTA.XML";
    EXPECT_EQ(ABRIR_XML(xml, "xnome"), "Empresa Ação"_cp);
    EXPECT_EQ(ABRIR_XML(xml, "XF"), "Loja");
    EXPECT_EQ(ABRIR_XML(xml, "naoha"), "");
    std::vector<std::string> rows;
    EXPECT_EQ(ABRIR_XML(xml, "XNOME", "*", [&](const std::string& t) { rows.push_back(t); }), "");
    EXPECT_EQ(rows, (std::vector<std::string>{"Empresa Ação"_cp, "Cliente Um"}));
    EXPECT_EQ(ABRIR_XML(r.DIR_TEMP + "NAOHA.XML", "x"), "");
    std::ofstream(tmp / "ruim.xml") << "<a><b>1</c></a>";
    EXPECT_EQ(ABRIR_XML(r.DIR_TEMP + "RUIM.XML", "C"), "");
}

namespace {

// A child running /bin/sleep under the name `name` (its argv[0]); as another
// user when uid is given.
pid_t spawn(const std::string& name, uid_t uid = uid_t(-1)) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (uid != uid_t(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(99);
        ::execl("/bin/sleep", name.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(98);
    }
    return pid;
}

// Waits until the child has run exec (its name shows), at most 5 s.
bool waitName(const std::string& name) {
    for (int i = 0; i < 500; ++i) {
        if (PROGR_ATIVO(name)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool alive(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

int reap(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST(Processes, OnlyTheUsersOwnAreSeenAndEnded) {
    Runtime::reset();
    test::TempDir tmp("procs");
    PathMapping saved = pathMapping();
    pathMapping().currentFolder = tmp.str();
    const std::string name = "QVTESTE" + std::to_string(::getpid());

    EXPECT_FALSE(PROGR_ATIVO(name + ".EXE"));
    pid_t child = spawn(name);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(waitName(name));
    EXPECT_TRUE(PROGR_ATIVO(name + ".exe"));
    EXPECT_TRUE(PROGR_ATIVO(asciiLower(name)));

    // The marker QVKILL.QVI in the current folder stops it.
    std::ofstream(tmp / "qvkill.qvi") << "";
    KILLPROCESS(name + ".EXE");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(alive(child));
    std::filesystem::remove(tmp / "qvkill.qvi");

    KILLPROCESS(name + ".EXE");
    int status = reap(child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(PROGR_ATIVO(name));

    // This process is never among them. It runs under a name of its own for
    // this, so that test programs running beside it are left alone.
    std::string self;
    std::ifstream("/proc/self/comm") >> self;
    const std::string unique = "QVSELF" + std::to_string(::getpid() % 1000000);
    ::prctl(PR_SET_NAME, unique.c_str());
    EXPECT_TRUE(PROGR_ATIVO(unique));  // seen, as any process of the user
    KILLPROCESS(unique);
    ::prctl(PR_SET_NAME, self.c_str());

    if (::getuid() == 0) {
        // Another user's process of the same name is neither seen nor ended.
        pid_t other = spawn(name, 65534);
        ASSERT_GT(other, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(PROGR_ATIVO(name));
        KILLPROCESS(name);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(alive(other));
        ::kill(other, SIGKILL);
        reap(other);
    }
    pathMapping() = saved;
}

TEST(Registry, EmptyRoutinesRunByName) {
    RoutineRegistry reg;
    registerUtilityRoutines(reg);
    for (const char* n : {"_OBJCLSINS", "_OBJNEWCLS", "_OBJADDMET", "OBJSETUSERDATA", "RDFREPORT", "SACA",
                          "DBFFPTINIT", "VBOX"})
        EXPECT_TRUE(reg.run(n)) << n;
}

TEST(Paths, MappingFollowsTheRuntime) {
    Runtime& r = Runtime::reset();
    test::TempDir tmp("pathset");
    PathMapping saved = pathMapping();
    r.DIRE_REDE = tmp.str() + "/dados/";
    r.QVDRIVE = tmp.str() + "/raiz";
    r.settings.set("drive.C", tmp.str() + "/c");
    r.settings.set("drive.F", tmp.str() + "/f");
    r.settings.set("drive.UNC", tmp.str() + "/unc");
    applyPathSettings(r);
    EXPECT_EQ(mapPath("X.DBF"), tmp.str() + "/dados/X.DBF");
    EXPECT_EQ(mapPath("\\SISTEMAS\\ZELVO\\"), tmp.str() + "/raiz/SISTEMAS/ZELVO/");
    EXPECT_EQ(mapPath("C:\\TEMP\\"), tmp.str() + "/c/TEMP/");
    EXPECT_EQ(mapPath("f:\\a"), tmp.str() + "/f/a");
    EXPECT_EQ(mapPath("\\\\S\\D\\X"), tmp.str() + "/unc/S/D/X");
    EXPECT_THROW(mapPath("G:\\X"), FileError);
    pathMapping() = saved;
}

TEST(Tables, HolidaysFromFeriaAndXmlRowsIntoWork) {
    Runtime& r = Runtime::reset();
    test::TempDir tmp("feria");
    r.DIRE_REDE = tmp.str() + "/";
    r.workingDate = "17/12/2026";
    {
        std::string path = dbf::Table::create(tmp.str() + "/FERIADOS.DBF", {{"DATA", 'D', 8, 0}, {"DES", 'C', 20, 0}});
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        for (const char* d : {"25/12/2026", "28/12/2026"}) {
            ASSERT_TRUE(t->appendBlank());
            t->setDate("DATA", d);
        }
        t->close();
    }
    EXPECT_EQ(QV_DATA1("25/12/2026"), "25/12/2026");  // FERIA not open: no holidays
    r.areas.select(0);
    r.areas.open(tmp.str() + "/FERIADOS.DBF", "FERIA");
    EXPECT_EQ(QV_DATA1("25/12/2026"), "29/12/2026");  // Christmas, weekend, the 28th
    EXPECT_EQ(QV_DATA1("24/12/2026"), "24/12/2026");

    std::ofstream(tmp / "a.xml") << "<r><Item>um</Item><item>dois</item><outro>x</outro></r>";
    EXPECT_THROW(ABRIR_XML(r.DIRE_REDE + "A.XML", "ITEM", "*"), std::runtime_error);  // WORK not open
    std::string work = dbf::Table::create(tmp.str() + "/WORK.DBF", {{"DES", 'C', 40, 0}});
    r.areas.select(0);
    r.areas.open(work, "WORK", dbf::OpenMode::Exclusive);
    EXPECT_EQ(ABRIR_XML(r.DIRE_REDE + "A.XML", "ITEM", "*"), "");
    dbf::Table* w = r.areas.byAlias("WORK");
    ASSERT_NE(w, nullptr);
    std::vector<std::string> got;
    for (w->goTop(); !w->eof(); w->skip()) got.push_back(trim(w->getText("DES")));
    EXPECT_EQ(got, (std::vector<std::string>{"um", "dois"}));
    r.areas.closeAll();
}
