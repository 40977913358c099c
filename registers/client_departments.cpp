// The departments of a client (VAQ035D), from the client's card.
#include "registers/clients.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QCheckBox>
#include <cstdio>
#include <optional>
#include <tuple>
#include "framework/browse.h"
#include "framework/codes.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/memo.h"
#include "framework/msgbox.h"
#include "framework/qvedit.h"
#include "framework/records.h"
#include "framework/rights.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "framework/textbox.h"
#include "framework/texts.h"
#include "framework/tvget.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/date.h"
#include "platform/text/xbase.h"
#include "platform/ui/qtext.h"
#include "platform/ui/uiport.h"
#include "registers/cep.h"
#include "registers/partners.h"
#include "schema/registry.h"

namespace rv {

using namespace reg;

void VAQ035D(ClientCard& c) {
    dbf::Table* dp = rt().areas.byAlias("DEPART");
    if (!dp) return;
    if (c.isNew) {
        inform("Grave o novo cliente antes de informar seus departamentos."_cp);
        return;
    }
    dbf::Table& t = use("DEPART", "KVRDPT");
    const std::string scope = str(c.cod, 6);
    HouseDialog dlg("Departamentos", 0, 0, 14, 64, rt().OTELAO);
    dlg.setObjectName("VAQ035D");
    dlg.setCentred(true);
    QvBrowse* browse =
        registerBrowse(&dlg, t, "DEPART", "DEPARTAMENTOS", {{"NOM", "Nome"}, {"RES", "Responsavel"}}, scope);
    browse->setGeometry(4, 4, 460, 130);
    browse->goTop();
    auto edit = [&](bool isNew) {
        if (!isNew && browse->empty()) return;
        if (!isNew) browse->syncTable();
        std::map<std::string, std::string> v;
        for (const char* n : {"NOM", "RES", "FON", "RAM", "NIV", "EMA"}) v[n] = isNew ? space(clientFieldWidth(t, n)) : t.getText(n);
        if (isNew) v["NIV"] = kBlankDate;
        bool sign = !isNew && t.getLogical("ASS");
        std::string text = !isNew && t.hasField("TEXTO") ? t.getMemo("TEXTO") : std::string();
        LoadedRecord loaded = isNew ? LoadedRecord{} : loadedRecord(t);
        HouseDialog ed(isNew ? "Inclusão de Departamento"_cp : "Alteracão de Departamento"_cp, 0, 0, 17, 60,
                       rt().OTELAO);
        ed.setObjectName("VAQ035D1");
        ed.setCentred(true);
        double row = 0.6;
        TVGet* firstField = nullptr;
        for (const auto& [n, caption, picture] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"NOM", "Nome ", "@!"}, {"RES", "Resp. ", "@!"}, {"FON", "Fone", "@!"}, {"RAM", "Ramal", "@!"},
                 {"NIV", "Niver ", "99/99/9999"}, {"EMA", "Email ", "@!"}}) {
            sayBeside(&ed, row, 1, caption);
            TVGet* g = field(&ed, n.c_str(), v[n], row, 8, picture);
            if (!firstField) firstField = g;
            row += 1.2;
        }
        auto* memo = new TextBox(&ed);
        memo->setObjectName("TEXTO");
        memo->setText(text);
        memo->setGeometry(8, int(row * 14), 440, 60);
        auto* signs = new QCheckBox("&Assina Contrato", &ed);
        signs->setObjectName("ASS");
        signs->setChecked(sign);
        signs->setGeometry(8, int(row * 14) + 66, 200, 20);
        bool ok = false;
        houseButton(&ed, row + 6.4, 10, "&OK", [&] {
            ok = true;
            ed.done(1);
        }, 40, 12);
        houseButton(&ed, row + 6.4, 22, "&Desistir", [&] { ed.done(0); }, 40, 12);
        firstField->setFocus();
        rt().ui->runDialog(ed);
        if (!ok) return;
        text = memo->text();
        auto write = [&](dbf::Table& r) {
            for (const auto& [n, value] : v) r.setText(n, value);
            r.setLogical("ASS", signs->isChecked());
            if (r.hasField("TEXTO")) r.setMemo("TEXTO", text);
        };
        if (isNew) {
            dbf::Table& d = use("DEPART", "KVRDPTC");
            d.goBottom();
            const std::int64_t seq = (d.eof() ? 0 : d.getInt("SEQ")) + 1;
            use("DEPART", "KVRDPT");
            if (!APPE_REG()) {
                inform("Não foi possível incluir o departamento agora: tente novamente."_cp);
                return;
            }
            t.setInt("COD", c.cod);
            t.setInt("SEQ", seq);
            write(t);
            LIB_REG();
        } else {
            saveLoaded("DEPART", loaded, write, {});
        }
        use("DEPART", "KVRDPT");
        browse->refreshRows();
        browse->goTop();
    };
    browse->onChoose = [&] { edit(false); };
    const double row = 9.6;
    houseButton(&dlg, row, 2, "&Novo", [&] { edit(true); }, 40, 12);
    houseButton(&dlg, row, 14, "&Alterar", [&] { edit(false); }, 40, 12);
    houseButton(&dlg, row, 26, "&Excluir", [&] {
        deleteListed(browse, "DEPART", "Deseja mesmo EXCLUIR\reste Departamento?",
                     "Registro em uso por outro usuário: nada foi excluído."_cp);
        use("DEPART", "KVRDPT");
    }, 40, 12);
    houseButton(&dlg, row, 38, "&Desistir", [&] { dlg.done(0); }, 40, 12);
    browse->setFocus();
    rt().ui->runDialog(dlg);
    use("CLIEN");
}

}  // namespace rv
