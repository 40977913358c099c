// The system's own tables.
#include "schema/tables_data.h"

namespace rv::schema::detail {

namespace {

// Date key parts: a "dd/mm/yyyy" field turned into yyyymmdd.
std::string ymd(const std::string& f) {
    return "subs(" + f + ",7,4)+subs(" + f + ",4,2)+subs(" + f + ",1,2)";
}

// Fields shared by payables and receivables, in the payables order.
dbf::FieldList entryFields(bool payables) {
    dbf::FieldList f = {
        C("COD", 15), C("DES", 40), C("DAT", 10), C("DTP", 10), C("DTE", 10),
    };
    if (payables) {
        f.push_back(C("EFE", 10));
        f.push_back(C("APR", 10));
    }
    f.insert(f.end(), {C("DT1", 10), C("DOC", 10)});
    if (payables) f.push_back(C("DFI", 20));
    f.insert(f.end(), {N("VAL", 10, 2), N("VAA", 10, 2), N("DIF", 8, 2)});
    f.push_back(payables ? N("FOR", 6) : N("CLI", 6));
    f.insert(f.end(), {C("NOM", 30), C("CCC", 50), C("CC1", 3), C("SUB", 10), C("SET", 2),
                       C("CRT", 2), C("BAN", 2), C("LOC", 1), C("PED", 8), C("NOC", 8),
                       C("FORM", 1), C("SIT", 1), L("LAN")});
    if (payables) f.push_back(L("VAI"));
    f.insert(f.end(), {C("RES", 10), M("TEXTO"), L("SIG"), C("JUR", 10), C("PCO", 10),
                       N("URV", 12, 2)});
    if (!payables) {
        f.insert(f.end(), {N("NFR", 1), N("NUM", 6), L("BOL"), N("NBOL", 5), N("VNF", 10, 2),
                           N("ISS", 9, 2), N("TIS", 1), N("IR", 9, 2), N("BV", 10, 2), L("FES"),
                           C("TTT", 1), C("DTU", 7), C("DTV", 10)});
    }
    return f;
}

}  // namespace

std::vector<TableDef> ownTables() {
    const std::string dat = ymd("DAT");
    std::vector<TableDef> t;

    // ---- Payables and receivables -------------------------------------
    t.push_back({"COMDXO", "DXO", "Ctas a Pagar", Origin::Installed, Place::Data,
                 entryFields(true),
                 {},
                 {{"COMDXO", dat + "+DES"},
                  {"COMDXOC", "COD+DES"},
                  {"COMDXOL", "LOC+" + dat + "+DES+DOC"},
                  {"COMDXOP", "str(FOR,6)+" + dat + "+DES+DOC"},
                  {"COMDXOX", "CCC+" + dat + "+DES"},
                  {"COMDXOJ", "PED+DES"},
                  {"COMDXOT", ymd("EFE") + "+DES"},
                  {"COMDXOO", "NOC+" + dat + "+DES"},
                  {"COMDXO1", "loc+" + ymd("DTP") + "+des"},
                  {"COMDXO2", "loc+des+" + dat}},
                 "COD C15 holds the longest entry-code layout (15). URV N12,2 chosen. "
                 "The amounts follow the entry dialog (VAL, VAA N10,2; DIF N8,2)."});
    t.push_back({"COMREC", "REC", "Ctas a Receber", Origin::Installed, Place::Data,
                 entryFields(false),
                 {},
                 {{"COMREC", dat + "+DES"},
                  {"COMRECC", "COD+" + dat},
                  {"COMRECL", "LOC+" + dat + "+DES+DOC"},
                  {"COMRECP", "str(CLI,6)+" + dat + "+DES+DOC"},
                  {"COMRECX", "CCC+" + dat + "+DES"},
                  {"COMRECJ", "PED+" + dat + "+DES"},
                  {"COMRECT", ymd("DTE") + "+DOC+DES"},
                  {"COMRECD", "DOC"},
                  {"COMREC1", "loc+" + ymd("DTP") + "+des"},
                  {"COMREC2", "loc+des+" + dat}},
                 "Chosen: NFR N1, NUM N6 (invoice numbers print in six), NBOL N5 (the boleto "
                 "register keeps it in five), IR N9,2 (as ISS), URV N12,2."});

    // ---- Banks and balances ---------------------------------------------
    t.push_back({"DXOBAN", "BANCOS", "Bancos", Origin::Installed, Place::Data,
                 {C("COD", 2), C("DES", 20), C("BAN", 3), C("AGE", 4), C("CCO", 15)},
                 {},
                 {{"DXOBAN", "COD"}, {"DXOBAND", "DES"}},
                 ""});
    t.push_back({"DXOSAL", "SALDOS", "Saldos", Origin::Installed, Place::Data,
                 {C("BAN", 2), C("DAT", 10), N("VAL", 10, 2)},
                 {},
                 {{"DXOSAL", "BAN+" + dat}},
                 ""});

    // ---- Chart of accounts, sectors, cards ------------------------------
    t.push_back({"DXOCCC", "CCC", "Centro de Custo", Origin::Installed, Place::Data,
                 {C("COD", 3), C("DES", 50), C("FES", 10), C("COC", 10)},
                 {},
                 {{"DXOCCC", "DES"}, {"DXOCCCC", "COD"}, {"DXOCCCX", "COC+DES"}},
                 "The index dictionary opens it as CUSTO."});
    t.push_back({"DXOCTA", "CONTA", "Contas", Origin::Installed, Place::Data,
                 {C("DES", 50), C("CCC", 50), C("CC1", 3), C("COC", 10), N("SAL", 14, 2)},
                 {},
                 {{"DXOCTA", "DES+CC1"},
                  {"DXOCTAN", "CCC+DES"},
                  {"DXOCTAC", "CC1+DES"},
                  {"DXOCTAT", "COC"},
                  {"DXOCTAX", "CC1+COC"}},
                 "SAL N14,2 chosen: a running balance outgrows the entries' width."});
    t.push_back({"DXOSCT", "SUB", "Sub-Contas", Origin::Installed, Place::Data,
                 {C("CCC", 3), C("COD", 10), C("NOM", 50), C("SUB", 10)},
                 {},
                 {{"DXOSCT", "CCC+COD+NOM"},
                  {"DXOSCTC", "CCC+COD+SUB"},
                  {"DXOSCTN", "NOM"},
                  {"DXOSCTX", "SUB"}},
                 "Made by the start-up upgrade when missing (NOM then 30, widened to 50). "
                 "The index dictionary opens it as SCT."});
    t.push_back({"DXOSET", "SETOR", "Setores", Origin::Installed, Place::Data,
                 {C("COD", 2), C("DES", 30)},
                 {},
                 {{"DXOSET", "DES"}, {"DXOSETC", "COD"}},
                 "Made by the start-up upgrade when missing."});
    t.push_back({"DXOCAR", "CARTAO", "Cartoes", Origin::Installed, Place::Data,
                 {C("COD", 2), C("DES", 30), C("DAT", 2)},
                 {},
                 {{"DXOCAR", "DES"}, {"DXOCARC", "COD"}},
                 "Made by the start-up upgrade when missing."});

    // ---- Locations, rates, interface -----------------------------------
    t.push_back({"DXOLOC", "LOCAIS", "Locais", Origin::Installed, Place::Data,
                 {C("LOC", 1), C("DES", 20), C("CEP", 10), C("CID", 100), C("EST", 40),
                  C("DDD", 3), C("LOG", 50), C("DIRNFE", 20), N("TPE1", 8), N("TPE2", 8),
                  N("TFE1", 5), N("TFE2", 5), L("FRETE"), L("TNFE"), C("EMAIL", 40),
                  N("GRU", 1), N("ORC", 10), C("LOJA", 3), C("ARQUIVO", 50)},
                 {},
                 {{"DXOLOC", "LOC"}, {"DXOLOCD", "DES"}, {"DXOLOCL", "LOJA"}},
                 ""});
    t.push_back({"DXOIND", "INDICE", "Dolar", Origin::Installed, Place::Data,
                 {C("DAT", 10), N("COM", 10, 2), N("VEN", 10, 2)},
                 {},
                 {{"DXOIND", dat}},
                 "The index dictionary opens it as TRD, the dollar listing as DOLAR."});
    t.push_back({"DXOINT", "INTER", "Interface Imobiliar.", Origin::Installed, Place::Data,
                 {C("PAD", 30), C("CCC", 50), C("CC1", 50), C("CC2", 3)},
                 {},
                 {{"DXOINT", "PAD"}},
                 "Chosen: CCC and CC1 C50 (account and cost-centre names), CC2 C3 (location "
                 "code and bank code of the default row)."});
    t.push_back({"DXOTIP", "TIPO", "Tipos Reajuste", Origin::Installed, Place::Data,
                 {C("DES", 10)},
                 {},
                 {{"DXOTIP", "DES"}},
                 ""});
    t.push_back({"DXOREA", "REAJ", "Reajustes", Origin::Installed, Place::Data,
                 {C("COD", 10), C("DAT", 7), N("IND", 11, 5)},
                 {},
                 {{"DXOREA", "COD+SUBS(DAT,4,4)+SUBS(DAT,1,2)"}},
                 "IND N11,5 holds the picture 99999.99999."});

    // ---- Parameter record -------------------------------------------------
    t.push_back({"DXOPAR", "PARAM", "Parametros", Origin::Installed, Place::Data,
                 {N("COC", 5), N("SUB", 5), C("AUT", 10), N("NNF", 6), N("LINPAR", 2),
                  N("NUM", 6), N("NBOL", 5), N("ETIL1", 3, 1), C("CA1", 50), C("CA2", 50),
                  C("CA3", 50), C("CA4", 50), C("CA5", 50), C("TIP", 11), C("LOC_ENT", 1),
                  C("BAN_ENT", 2), C("CCC_ENT", 16)},
                 {},
                 {},
                 "One record. Opened as PARAM or PARAMF. Chosen: NNF and NUM N6, LINPAR N2, "
                 "NBOL N5, ETIL1 N3,1 (picture 9.9; the set-up writes 3.5), company lines "
                 "CA1-CA5 C50."});

    // ---- Boletos, clients and suppliers of the system -------------------
    t.push_back({"DXOFIC", "FICHA", "Fichas", Origin::Installed, Place::Data,
                 {C("COD", 15), C("DAT", 10), C("NUM", 5), N("VAL", 10, 2)},
                 {},
                 {{"DXOFICB", "NUM"}, {"DXOFIC", "COD+DAT"}},
                 "COD C15 and VAL N10,2 as the receivables. The index dictionary opens it as FIC."});
    t.push_back({"DXOFOR", "FORNEC", "Fornecedores", Origin::Installed, Place::Data,
                 {N("COD", 6), C("GUE", 20), C("RAZ", 40), C("CGC", 14), C("END", 50),
                  C("BAI", 20), C("CID", 20), C("EST", 2), C("CEP", 8), C("FO1", 9),
                  C("DD1", 4), C("FO2", 9), C("DD2", 4), C("INS", 13), C("TIP", 1),
                  C("OBS", 40), C("RE1", 31), C("ETI", 1)},
                 {},
                 {{"DXOFOR", "str(COD,6)"},
                  {"DXOFORC", "CGC"},
                  {"DXOFORR", "RAZ"},
                  {"DXOFORG", "GUE"}},
                 "COD N6 as the shared product's codes, keyed str(COD,6). RE1 C31 (as the "
                 "clients) and ETI C1 are read and written by the address labels."});
    t.push_back({"DXOCLI", "CLIENTES", "Clientes", Origin::Installed, Place::Data,
                 {N("COD", 6), C("GUE", 20), C("RAZ", 40), C("CGC", 14), C("END", 50),
                  C("BAI", 20), C("CID", 20), C("EST", 2), C("CEP", 8), C("FO1", 9),
                  C("DD1", 4), C("FO2", 9), C("DD2", 4), C("INS", 13), C("TIP", 1),
                  C("OBS", 40), C("CEI", 20), C("MUN", 13), C("RE1", 31), C("RE2", 31),
                  C("RE3", 31), C("EEN", 50), C("EBA", 20), C("ECI", 20), C("EES", 2),
                  C("ECE", 8), C("ETI", 1), M("TEXTO")},
                 {},
                 {{"DXOCLI", "str(COD,6)"},
                  {"DXOCLIC", "CGC"},
                  {"DXOCLIR", "RAZ"},
                  {"DXOCLIG", "GUE"}},
                 "COD N6 keyed str(COD,6); the monthly closing copies its memo file, so it "
                 "carries a memo TEXTO; ETI C1 for the address labels."});
    t.push_back({"CEP", "CEP", "CEP", Origin::Installed, Place::Data,
                 {C("TIPO", 20), C("ENDERECO", 60), C("BAIRRO", 40), C("CIDADE", 40),
                  C("UF", 2), C("CEP", 9)},
                 {},
                 {{"CEP", "ENDERECO+BAIRRO"}},
                 "Chosen: TIPO C20, ENDERECO C60, BAIRRO and CIDADE C40. Installed empty."});

    // ---- Work tables of the data folder opened by the entry screens ------
    t.push_back({"DXOPA1", "PARC", "Parcelas NF", Origin::Installed, Place::Data,
                 {C("DAT", 10), C("DES", 40), N("VAL", 10, 2)},
                 {},
                 {},
                 "Instalments of an invoice, opened exclusively; widths of the receivables."});
    t.push_back({"DXOPA2", "PARC", "Parcelas", Origin::Installed, Place::Data,
                 {C("DAT", 10), C("DES", 40), N("VAL", 10, 2), C("DOC", 10)},
                 {},
                 {},
                 "Partial instalments, opened exclusively; widths of the receivables."});

    // ---- Security ---------------------------------------------------------
    t.push_back({"SEGUSU", "USUARIOS", "Segurança"_cp, Origin::Installed, Place::Data,
                 {C("USU", 8), C("SEN", 15), N("CTR_USU", 2), C("HSH", 100), C("TROCA", 1)},
                 {C("LOJA", 3)},
                 {{"SEGUSU", "USU"}},
                 "HSH C100 holds the salted password hash. TROCA C1 is \"S\" while the "
                 "password is a temporary one the administrator gave: the user changes it at "
                 "the next login. LOJA is added by the user administration with the store "
                 "option, not at set-up."});
    t.push_back({"SEGOPC", "OPCOES", "Segurança"_cp, Origin::Installed, Place::Data,
                 {C("USU", 8), C("COD", 2)},
                 {},
                 {{"SEGOPC", "USU+COD"}},
                 ""});
    t.push_back({"SEGDES", "DESCRI", "Segurança"_cp, Origin::Installed, Place::Data,
                 {C("COD", 2), C("DES", 40)},
                 {},
                 {{"SEGDES", "COD"}},
                 "DES C40 chosen. The index dictionary opens it as DESCRICO."});
    t.push_back({"SEGLOG", "LOGS", "Log", Origin::Installed, Place::Data,
                 {C("DAT", 10), M("DES")},
                 {},
                 {},
                 "No index; natural order is the order of writing."});

    // ---- Desktop tools ----------------------------------------------------
    t.push_back({"DIAS", "DIAS", "Dias Especiais", Origin::Installed, Place::Data,
                 {C("DAT", 5), C("DESC", 40)},
                 {},
                 {{"DIAS", "SUBS(DAT,4,2)+SUBS(DAT,1,2)"}, {"DIASD", "DESC"}},
                 "DESC C40 chosen. Installed empty."});
    t.push_back({"SEGMAI", "MAIL", "E-mails", Origin::Installed, Place::Data,
                 {C("CHA", 6), C("DAT", 10), C("HOR", 5), C("USU", 8), C("PA", 150),
                  C("AS", 100), C("DE", 50), L("FOI")},
                 {},
                 {{"SEGMAI", "CHA", true},
                  {"SEGMAID", ymd("DAT"), true},
                  {"SEGMAIU", "USU", true},
                  {"SEGMAIP", "PA", true},
                  {"SEGMAIA", "AS", true}},
                 "Sent e-mail history. Index file names and widths of PA (150), AS (100) and "
                 "DE (50) chosen; the texts live in the memo-line table SEGMAIM."});
    t.push_back({"SEGMAIM", "MAILM", "E-mails (textos)", Origin::Installed, Place::Data,
                 {C("CHAVE", 7), N("SEQUE", 4), C("TEXTO", 61)},
                 {},
                 {{"SEGMAIM", "CHAVE+str(SEQUE,4)", true}},
                 "Memo-line store of SEGMAI: key CHA + \"T\" (text) or \"A\" (attachments), "
                 "61 characters a line. File name, SEQUE N4 and the key chosen."});
    t.push_back({"ARQFTP", "FFTP", "Fila FTP", Origin::Installed, Place::Data,
                 {C("DE", 50), C("PA", 60)},
                 {},
                 {},
                 "Upload queue; also recreated by the support channel."});

    // ---- Made when needed -------------------------------------------------
    t.push_back({"QVSALVA", "SALVA", "Backup", Origin::OnDemand, Place::Data,
                 {C("DES", 100), C("DRV", 1), C("QVI", 3)},
                 {},
                 {},
                 "Created with its one row by the backup when missing."});
    t.push_back({"DXOSALW", "SALDOSW", "Saldos", Origin::OnDemand, Place::Data,
                 {C("BAN", 2), C("DAT", 10), N("VAL", 10, 2)},
                 {},
                 {},
                 "Empty copy of the structure of DXOSAL, made by the daily cash flow."});

    // ---- Installation files whose presence is a switch -------------------
    t.push_back({"QVTOPBAR", "BARRA", "Barra", Origin::Supplied, Place::Data,
                 {C("FILE_T", 30), C("MENS_T", 60), C("ACAO_T", 100), C("GRUP_T", 1)},
                 {},
                 {},
                 "Top button bar, from the installer or the top-bar archive. Widths chosen."});
    t.push_back({"QVSEND", "QVSEND", "Enderecos", Origin::Supplied, Place::Data,
                 {N("SEQ", 2), C("NOM", 60), C("MAI", 60), C("ARQ", 8), C("IND", 80),
                  C("DES", 30)},
                 {},
                 {},
                 "Address sources of the recipient picker; widths chosen."});
    t.push_back({"MANUAL", "TEXTO", "Manual", Origin::Supplied, Place::Data,
                 {C("TIP", 1), C("DE1", 4), C("DE2", 4), C("DES", 60), M("TXT")},
                 {},
                 {{"MANUAL", "TIP+DE1+DE2"}},
                 "The system manual; DE1, DE2 C4 and DES C60 chosen."});
    t.push_back({"QVFONTES", "FONTES", "Fontes", Origin::Supplied, Place::Data,
                 {C("FONT", 30), N("TAM1", 3), N("TAM2", 4), C("BOLD", 1), C("FONTG", 30),
                  N("TAM1G", 3), N("TAM2G", 4)},
                 {},
                 {},
                 "Font settings of the installation; widths chosen (TAM2 holds -12)."});
    t.push_back({"QVINTER", "INTER", "Pasta de dados", Origin::Supplied, Place::StartFolder,
                 {C("DRIVE", 60), C("DIRET", 60)},
                 {},
                 {},
                 "Location of the data folder, in the start-up folder; widths chosen."});
    t.push_back({"QVDBF", "QVINDEX", "Dicionario", Origin::Supplied, Place::Data,
                 {C("TAB", 8), C("ALI", 8), C("DES", 20), C("IND", 8), C("CHA", 90)},
                 {},
                 {{"QVDBF", "TAB+IND", true}},
                 "Index dictionary as a table; no screen of the system uses it."});
    t.push_back({"COMPAR", "PARAM", "Parametros NFe", Origin::Supplied, Place::Data,
                 {C("DIRNFE", 60)},
                 {},
                 {},
                 "The e-invoice program's parameters; only DIRNFE is read."});

    // ---- Tables of the temporary folder with a fixed name ---------------
    t.push_back({"QVPRINT", "QVPRINT", "Relatorio", Origin::OnDemand, Place::Temp,
                 {C("DES", 131), N("COR", 12), C("FON", 10)},
                 {},
                 {},
                 "Text-report buffer, recreated by each text report."});
    t.push_back({"QVBTNCOR", "CORES", "Cores", Origin::OnDemand, Place::Temp,
                 {N("COR", 2), C("NOV", 1)},
                 {},
                 {},
                 "Look of the workstation, one record."});
    t.push_back({"QVMAIL", "MAIL", "Distribuicao", Origin::Supplied, Place::Temp,
                 {C("MAI", 60), C("DOC", 10), C("TEX", 100), C("ARQ_WMF", 60), C("FOI", 1)},
                 {},
                 {},
                 "Per-page distribution list written by another program; widths chosen."});
    return t;
}

}  // namespace rv::schema::detail
