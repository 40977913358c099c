// Tables of the shared events product (a new data folder gets them; in the
// product's own folder they are read and edited, never created) and the
// layouts of the private work tables.
//
// The shared product owns its layouts; the fields below are those this system
// reads or writes, with the widths it uses. Where the owner's key of an index
// file is not known here, the key is marked as chosen, so that test fixtures
// can still build a file under that name.
#include "schema/tables_data.h"

namespace rv::schema::detail {

namespace {

// Builds the key expression that turns a dd/mm/yyyy text field into yyyymmdd: characters 7-10,
// then 4-5, then 1-2, so 25/03/2024 gives 20240325. Keyed as it stands, 02/04/2024 would sort
// before 25/03/2024. The field name is spliced in as given, so the field must hold the
// ten-character form.
std::string ymd(const std::string& f) {
    return "subs(" + f + ",7,4)+subs(" + f + ",4,2)+subs(" + f + ",1,2)";
}

// Fills a TableDef by position, so a change in the order of its members has to be followed here
// and in work(). The braces after the fields leave that member empty; a table that needs more sets
// it on the returned value, as KVRPAR does. Fields and indexes are taken by value and moved on.
TableDef shared(const char* file, const char* alias, const char* desc, dbf::FieldList fields,
                 std::vector<IndexDef> idx, const char* notes = "") {
    return {file, alias, desc, Origin::SharedProduct, Place::SharedFolder, std::move(fields), {},
            std::move(idx), notes};
}

// Work tables carry an empty description, and the notes have no default: they tell how the real
// file name is formed from the user code, which the dotted layout name does not show.
TableDef work(const char* name, const char* alias, Place place, dbf::FieldList fields,
               std::vector<IndexDef> idx, const char* notes) {
    return {name, alias, "", Origin::Work, place, std::move(fields), {}, std::move(idx), notes};
}

// The memo line store: key, sequence, one line of text.
dbf::FieldList memoLines(int keyWidth, int lineWidth) {
    return {C("CHAVE", keyWidth), N("SEQUE", 4), C("TEXTO", lineWidth), N("QTDLN", 2)};
}

}  // namespace

// Builds the list afresh on each call. The place of an index in its list matters, because callers
// pick an order by number: keep the sequence, and add a new index at the end.
std::vector<TableDef> sharedTables() {
    std::vector<TableDef> t;
    // The third index is the client code in six places, right-justified: code 42 is four blanks
    // and "42". The due panel opens the first five indexes in this sequence and seeks in order 3
    // with a key made by str(code, 6), so width and position must agree with it. A third value of
    // true on an index is the mark of a chosen key.
    t.push_back(shared(
        "KVRCLI", "CLIEN", "Clientes",
        {N("COD", 6),    C("GUE", 30),   C("CGC", 14),   C("RAZ", 80),   C("RG", 14),
         C("END", 40),   C("COM", 15),   C("BAI", 20),   C("CID", 20),   C("EST", 2),
         C("CEP", 8),    C("FON", 10),   C("DDD", 4),    C("CEL", 20),   C("WHA", 20),
         C("NEX", 10),   C("NAC", 20),   C("OPE", 20),   C("CIV", 20),   C("PROF", 20),
         C("TIP", 3),    C("DTN", 10),   C("OBS", 40),   C("EMAIL", 40), C("EMANF", 40),
         C("EMAI2", 40), C("SEX", 1),    C("DTC", 10),   C("UCO", 10),   C("DUC", 10),
         C("UOB", 20),   C("LTR", 26),   C("FTR", 20),   C("ETR", 40),   C("ENDCO", 40),
         C("BAIC", 20),  C("CIDC", 20),  C("ESTC", 2),   C("CEPC", 8),   C("DDDC", 4),
         C("TELC", 10),  N("CRE", 12, 2), N("LCR", 12, 2), N("RE1", 10, 2), N("RE2", 10, 2),
         N("DES", 10, 2), N("IMP", 10, 2), L("CON"),     L("SIT"),       N("DIA", 3),
         C("NUM", 4),    C("ATE", 10),   C("PREF", 40),  N("VEI", 6),    C("BAN1", 20),
         C("BAN2", 20),  C("AGE1", 10),  C("AGE2", 10),  C("CON1", 20),  C("CON2", 20),
         C("RES1", 20),  C("RES2", 20),  C("INS", 13),   C("CEI", 20),   C("MUN", 13)},
        {{"KVRCLIR", "RAZ"},
         {"KVRCLIG", "GUE"},
         {"KVRCLI", "str(COD,6)"},
         {"KVRCLIC", "CGC"},
         {"KVRCLIF", "FON", true},
         {"KVRCLIX", "CEL", true},
         {"KVRCLIZ", "EMAIL", true}},
        "Chosen: TIP C3, CIDC C20, numeric widths of CRE, LCR, RE1, RE2, DES, IMP, DIA, VEI; "
        "INS, CEI, MUN read by the invoice print."));
    // The supplier code is the second index here, where the client table has it third; the due
    // panel depends on that difference when it looks up GUE. GUE is also narrower than in KVRCLI,
    // 14 against 30.
    t.push_back(shared(
        "KVRFOR", "FORNEC", "Fornecedores",
        {C("GUE", 14),  N("COD", 6),   C("RAZ", 60),  C("CGC", 14),  C("INS", 13),
         C("END", 40),  C("BAI", 20),  C("COM", 15),  C("CID", 20),  C("EST", 2),
         C("CEP", 8),   C("FON", 9),   C("DDD", 4),   C("FAX", 9),   C("OBS", 40),
         C("OB1", 50),  C("OB2", 50),  C("OB3", 50),  C("SIT", 50),  C("BAN1", 20),
         C("BAN2", 20), C("AGE1", 10), C("AGE2", 10), C("CON1", 20), C("CON2", 20),
         C("RES1", 20), C("RES2", 20), C("CPF1", 20), C("CPF2", 20), C("CCO1", 20),
         C("CCO2", 20), C("EMA1", 40), C("EMA2", 40), C("FON1", 10), C("FON2", 10),
         C("CEL1", 10), C("CEL2", 10), C("NE1", 9),   C("NE2", 9),   C("CEL", 9),
         C("MUN", 13),  C("CON", 20)},
        {{"KVRFORG", "GUE"}, {"KVRFOR", "str(COD,6)"}, {"KVRFORR", "RAZ"}},
        "CON C20 as CON1, which every save copies into it."));
    // Kept in a local first because shared() has no parameter for optional fields. The table has
    // no index, so it is read in record order.
    TableDef par = shared("KVRPAR", "PARAM", "Parametros",
                          {C("CID", 20), C("DD1", 4), N("NNF", 6), N("LINPAR", 2), N("NUM", 6),
                           C("CA1", 50), C("CA2", 50), C("CA3", 50), C("CA5", 50)},
                          {},
                          "Fields the entry screens read from it, with the widths of DXOPAR. The store "
                          "code and name come with an installation of the product that keeps stores; a "
                          "new table does without them, so that it does not turn the store option on.");
    // These stay apart from the main field list, which is what a new table is made of.
    par.optionalFields = {C("LOJA", 3), C("DESLOJ", 30)};
    t.push_back(std::move(par));
    t.push_back(shared("KVRGRU", "GRUPO", "Tipos de cliente", {C("GRU", 3), C("DES", 30)},
                       {{"KVRGRUD", "DES", true}, {"KVRGRU", "GRU", true}}));
    t.push_back(shared("KVRGRU1", "GRUPO1", "Grupos", {N("COD", 6), C("DES", 30)},
                       {{"KVRGRU1", "DES", true}, {"KVRGRU1C", "str(COD,6)", true}},
                       "Opened by the client register, not used by it."));
    // The alias GRU1 belongs to the file KVRGRU2; the file KVRGRU1 goes by GRUPO1. Unlike its
    // neighbours this table has no index by code, so a code cannot be sought here.
    t.push_back(shared("KVRGRU2", "GRU1", "Grupos", {N("COD", 6), C("DES", 30)},
                       {{"KVRGRU2", "DES", true}},
                       "Opened by the client register, not used by it."));
    t.push_back(shared("KVRZUN", "ZUNTA", "Zunta", {N("COD", 6), C("DES", 30)},
                       {{"KVRZUN", "DES", true}, {"KVRZUNC", "str(COD,6)", true}},
                       "Opened by the client register, not used by it."));
    t.push_back(shared("KVRPFF", "PREF", "Preferencias", {N("COD", 6), C("DES", 30)},
                       {{"KVRPFF", "DES", true}, {"KVRPFFC", "str(COD,6)", true}},
                       "Opened by the client register, not used by it."));
    t.push_back(shared("KVRMMHP", "MMP", "Textos de clientes", memoLines(6, 51),
                       {{"KVRMMHP", "CHAVE+str(SEQUE,4)", true}},
                       "Memo-line store keyed by the client code in six digits."));
    t.push_back(shared("KVRMID", "MID", "Veiculos", {N("COD", 6), C("NOM", 30)},
                       {{"KVRMID", "NOM", true}, {"KVRMIDC", "str(COD,6)"}}));
    // The first key groups by COD and then by name, so a seek with the six-place code alone lands
    // on the first name under it. TEXTO is the only memo-type field in these layouts; the other
    // long texts are kept as lines in the stores made by memoLines().
    t.push_back(shared("KVRDPT", "DEPART", "Departamentos",
                       {N("COD", 6), N("SEQ", 3), C("NOM", 30), C("RES", 20), C("FON", 10),
                        C("RAM", 10), C("NIV", 10), C("EMA", 40), L("ASS"), M("TEXTO")},
                       {{"KVRDPT", "str(COD,6)+NOM", true}, {"KVRDPTC", "str(SEQ,3)", true}}));
    // The three parts of the key fill 6 + 8 + 5 = 19 of the 20 places of CHAVE. A key sought
    // together with its line number must therefore be padded to 20 first, or the number falls one
    // place short.
    t.push_back(shared("KVRXXM", "MEMCL", "Textos ocorrencias", memoLines(20, 51),
                       {{"KVRXXM", "CHAVE+str(SEQUE,4)", true}},
                       "Key: client code (6) + yyyymmdd + HOR (5)."));
    // COD is text here but numeric in KVRCLI, so the key uses it without str(). The key is 14
    // characters, code then yyyymmdd, which lists one client's entries by day. HOR is not part of
    // it, so entries of the same day share a key.
    t.push_back(shared("KVRXXC", "OCORCL", "Ocorrencias",
                       {C("COD", 6), C("DAT", 10), C("HOR", 5), C("TIP", 40), C("RES", 8),
                        L("COB")},
                       {{"KVRXXC", "COD+" + ymd("DAT"), true}}));
    t.push_back(shared("KVRTIS", "TIPOSS", "Tipos de servico", {N("COD", 6), C("NOM", 30)},
                       {{"KVRTIS", "NOM", true}, {"KVRTISC", "str(COD,6)", true}}));
    t.push_back(shared("KVRSEF", "SERV", "Servicos fornecedor",
                       {N("COD", 6), C("DES", 30), N("SER", 6)},
                       {{"KVRSEF", "DES", true}, {"KVRSEFC", "str(COD,6)"}}));
    // The number is keyed right-justified in ten places: order 57 is eight blanks and "57". A seek
    // has to build the same form.
    t.push_back(shared("KVRORD", "OC", "Ordens de compra",
                       {N("NUM", 10), N("COD", 6), C("DAT", 10), N("JPA", 1)},
                       {{"KVRORD", ymd("DAT"), true},
                        {"KVRORDN", "str(NUM,10)"},
                        {"KVRORDP", "str(COD,6)", true}},
                       "This system relies only on order 2 (STR(n,10) of the order number) and "
                       "the numeric JPA."));
    // Several index files carry the same key under different names: NUM three times and NOM twice.
    // Only the file name and the position tell them apart. NUM is text and is keyed as stored,
    // while the numeric CLI goes through str() in six places, the form of the client code key in
    // KVRCLI.
    t.push_back(shared("KVRPED", "PED", "Eventos",
                       {C("NUM", 8), C("NOM", 40), C("DTI", 10), N("TOT", 12, 2), N("CLI", 6),
                        C("COD", 15)},
                       {{"KVRPED", "NUM"},
                        {"KVRPEDD", ymd("DTI")},
                        {"KVRPEDC", "str(CLI,6)", true},
                        {"KVRPEDN", "NOM", true},
                        {"KVRPEDS", "NUM", true},
                        {"KVRPEDE", "NOM", true},
                        {"KVRPEDX", "NUM", true},
                        {"KVRPEDO", "COD", true}},
                       "Event orders. TOT (budget total) and COD (the entry-code key sought "
                       "through KVRPEDO) named here."));
    t.push_back(shared("KVRCOS", "CONS", "Consumo",
                       {C("NUM", 8), C("NOM", 40), N("QTD", 10, 2), N("VAL", 12, 2),
                        N("TOT", 12, 2), C("RES", 40)},
                       {{"KVRCOS", "NUM"}}));
    t.push_back(shared("KVRORC", "ORC", "Orcamentos", {C("NUM", 8)}, {},
                       "Only its presence is tested (it marks the shared product's folder)."));
    return t;
}

// Several layouts share the alias WORK with different fields, so the alias does not identify a
// layout; the dotted name does. The indexes have an empty name, and their position in the list is
// all that marks them.
std::vector<TableDef> workLayouts() {
    std::vector<TableDef> t;
    // Shared by the three keys below that sort by date.
    const std::string dat = ymd("DAT");
    // The key is 18 characters, the value in ten places and then the date: 1234.50 on 25/03/2024
    // gives three blanks, "1234.50" and "20240325". Equal values thus stand together in date
    // order. The lower-case val is the field VAL, as xBase names ignore case.
    t.push_back(work("SEARCH.F", "WOR1", Place::Temp,
                     {C("SIT", 1), C("CCC", 20), C("DES", 40), C("DAT", 10), C("DOC", 10),
                      C("LOC", 15), N("VAL", 12, 2), L("SIG"), C("DTV", 10), C("DTP", 10),
                      N("POS", 10), L("DEL")},
                     {{"", "str(val,10,2)+" + dat}},
                     "Search by value: \"F\" + the first seven characters of the user code "
                     "padded with F. VAL is N10,2 for payables (key str(val,10,2))."));
    // Without an index the rows come back in the order they were added. SIT is logical here but a
    // character in SEARCH.F, so code for one cannot read the other unchanged.
    t.push_back(work("SEARCH.A", "WORK", Place::Temp,
                     {C("DAT", 10), N("VAL", 12, 2), C("DOC", 10), L("SIT"), L("BLO"), L("COM")},
                     {},
                     "Search by value: \"A\" + the user code as above; VAL N11,2 for payables."));
    // The key runs DCR, CCC, CTA, date, so a report can break on each level in turn and meet the
    // entries of one CTA by day. SUB is not in the key, so its values may be mixed within a CTA.
    t.push_back(work("DXO510.WORK", "WORK", Place::Temp,
                     {C("DCR", 1), C("CCC", 20), C("CTA", 20), C("SUB", 20), C("DAT", 10),
                      C("DES", 40), C("LOC", 15), N("VAL", 10, 2), C("PED", 8), C("COC", 10),
                      C("CSU", 10)},
                     {{"", "DCR+CCC+CTA+" + dat}},
                     "Income and expense reports: the trimmed user code."));
    // The one work layout placed in the data folder; the others go to the temporary one.
    t.push_back(work("DXO510.LINES", "RECE", Place::Data, {C("NOM", 50), C("VAL", 20)}, {},
                     "Spreadsheet lines: the first seven characters of the user code padded "
                     "with 2 (RECE) or 3 (DESP), then that digit."));
    // The amounts are text of 12 characters, so they must be converted before any sum. COD+SIT
    // makes an 11-character key.
    t.push_back(work("DXO511.WORK", "WORK", Place::Temp,
                     {C("NOM", 40), C("TOT", 12), C("COD", 10), C("JAN", 12), C("FEV", 12),
                      C("MAR", 12), C("ABR", 12), C("MAI", 12), C("JUN", 12), C("JUL", 12),
                      C("AGO", 12), C("SET", 12), C("OUT", 12), C("NOV", 12), C("DEZ", 12),
                      C("SIT", 1), C("CTA", 30), C("XXX", 1)},
                     {{"", "COD+SIT"}},
                     "Result and cash-flow statements: \"F\" + the user code padded with F. "
                     "CTA only in the detailed forms."));
    t.push_back(work("DXO511.SIMPLE", "WORK", Place::Temp,
                     {C("NOM", 12), C("TOT", 12), C("SIT", 1)}, {{"", "SIT+NOM"}},
                     "Simplified result statement."));
    // The date leads in yyyymmdd form so that days follow the calendar: 31/01/2024 comes before
    // 01/02/2024, which the plain text would reverse. Within a day, DCR and then DES decide.
    t.push_back(work("DXO610.FLUXO", "FLUXO", Place::Temp,
                     {C("DAT", 10), C("DCR", 1), C("DES", 40), N("VAL", 10, 2), C("DOC", 10),
                      C("DTP", 10), C("GUE", 20), C("BAN", 2), C("CCC", 20), C("SIT", 1)},
                     {{"", dat + "+DCR+DES"}},
                     "Daily cash flow: the trimmed user code."));
    t.push_back(work("CHART.WORK", "WORK", Place::Temp,
                     {C("CCC", 20), C("DCR", 1), N("VAL", 12, 2)}, {{"", "DCR+CCC"}},
                     "Chart data: the user code."));
    t.push_back(work("QVZIP.LIST", "WORKZIP", Place::Temp, {C("DES", 80)}, {},
                     "Backup file list: the trimmed user code (SISTEMA when nobody is logged on)."));
    return t;
}

}  // namespace rv::schema::detail
