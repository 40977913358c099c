// The occurrences of a client (VAQ035OC), from the client's card.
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
#include "framework/register_kit.h"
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

// Shows one client's occurrences in a list dialog and lets the user add, change or delete them.
// Each occurrence has two parts: a row in OCORCL and a free text in MEMCL, tied together by a key
// of client code, date and time. The row is always written or deleted first and the text follows
// only if that worked. Because text steps select MEMCL, OCORCL is selected again under KVRXXC
// before the list is repositioned. Both tables must already be open and the client already saved.
void VAQ035OC(ClientCard& c) {
    dbf::Table* oc = rt().areas.byAlias("OCORCL");
    dbf::Table* mem = rt().areas.byAlias("MEMCL");
    if (!oc || !mem) return;
    if (c.isNew) {
        inform("Grave o novo cliente antes de registrar suas ocorrências."_cp);
        return;
    }
    dbf::Table& t = use("OCORCL", "KVRXXC");
    // Zero-filled to six digits, so code 123 becomes "000123". The same text limits the list,
    // fills COD and starts each text key.
    const std::string client = strzero(c.cod, 6);
    HouseDialog dlg("Ocorrências do Cliente - "_cp + trim(c.v["GUE"]), 0, 0, 16, 70, rt().OTELAO);
    dlg.setObjectName("VAQ035OC");
    dlg.setCentred(true);
    auto* browse = new QvBrowse(&dlg, t, t.controllingOrder());
    browse->setObjectName("OCORRENCIAS");
    browse->setColumns({{"DAT", "Data"}, {"TIP", "Assunto"}, {"RES", "Resp."}}, "OCORCL");
    // The row colour follows COB, the "Avisar no Orc/Pedido" tick of the edit dialog: red when
    // set, yellow when not.
    browse->setRowColour([](const dbf::Table& r) {
        return std::optional<Rgb>(r.getLogical("COB") ? rt().C_VERMELHA : rt().C_AMARELA);
    });
    // Both ends of the range are the same code, so only this client's rows are listed.
    browse->setRange(client, client);
    browse->setGeometry(4, 4, 520, 150);
    // Opens the list near its end, 11 rows above the last one. With no rows goBottom fails and the
    // cursor is left alone.
    auto position = [&] {
        browse->refreshRows();
        if (!browse->goBottom()) return;
        browse->moveBy(-11);
    };
    position();
    // Saving, loading and deleting a text must build this key the same way, or the text is no
    // longer found under its row.
    auto textKey = [&](const std::string& dat, const std::string& hor) {
        return client + dateToKey(dat) + hor;
    };
    auto edit = [&](bool isNew) {
        if (!isNew && browse->empty()) return;
        // Puts the table on the highlighted row before its fields are read below.
        if (!isNew) browse->syncTable();
        const DateTime now = rt().clock.now();
        char hor[8];
        std::snprintf(hor, sizeof hor, "%02d:%02d", now.hour, now.second);
        std::string dat = isNew ? rt().today() : t.getText("DAT");
        std::string tip = isNew ? space(clientFieldWidth(t, "TIP")) : t.getText("TIP");
        // A changed occurrence keeps its stored time, since the time is part of the text's key.
        const std::string oldHor = isNew ? std::string(hor) : t.getText("HOR");
        const std::string oldKey = isNew ? std::string() : textKey(t.getText("DAT"), oldHor);
        // Taken before the dialog opens, so that saveLoaded gets the row as the user saw it.
        LoadedRecord loaded = isNew ? LoadedRecord{} : loadedRecord(t);
        std::string text;
        if (!isNew) {
            rt().areas.select("MEMCL");
            text = loadMemo(*mem, oldKey);
            use("OCORCL");
        }
        HouseDialog ed(isNew ? "Inclusão de Ocorrências"_cp : "Alteração da Ocorrências"_cp, 0, 0, 15, 60,
                       rt().OTELAO);
        ed.setObjectName("VAQ035OC1");
        ed.setCentred(true);
        sayBeside(&ed, 0.6, 1, " Data ");
        // The date can be typed only for a new occurrence; changing it later would separate the
        // row from its text.
        field(&ed, "DAT", dat, 0.6, 10, "99/99/9999", !isNew);
        sayBeside(&ed, 1.8, 1, isNew ? " Assunto " : "    Tipo  ");
        TVGet* subject = field(&ed, "TIP", tip, 1.8, 10);
        auto* memo = new TextBox(&ed);
        memo->setObjectName("TEXTO");
        memo->setText(text);
        memo->setGeometry(8, 60, 440, 90);
        auto* warn = new QCheckBox("&Avisar no Orc/Pedido", &ed);
        warn->setObjectName("COB");
        warn->setChecked(!isNew && t.getLogical("COB"));
        warn->setGeometry(8, 156, 220, 20);
        // Stays false unless "&OK" passes the date check, so leaving the dialog in another way
        // writes nothing.
        bool ok = false;
        houseButton(&ed, 12.8, 10, "&OK", [&] {
            if (!isValidDate(dat)) {
                inform("Data inválida."_cp);
                return;
            }
            ok = true;
            ed.done(1);
        }, 40, 12);
        houseButton(&ed, 12.8, 22, "&Desistir", [&] { ed.done(0); }, 40, 12);
        subject->setFocus();
        rt().ui->runDialog(ed);
        if (!ok) return;
        const std::string crlf = memo->text();
        // Holds just the fields that both a new and a changed occurrence write. HOR, RES and COD
        // are set once, on the append.
        auto write = [&](dbf::Table& r) {
            r.setText("DAT", dat);
            r.setText("TIP", tip);
            r.setLogical("COB", warn->isChecked());
        };
        std::string key;
        if (isNew) {
            use("OCORCL");
            if (!APPE_REG()) {
                inform("Não foi possível incluir a ocorrência agora: tente novamente."_cp);
                return;
            }
            write(t);
            t.setText("HOR", hor);
            t.setText("RES", rt().MUSU);
            t.setText("COD", client);
            LIB_REG();
            // Built from the same date and time just written to the row, so a later change finds
            // the text.
            key = textKey(dat, hor);
        } else {
            // When the row is not saved, the edit ends here and the stored text stays as it was.
            if (!closes(saveLoaded("OCORCL", loaded, write, {}))) return;
            key = oldKey;  // the date cannot change: the text stays under its key
        }
        rt().areas.select("MEMCL");
        SAVE_MEMO(crlf, key, 51);
        use("OCORCL", "KVRXXC");
        position();
    };
    browse->onChoose = [&] { edit(false); };
    const double row = 11.6;
    houseButton(&dlg, row, 2, "Novo", [&] { edit(true); }, 40, 12);
    houseButton(&dlg, row, 14, "Alterar", [&] { edit(false); }, 40, 12);
    houseButton(&dlg, row, 26, "Excluir", [&] {
        if (browse->empty()) return;
        browse->syncTable();
        LoadedRecord loaded = loadedRecord(t);
        // The key is read while the row still exists; it is needed after the deletion to remove
        // the text.
        const std::string key = textKey(t.getText("DAT"), t.getText("HOR"));
        if (!ask("Deseja mesmo CANCELAR\resta Ocorrência?"_cp)) return;
        // Its text goes once the record is gone, never before.
        const LoadedLock r = saveLoaded("OCORCL", loaded, [](dbf::Table& r) {
            r.setText("RES", rt().MUSU);
            r.deleteRecord();
        }, {});
        // Only a completed deletion removes the text. A refused lock is reported, and other
        // outcomes go straight on to refreshing the list.
        if (r == LoadedLock::Locked) {
            rt().areas.select("MEMCL");
            SAVE_MEMO("", key, 51);  // every line of its text deleted
        } else if (r == LoadedLock::Refused) {
            inform("Registro em uso por outro usuário: nada foi excluído."_cp);
        }
        use("OCORCL", "KVRXXC");
        position();
    }, 40, 12);
    houseButton(&dlg, row, 38, "&Sair", [&] { dlg.done(0); }, 40, 12);
    browse->setFocus();
    rt().ui->runDialog(dlg);
    // The buttons above leave OCORCL selected, so the client table is made current again for the
    // card.
    use("CLIEN");
}

}  // namespace rv
