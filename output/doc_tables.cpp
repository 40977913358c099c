/*
 * Looks up a record by its code in a table that is already open, reads fields as text and picks a
 * number for a new work area. seekCode has orderByKey find the index, selects it and seeks; its
 * result, null included, can go straight to fieldText, which gives an empty string for null.
 */
#include "output/doc_tables.h"

#include <algorithm>
#include <vector>

#include "framework/areas.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"

namespace rv::docs {

std::string fieldText(const dbf::Table* t, const char* name) {
    return t && t->hasField(name) ? t->getText(name) : std::string();
}

// Case and blanks are ignored, so "str(COD,6)" finds "STR(COD, 6)". Orders count from 1, which
// leaves 0 for no match.
int orderByKey(const dbf::Table& t, const std::string& wanted) {
    std::string want;
    for (char ch : asciiUpper(wanted))
        if (ch != ' ') want += ch;
    for (int i = 1; i <= t.orderCount(); ++i) {
        std::string key;
        for (char ch : asciiUpper(t.orderAt(i)->keyExpression()))
            if (ch != ' ') key += ch;
        if (key == want) return i;
    }
    return 0;
}

// The first alias that is open decides; later ones are not tried when the code is absent. The
// table keeps the new order and position.
const dbf::Table* seekCode(std::initializer_list<const char*> aliases, std::int64_t code) {
    dbf::Table* c = nullptr;
    for (const char* a : aliases)
        if (!c) c = areas::table(areas::byAlias(a));
    if (!c) return nullptr;
    const int order = orderByKey(*c, "str(COD,6)");
    if (order == 0) return nullptr;
    c->setOrder(order);
    return c->seek(str(code, 6), false) ? c : nullptr;
}

// The number is not reserved: until an area is opened, a second call returns the same one.
int freeArea() {
    std::vector<int> used = areas::open();
    for (int n = 150; n < 250; ++n)
        if (std::find(used.begin(), used.end(), n) == used.end()) return n;
    return 250;
}

}  // namespace rv::docs
