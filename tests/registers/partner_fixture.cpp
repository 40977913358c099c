/*
 * Builds a folder of register tables on disk and gives tests ways to write and read them. The
 * constructor creates the tables before it adds the parameter record, since adding opens files
 * that must already exist. Writing goes through open, which attaches the index files first;
 * reading back opens the DBF alone, so it shows what was stored, in record order.
 */
#include "tests/registers/partner_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dbf/ntx_order.h"
#include "platform/dbf/table.h"
#include "platform/text/xbase.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "tests/support/scripted_driver.h"
#include "tests/support/tempdir.h"

namespace rv::test {

// `tables` has to name KVRPAR, because the parameter record is added here. extraOrders is still
// unset at this point.
PartnerFolder::PartnerFolder(const std::vector<std::string>& tables) {
    uxe = f.inst.dir.str() + "/UXE/";
    std::filesystem::create_directories(uxe);
    for (const auto& file : tables) schema::createTable(*schema::findTable(file), uxe);
    add("KVRPAR", {{"CID", "JUNDIAI"}, {"DD1", "011"}});
    f.s.rt.clock.fix(DateTime{{2026, 12, 17}, 10, 30, 15});
}

PartnerFolder::~PartnerFolder() = default;

std::unique_ptr<dbf::Table> PartnerFolder::open(const std::string& file) {
    auto t = dbf::Table::open(uxe + file + ".DBF", dbf::OpenMode::Shared);
    for (const auto& ix : schema::findTable(file)->indexes) t->addOrder(dbf::NtxOrder::open(uxe + ix.tag + ".NTX", *t));
    if (extraOrders) extraOrders(file, *t);
    return t;
}

void PartnerFolder::add(const std::string& file, const Fields& fields) {
    auto t = open(file);
    // A failed assertion here leaves add alone; the calling test goes on.
    ASSERT_TRUE(t->appendBlank());
    for (const auto& [name, value] : fields) {
        if (t->field(t->fieldIndex(name)).type == 'N') t->setNumber(name, value);
        else t->setText(name, value);
    }
    t->unlock();
}

std::vector<Fields> PartnerFolder::read(const std::string& file, const std::vector<std::string>& names) {
    auto t = dbf::Table::open(uxe + file + ".DBF", dbf::OpenMode::ReadOnly);
    std::vector<Fields> rows;
    for (t->goTop(); !t->eof(); t->skip()) {
        if (t->deleted()) continue;
        Fields r;
        for (const auto& n : names) r[n] = alltrim(t->getText(n));
        rows.push_back(r);
    }
    return rows;
}

std::string PartnerFolder::peer(const std::string& file, const std::string& fields) {
    std::string out;
    const std::string script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
        "for r in t: print('|'.join(str(r[n]).strip() for n in sys.argv[2].split(',')))\n";
    // Strict decoding makes the script fail on a byte that cp1252 does not define, which shows as
    // a nonzero exit code.
    EXPECT_EQ(runProgram({"/usr/bin/python3", "-c", script, uxe + file + ".DBF", fields}, &out), 0);
    return out;
}

void PartnerFolder::chooser(const std::string& name, const std::string& button) {
    // The button is captured by copy because the dialog opens after this function has returned.
    f.s.ui.expectDialog(name, [button](DialogDriver& d) { d.press(button); });
}

}  // namespace rv::test
