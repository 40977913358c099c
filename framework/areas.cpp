#include "framework/areas.h"

#include "framework/msgbox.h"
#include "framework/runtime.h"
#include "platform/text/cp1252.h"
#include "platform/dbf/workareas.h"

namespace rv::areas {

namespace {
dbf::WorkAreas& wa() { return rt().areas; }
}  // namespace

int current() { return wa().current(); }
void select(int n) { wa().select(n); }
int byAlias(const std::string& alias) { return alias.empty() ? 0 : wa().areaOf(alias); }
dbf::Table* table(int n) { return wa().at(n); }
std::string alias(int n) { return wa().alias(n); }

dbf::Table& open(const std::string& path, const std::string& alias, dbf::OpenMode mode) {
    return wa().open(path, alias, mode);
}

namespace {
// The tables are closed either way; what their last write-out could not do
// is told, never dropped.
void tellCloseError(const std::exception& e) {
    if (rt().ui) QV_ENTER(2, "Não foi possível gravar as alterações."_cp + "\r" + e.what());
}
}  // namespace

void close(int n) {
    try {
        wa().close(n);
    } catch (const std::exception& e) {
        tellCloseError(e);
    }
}

void closeAll() {
    try {
        wa().closeAll();
    } catch (const std::exception& e) {
        tellCloseError(e);
    }
}

std::vector<int> open() {
    std::vector<int> v;
    wa().forEach([&](int a, const std::string&, dbf::Table&) { v.push_back(a); });
    return v;
}

}  // namespace rv::areas

// ---- index files ----------------------------------------------------------

#include "platform/dbf/index_build.h"
#include "platform/dbf/ntx_order.h"
#include "platform/expr/expr.h"

namespace rv::areas {

std::unique_ptr<dbf::Order> openIndex(dbf::Table& t, const std::string& ntxPath) {
    return dbf::NtxOrder::open(ntxPath, t, t.mode() == dbf::OpenMode::ReadOnly);
}

bool buildIndex(const std::string& dbfPath, const std::string& ntxPath, const std::string& key) {
    auto t = dbf::Table::open(dbfPath, dbf::OpenMode::Exclusive);
    try {
        auto order = dbf::indexOn(*t, key, ntxPath);
        if (!order->isWritable()) return false;
    } catch (const dbf::TableError& e) {
        if (e.kind() != dbf::TableError::Kind::BadKey) throw;
        return false;
    }
    t->close();
    return true;
}

}  // namespace rv::areas
