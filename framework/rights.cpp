/*
 * Decides whether the logged-in user holds a right, by finding a row that pairs the user with the
 * code. SEGURANCA uses the shared work areas and answers through ENCERRA, its return value being a
 * blank in every case; holdsRight opens its own read-only table and returns the answer.
 */
#include "framework/rights.h"

#include "framework/areas.h"
#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "framework/screen.h"
#include "framework/tables.h"
#include "platform/dbf/table.h"
#include "platform/text/cp1252.h"
#include "platform/text/xbase.h"
#include "platform/ui/uiport.h"

namespace rv {

std::string SEGURANCA(const std::string& code) {
    Runtime& r = rt();
    // Cleared first so that an earlier refusal does not end this screen.
    r.ENCERRA = false;
    std::string user = alltrim(r.MUSU);
    // Only the administrator himself; "MANAGER2" is an ordinary user.
    if (user == "MANAGER") return " ";
    if (!QVABRIR(descriptors({"SEGOPC"}))) {
        r.ENCERRA = true;
        return " ";
    }
    // Exactly eight characters: "ANA" gets five blanks, so it cannot match "ANABEL", and a longer
    // name is cut.
    std::string u8 = (user + std::string(8, ' ')).substr(0, 8);
    bool granted = false;
    if (dbf::Table* t = areas::table(areas::byAlias("OPCOES"))) {
        // The row found is compared field by field, so a key that only begins with the sought
        // text, such as 361 for 36, grants nothing.
        if (t->seek(u8 + code, false) && t->getText("USU").substr(0, 8) == u8 &&
            alltrim(t->getText("COD")) == alltrim(code))
            granted = true;
    }
    if (!granted) {
        if (r.ui) QV_ENTER(2, "Acesso não permitido para "_cp + user);
        r.ENCERRA = true;
    }
    QVFECHAR("", 0);
    return " ";
}

bool isManager() { return alltrim(rt().MUSU) == "MANAGER"; }

bool holdsRight(const std::string& code) {
    if (isManager()) return true;
    const std::string user = alltrim(rt().MUSU);
    if (user.empty()) return false;
    const std::string u8 = (user + std::string(8, ' ')).substr(0, 8);
    try {
        auto t = dbf::Table::open(rt().DIRE_REDE + "SEGOPC.DBF", dbf::OpenMode::ReadOnly);
        for (t->goTop(); !t->eof(); t->skip())
            if (t->getText("USU").substr(0, 8) == u8 && alltrim(t->getText("COD")) == alltrim(code)) return true;
    } catch (const dbf::TableError&) {
    }
    return false;
}

}  // namespace rv
