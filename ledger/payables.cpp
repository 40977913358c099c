// The payables screen (DXO010) and its row routines.
#include "ledger/payables.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "framework/browse.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/numbers.h"
#include "framework/pickers.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "ledger/payables_entry.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"
#include "registers/chart_util.h"
#include "schema/registry.h"

namespace rv {

using namespace reg;

namespace {

constexpr int kRows = 17;

// A descriptor of the registry's table `file` under `alias`, its tags in
// `tags` order, in `folder` (blank: the data folder).
std::string descriptorOf(const std::string& file, const std::string& alias, const std::vector<std::string>& tags,
                         const std::string& folder = "") {
    std::string d = padr(file, 8) + padr(alias, 8) + "F";
    for (size_t i = 0; i < tags.size() && i < 8; ++i) d += padr(tags[i], 8);
    if (tags.size() > 8) {
        d = padr(d, 81) + "*";
        for (size_t i = 8; i < tags.size() && i < 10; ++i) d += padr(tags[i], 8);
    }
    if (!folder.empty()) d = padr(d, tags.size() > 8 ? 99 : 81) + folder;
    return d;
}

std::vector<std::string> payablesTables() {
    const std::string uxe = rt().DIR_UXE;
    std::vector<std::string> set{
        descriptorOf("DXOLOC", "LOCAIS", {"DXOLOC", "DXOLOCD"}),
        descriptorOf("COMDXO", "DXO",
                     {"COMDXO", "COMDXOC", "COMDXOL", "COMDXOP", "COMDXOX", "COMDXOJ", "COMDXOT", "COMDXOO",
                      "COMDXO1", "COMDXO2"}),
    };
    if (!uxe.empty()) set.push_back(descriptorOf("KVRFOR", "FORNEC", {"KVRFORG", "KVRFOR", "KVRFORR"}, uxe));
    else set.push_back(descriptorOf("DXOFOR", "FORNEC", {"DXOFORG", "DXOFOR", "DXOFORR"}));
    set.push_back(descriptorOf("DXOCTA", "CONTA", {"DXOCTA", "DXOCTAC", "DXOCTAX", "DXOCTAT", "DXOCTAN"}));
    set.push_back(descriptorOf("DXOBAN", "BANCOS", {"DXOBAN", "DXOBAND"}));
    set.push_back(descriptorOf("DXOSAL", "SALDOS", {"DXOSAL"}));
    set.push_back(descriptorOf("DXOPAR", "PARAMF", {}));
    set.push_back(descriptorOf("SEGOPC", "OPCOES", {"SEGOPC"}));
    if (!uxe.empty()) {
        set.push_back(descriptorOf("KVRPAR", "PARAM", {}, uxe));
        set.push_back(descriptorOf("CEP", "CEP", {"CEP"}, uxe));
        set.push_back(descriptorOf("KVRTIS", "TIPOSS", {"KVRTIS", "KVRTISC"}, uxe));
        set.push_back(descriptorOf("KVRSEF", "SERV", {"KVRSEF", "KVRSEFC"}, uxe));
        set.push_back(descriptorOf("KVRORD", "OC", {"KVRORDN", "KVRORDP"}, uxe));
    } else {
        set.push_back(descriptorOf("DXOPAR", "PARAM", {}));
        set.push_back(descriptorOf("CEP", "CEP", {"CEP"}));
    }
    set.push_back(descriptorOf("DXOSCT", "SUB", {"DXOSCT", "DXOSCTC", "DXOSCTN", "DXOSCTX"}));
    set.push_back(descriptorOf("DXOSET", "SETOR", {"DXOSET", "DXOSETC"}));
    set.push_back(descriptorOf("DXOCAR", "CARTAO", {"DXOCAR", "DXOCARC"}));
    return set;
}

// The built-in status pictures: a filled circle of the status colour.
QPixmap builtInPicture(int index) {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    if (index >= 1 && index <= 3) {
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        const QColor c = index == 1 ? QColor(0, 160, 0) : index == 2 ? QColor(220, 0, 0) : QColor(230, 180, 0);
        g.setBrush(c);
        g.setPen(c.darker());
        g.drawEllipse(2, 2, 10, 10);
    }
    return p;
}

// ABITMAPS: level1.bmp ... level3.bmp of the data folder, each replaced by
// its built-in picture when missing or unreadable; 4 is empty.
std::map<std::string, QIcon> statusPictures() {
    std::map<std::string, QIcon> icons;
    for (int i = 1; i <= 4; ++i) {
        QPixmap p;
        if (i <= 3) {
            const std::string file = findInFolder(rt().DIRE_REDE, "level" + std::to_string(i) + ".bmp").str();
            if (!file.empty()) p.load(QString::fromStdString(file));
        }
        if (p.isNull()) p = builtInPicture(i);
        icons[std::to_string(i)] = QIcon(p);
    }
    return icons;
}

}  // namespace

// --- row routines -------------------------------------------------------------------------

int DXO0109(const dbf::Table& row, const std::string& mloc, const std::string& today) {
    int flag = 2;
    if (row.getText("SIT") == "P") flag = 1;
    else if (dateToKey(row.getText("DAT")) < today) flag = 3;
    if (!mloc.empty() && mloc[0] != ' ' && row.getText("LOC") != mloc.substr(0, 1)) flag = 3;
    return flag;
}

std::string DXO010FO(const dbf::Table& row) {
    std::string name = space(15);
    if (dbf::Table* f = rt().areas.byAlias("FORNEC"); f && f->orderCount() >= 2) {
        f->setOrder(2);
        if (row.getInt("FOR") != 0 && f->seek(str(row.getInt("FOR"), 6), false)) {
            name = f->getText("GUE");
            if (isBlank(left(name, 3))) name = f->getText("RAZ");
        }
        f->setOrder(1);
    }
    if (isBlank(left(name, 3)) && !isBlank(left(row.getText("NOM"), 3))) name = row.getText("NOM");
    return name;
}

std::string DXO4959(const dbf::Table& row) {
    std::string name;
    if (dbf::Table* l = rt().areas.byAlias("LOCAIS"); l && l->orderCount() >= 2) {
        l->setOrder(1);
        if (l->seek(row.getText("LOC"), false)) name = l->getText("DES");
        l->setOrder(2);
    }
    return name;
}

void DXO010P() {}

void DXO0101AA(PayablesScreen& s) {
    s.PP = kRows;
    dbf::Table& t = table("DXO");
    rt().areas.select("DXO");
    const std::string loc = s.MLOC.substr(0, 1);
    auto ofLocation = [&] { return !t.eof() && !t.bof() && t.getText("LOC") == loc; };
    if (s.DIRETO != "*") {
        t.setOrder(3);
        t.seek(loc + s.PPDAT, true);
        t.skip(kRows);
        if (!t.eof() && t.getText("LOC") == loc) {
            t.skip(-kRows);
            return;
        }
        t.seek(loc + "9999", true);
        t.skip(-kRows);
        if (ofLocation() || (t.bof() && !t.eof() && t.getText("LOC") == loc)) return;
        t.seek(loc, true);
        s.PP = 10;
        return;
    }
    t.setOrder(1);
    t.seek(s.PPDAT, true);
    t.skip(kRows);
    if (t.eof()) t.skip(-kRows);
    else t.skip(-kRows);
}

// --- the screen -------------------------------------------------------------------------------

namespace {

// One pass of the screen: the dialog over DXO as positioned.
void payablesPass(PayablesScreen& s) {
    dbf::Table& t = table("DXO");
    const bool one = s.DIRETO != "*";
    const bool aprov = one && left(s.MLOD, 5) == "APROV";
    const std::string loc = s.MLOC.substr(0, 1);
    // Where the positioning left the pointer (the list moves it when made).
    const bool none = t.eof();
    const dbf::OrderEntry at{none ? std::string() : t.currentKey(), none ? 0u : t.recNo()};
    DEF_FONTE();
    HouseDialog dlg("Contas a Pagar - " + trim(s.MLOD), 3, 1, 27.5, 120, rt().OTELAO);
    dlg.setObjectName("DXO010");
    s.dialog = &dlg;
    auto* browse = new QvBrowse(&dlg, t, t.controllingOrder());
    browse->setObjectName("DXO");
    s.browse = browse;
    const std::string today = s.PPDAT;
    const std::string mloc = s.MLOC;
    browse->setColumns(
        {QvColumn([mloc, today](const dbf::Table& r) { return std::to_string(DXO0109(r, mloc, today)); }, ""),
         {"DAT", "Data Vcto"},
         {"DTP", "Data Pagto"},
         {"EFE", "Data Efet."},
         QvColumn([](const dbf::Table& r) { return DXO010FO(r); }, "Fornecedor"),
         QvColumn([](const dbf::Table& r) { return QVE(r.getMoney("VAL"), 10, 2); }, "Valor", 0, 1),
         QvColumn("PED", "Pedido", 0, 1),
         QvColumn("NOC", "N OC", 0, 1),
         {"DFI", "Doc.Fiscal"},
         {"CCC", "Conta"},
         QvColumn([](const dbf::Table& r) { return DXO4959(r); }, "Local")},
        "DXO");
    browse->setColumnPictures(0, statusPictures());
    browse->setRowColour([mloc, today](const dbf::Table& r) -> std::optional<Rgb> {
        const int flag = DXO0109(r, mloc, today);
        return flag == 1 ? rt().C_VERDE : flag == 2 ? rt().C_VERMELHA : rt().C_AMARELA;
    });
    placeBrowse(browse, 0.1, 0.2, 465, 138);
    // Kept to the location (its first or last row when the user runs past
    // it), unless it is the approval location.
    if (one && (!aprov || s.PP < kRows)) browse->setRange(loc, loc);
    if (none || !browse->goToEntry(at)) browse->goTop();
    auto act = [&s](const std::string& letter) { DXO0101A(letter, s); };
    browse->onChoose = [act] { act("A"); };
    struct Search {
        double col;
        const char* caption;
        const char* routine;
    };
    for (const Search& b : {Search{2, "&Buscar p/Descr.", "DXO040DC"}, Search{22, "&Buscar p/Pagto", "DXO040PG"},
                            Search{42, "&Buscar p/Vcto", "DXO040DA"}, Search{62, "&Buscar p/OC", "DXO010OC"}}) {
        const std::string routine = b.routine;
        HouseButton* btn = houseButton(&dlg, 9.40, b.col, b.caption, [&s, routine] {
            rt().routines.run(routine, {s.MLOC, "*"});
            if (s.browse) s.browse->followTable();  // the search moved the table
        }, 61, 12);
        btn->setEnabled(rt().routines.has(routine));  // the searches come with their own screen
    }
    struct Action {
        double col;
        const char* caption;
        const char* letter;
    };
    for (const Action& a : {Action{2, "&Novo", "I"}, Action{12, "&Alterar", "A"}, Action{22, "E&xcluir", "E"},
                            Action{32, "&Baixar", "B"}, Action{42, "&Reativar", "R"}, Action{56, "&Encerrar", "D"}}) {
        const std::string letter = a.letter;
        HouseButton* btn = houseButton(&dlg, 11.40, a.col, a.caption, [act, letter] { act(letter); }, 40, 12);
        btn->setEnabled(payablesActionBuilt(letter));
    }
    browse->setFocus();
    dlg.setCentred(true);
    rt().ui->runDialog(dlg);
    s.dialog = nullptr;
    s.browse = nullptr;
    rt().areas.select("DXO");
    t.setFilter({});
    DEF_FONTE("F");
}

}  // namespace

void DXO010(const std::string& mode) {
    SEGURANCA("60");
    if (rt().ENCERRA) return;
    if (!QVABRIR(payablesTables())) return;
    PayablesScreen s;
    s.DIRETO = mode.empty() ? " " : mode.substr(0, 1);
    if (s.DIRETO != "*") {
        dbf::Table& l = use("LOCAIS");
        l.setOrder(2);
        l.goTop();
        DXO001L(2);
        if (rt().RET_VAL == 0 || l.eof()) {
            QVFECHAR();
            return;
        }
        s.MLOC = l.getText("LOC");
        s.MLOD = padr(l.getText("DES"), 20);
        use("DXO").setOrder(3);
    } else {
        s.MLOC = space(10);
        s.MLOD = padr("GERAL", 20);
    }
    use("BANCOS").setOrder(2);
    rt().RET_VAL = 0;
    const std::string todayKey = dateToKey(rt().QVDATE());
    s.PDAT = todayKey.substr(0, 6);
    s.PPDAT = todayKey;
    do {
        rt().ANDAR = "D";
        dbf::Table& t = use("DXO");
        if (s.DIRETO != "*" && left(s.MLOD, 5) != "APROV") {
            const std::string loc = s.MLOC.substr(0, 1);
            t.setFilter([loc](const dbf::Table& r) { return r.getText("LOC") == loc; });
        }
        s.PP = 0;
        DXO0101AA(s);
        payablesPass(s);
    } while (rt().ANDAR != "D");
    QVFECHAR();
}

void registerPayablesRoutines() {
    auto& r = rt().routines;
    r.add("DXO010", [](const std::vector<std::string>& a) { DXO010(a.empty() ? " " : a[0]); });
    r.add("DXO010P", [](const std::vector<std::string>&) { DXO010P(); });
    registerPayablesEntryRoutines();
}

}  // namespace rv
