#include "shell/startup_tables.h"

#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/tables.h"
#include "platform/dbf/error.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"

namespace rv {

namespace {

std::unique_ptr<dbf::Table> openTable(const std::string& dataFolder, const std::string& name, bool tell) {
    auto found = findExisting(dataFolder + name);
    if (!found) {
        if (tell) QV_ENTER(2, "Tabela não encontrada."_cp + "\r" + dataFolder + name);
        return nullptr;
    }
    try {
        return dbf::Table::open(found->string(), dbf::OpenMode::Shared);
    } catch (const dbf::TableError& e) {
        if (!tell) return nullptr;
        QV_ENTER(2, openFailureText(e, dataFolder + name));
        return nullptr;
    }
}

}  // namespace

std::optional<std::string> defaultBank(const std::string& dataFolder) {
    (void)dataFolder;  // the table layer opens DXOBAN in the data folder
    Runtime& r = rt();
    r.areas.select(1);
    if (!ABRIR_ARQ("DXOBAN", "BANCOS", false)) {
        QVFECHAR();
        return std::nullopt;
    }
    dbf::Table& t = r.areas.cur();
    int active = 0;
    std::string code;
    for (t.goTop(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        if (++active == 1) code = t.hasField("COD") ? t.getText("COD") : std::string();
        if (active > 1) break;
    }
    QVFECHAR();
    if (active != 1) return std::string("  ");
    code.resize(2, ' ');
    return code;
}

std::optional<std::vector<TopBarRecord>> readTopBar(const std::string& dataFolder, int limit) {
    auto t = openTable(dataFolder, "QVTOPBAR.DBF", false);
    if (!t) return std::nullopt;
    std::vector<TopBarRecord> out;
    auto field = [&](const char* name) { return t->hasField(name) ? alltrim(t->getText(name)) : std::string(); };
    // Records by number: a deleted record keeps its place but makes no button.
    const bool hidden = dbf::deletedHidden();
    std::uint32_t n = t->recCount();
    for (std::uint32_t i = 1; i <= n && int(i) <= limit; ++i) {
        t->goTo(i);
        if (hidden && t->deleted()) {
            out.push_back({});
            continue;
        }
        out.push_back({field("FILE_T"), field("MENS_T"), field("ACAO_T"), field("GRUP_T")});
    }
    return out;
}

}  // namespace rv
