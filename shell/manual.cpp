// The manual AJUDA over MANUAL.DBF (alias TEXTO, index MANUAL.NTX on
// TIP+DE1+DE2): topics "I", sub-topics "S" carrying their topic's code.
#include <QHeaderView>

#include "framework/browse.h"
#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/locks.h"
#include "framework/memo.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "framework/tvget.h"
#include "platform/crypto/crypto.h"
#include "platform/dbf/error.h"
#include "platform/dbf/index_build.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/xbase.h"
#include "shell/desktop.h"

namespace rv {

namespace {

// The user who writes the manual: corrects texts and titles.
bool isAuthor() { return alltrim(rt().MUSU) == "DEVAZE"; }

// MANUAL.NTX, built when missing: under a name of its own in the user's
// private folder, then copied into the data folder in one step, so no file
// of the data folder is ever named after the user.
bool buildManualIndex() {
    Runtime& r = rt();
    if (findInFolder(r.DIRE_REDE, "MANUAL.NTX")) return true;
    const std::string temp = hostPath(r.DIR_TEMP + "MANUAL" + crypto::toHex(crypto::randomBytes(4)) + ".NTX").string();
    const int before = r.areas.current();
    r.areas.select(0);
    bool built = false;
    if (ABRIR_ARQ("MANUAL", "WORK", false)) {
        try {
            dbf::indexOn(r.areas.cur(), "TIP+DE1+DE2", temp);
            built = true;
        } catch (const std::exception& e) {
            QV_ENTER(2, std::string("N\xe3o foi poss\xedvel indexar o Manual\r") + e.what());
        }
        QVFECHAR("", 1);
    }
    r.areas.select(before);
    std::optional<std::string> bytes = built ? readFile(temp) : std::nullopt;
    removeFile(temp);
    if (!bytes) return false;
    if (findInFolder(r.DIRE_REDE, "MANUAL.NTX")) return true;  // another workstation was first
    try {
        atomicReplace(r.DIRE_REDE + "MANUAL.NTX", *bytes);
    } catch (const FileError& e) {
        QV_ENTER(2, e.what());
        return false;
    }
    return true;
}

// A list of the manual's records of one kind (and topic).
QvBrowse* manualList(QWidget* owner, dbf::Table& t, const std::string& prefix) {
    auto* list = new QvBrowse(owner, t, t.controllingOrder());
    list->setObjectName("QVLIST");
    list->setFont(OFONTSAY());
    const layout::PxRect px = layout::toPixels(layout::browseBox(0.1, 0.2, 182, 88));
    list->setGeometry(px.x, px.y, px.w, px.h);
    list->setRange(prefix, prefix);
    list->setColumns({{"DES", "Descri\xe7\xe3o"}});
    list->setZebra(rt().QV_LINES, rt().C_AMARELA);
    list->goTop();
    return list;
}

// Shows (or, for the author in mode 5, edits) the text of the current record.
void showText(const std::string& title, int mode) {
    MemoArgs m;
    m.key = " ";
    m.title = title;
    m.top = 6;
    m.bottom = 23;
    m.mode = mode;
    QVMEMO(m);
}

}  // namespace

// AJUDA2: the title correction; written only on "&Ok".
void AJUDA2(QvBrowse& list) {
    Runtime& r = rt();
    list.syncTable();
    dbf::Table& t = list.table();
    if (t.eof()) return;
    std::string title = t.getText("DES");
    bool ok = false;
    HouseDialog dlg("Acerto", 12, 30, 18, 70, list.window());
    dlg.setObjectName("AJUDA2");
    auto o = fieldAt("DES", GetBinding::of(title), 1, 1, 144);
    o.font = QVGET();
    new TVGet(&dlg, o);
    houseButton(&dlg, 2.5, 10, "&Ok", [&] {
        ok = true;
        FECHAW(&dlg, "O");
    }, 40, 12);
    r.ui->runDialog(dlg);
    if (ok && LOCK_REG()) {
        t.setText("DES", title);
        LIB_REG();
    }
    list.refreshRows();
}

// AJUDA3: the sub-topic list back on its first sub-topic.
void AJUDA3(QvBrowse& list) {
    list.goTop();
    list.setFocus();
}

// AJUDA1: the topic chosen in the topic list.
void AJUDA1(QvBrowse& topics, QDialog& topicDialog) {
    Runtime& r = rt();
    topics.syncTable();
    dbf::Table& t = topics.table();
    if (t.eof()) return;
    const std::string code = t.getText("DE1");
    const std::string title = alltrim(t.getText("DES"));
    const std::uint32_t topicRecord = t.recNo();
    const int mode = isAuthor() ? 5 : 4;
    const std::uint32_t back = t.recNo();
    const bool hasSub = t.seek("S" + code) && t.found();
    t.goTo(back);
    if (!hasSub) {
        showText(title, mode);
        t.goTo(topicRecord);
        topics.refreshRows();
        topics.setFocus();
        return;
    }
    FECHAW(&topicDialog, "O");
    HouseDialog dlg("Manual - " + title, 8, 20, 22, 66.5, r.OTELAO);
    dlg.setObjectName("AJUDA1");
    QvBrowse* subs = manualList(&dlg, t, "S" + code);
    auto open = [&](int m) {
        subs->syncTable();
        if (t.eof()) return;
        showText(alltrim(t.getText("DES")), m);
        subs->refreshRows();
        AJUDA3(*subs);
    };
    subs->onChoose = [&] { open(4); };
    houseButton(&dlg, 6.1, 5, "&Selecionar", [&] { open(mode); }, 40, 12);
    houseButton(&dlg, 6.1, 14, "&Encerrar", [&] { FECHAW(&dlg, "F"); }, 40, 12);
    if (isAuthor()) houseButton(&dlg, 6.0, 23.50, "&Acerto", [&] { AJUDA2(*subs); }, 30, 12);
    r.ui->runDialog(dlg);
    t.goTo(topicRecord);
    r.ANDAR = " ";
}

void AJUDA() {
    Runtime& r = rt();
    if (!buildManualIndex()) return;
    QVFECHAR();
    r.areas.select(1);
    if (!ABRIR_ARQ("MANUAL", "TEXTO", false, {"MANUAL"})) return;
    dbf::Table& t = r.areas.cur();
    std::uint32_t last = 0;
    DEF_FONTE();
    for (;;) {
        HouseDialog dlg("Manual do Sistema", 5, 15, 19, 61.5, r.OTELAO);
        dlg.setObjectName("AJUDA");
        QvBrowse* list = manualList(&dlg, t, "I");
        if (last) {
            t.goTo(last);
            if (!t.eof()) list->seekNear(t.getText("TIP") + t.getText("DE1") + t.getText("DE2"));
        }
        std::string code = "F";
        auto choose = [&] {
            list->syncTable();
            if (!t.eof()) last = t.recNo();
            r.ANDAR = "F";
            AJUDA1(*list, dlg);
            code = r.ANDAR;
        };
        list->onChoose = choose;
        houseButton(&dlg, 6.1, 5, "&Selecionar", choose, 40, 12);
        houseButton(&dlg, 6.1, 14, "&Encerrar", [&] { code = FECHAW(&dlg, "F"); }, 40, 12);
        if (isAuthor()) houseButton(&dlg, 6.0, 23.50, "&Acerto", [&] { AJUDA2(*list); }, 30, 12);
        r.ui->runDialog(dlg);
        if (code == "F") break;
    }
    DEF_FONTE("F");
    QVFECHAR();
}

}  // namespace rv
