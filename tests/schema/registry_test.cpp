/*
 * Holds the table registry to its rules: its layouts are turned into real table and index files,
 * their names, widths and keys are checked against limits, and lookups, descriptors, dictionary
 * rows and field comparisons are compared with literal results. The tests share nothing but the
 * registry's definitions, which they read through pointers and never change, so their order does
 * not matter. everyLayout() feeds the checks that also cover the work layouts, while the tests
 * about files and folders start from the registry's own lists. BlankRecord plays a new record, so
 * that key expressions can be evaluated without a table on disk.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/dbf/ntx_order.h"
#include "platform/expr/expr.h"
#include "schema/build.h"
#include "schema/registry.h"
#include "platform/text/xbase.h"
#include "tests/support/tempdir.h"

using namespace rv::schema;
namespace dbf = rv::dbf;

namespace {

// Joins the registry's tables with the work layouts, which have to be asked for by name. The
// pointers lead into the registry itself, so this relies on allTables() and findWorkLayout()
// handing out storage that outlives the call. An unknown name is reported as a failure and left
// out, so callers may dereference each pointer without a check.
std::vector<const TableDef*> everyLayout() {
    std::vector<const TableDef*> r;
    for (const auto& t : allTables()) r.push_back(&t);
    for (const char* w : {"SEARCH.F", "SEARCH.A", "DXO510.WORK", "DXO510.LINES", "DXO511.WORK",
                          "DXO511.SIMPLE", "DXO610.FLUXO", "CHART.WORK", "QVZIP.LIST"}) {
        const TableDef* t = findWorkLayout(w);
        EXPECT_NE(t, nullptr) << w;
        if (t) r.push_back(t);
    }
    return r;
}

}  // namespace

// Every table of the registry is made in a fresh folder, takes records, and
// each of its index files builds over them, opens writable and is sound.
TEST(Registry, EveryTableOpensAndItsIndexesAreSound) {
    rv::test::TempDir dir("registry");
    for (const auto& layout : allTables()) {
        SCOPED_TRACE(layout.file);
        const std::string path = createTable(layout, dir.str());
        auto t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        // Record 0 stays blank; records 1 and 2 get one letter in each text field, moved on by
        // field and record. Field 0 holds B and then C, and field 25 of record 1 wraps round to A
        // because 26 % 26 is 0. The index build thus meets both empty and differing keys.
        for (int r = 0; r < 3; ++r) {
            ASSERT_TRUE(t->appendBlank());
            for (int i = 0; i < t->fieldCount() && r > 0; ++i)
                if (t->field(i).type == 'C') t->setText(i, std::string(1, char('A' + (i + r) % 26)));
        }
        for (const auto& i : layout.indexes) {
            SCOPED_TRACE(i.tag);
            const std::string ntx = fileIn(dir.str(), i.tag, ".NTX");
            auto problem = buildIndexFile(*t, ntx, i.key);
            // Stops the test here, since the lines below would otherwise open an index file that
            // was not built.
            ASSERT_FALSE(problem) << problem->message;
            auto order = dbf::NtxOrder::open(ntx, *t);
            EXPECT_TRUE(order->isWritable()) << order->problem();
            const dbf::NtxCheck check = dbf::checkNtx(ntx);
            // The text after << is evaluated only when the check fails, so front() is not reached
            // for a sound index.
            EXPECT_TRUE(check.ok()) << check.problems.front();
            // Three records must give three entries, so the blank one has to be indexed too.
            EXPECT_EQ(check.entries, 3u);
        }
        // The orders opened on this table have gone out of scope by now, each at the end of its
        // own pass, so none outlives the open table.
        t->close();
    }
    // The shared product's tables are the ones named so; the upgrade's list
    // holds only installed ones.
    for (const auto& t : allTables())
        if (t.file.rfind("KVR", 0) == 0) { EXPECT_EQ(t.origin, Origin::SharedProduct) << t.file; }
    for (const auto* t : setupTables()) EXPECT_EQ(t->origin, Origin::Installed) << t->file;
}

TEST(Registry, ANewFolderGetsTheInstalledTablesThenTheSharedOnesWithoutSharingAFileName) {
    std::vector<const TableDef*> expected = setupTables();
    for (const auto& t : allTables())
        if (t.origin == Origin::SharedProduct) expected.push_back(&t);
    // The vectors hold pointers, so equality asks for the very entries of the registry in the same
    // order: the set-up list first, then the shared tables as the registry lists them.
    EXPECT_EQ(newFolderTables(), expected);
    // One folder holds them all: no table or index file may overwrite another.
    std::set<std::string> names;
    for (const auto* t : newFolderTables()) {
        // The extension is part of the name because a table and its index may share a base name:
        // DXOBAN.DBF and DXOBAN.NTX stand side by side without a clash.
        EXPECT_TRUE(names.insert(t->file + ".DBF").second) << t->file;
        for (const auto& i : t->indexes) EXPECT_TRUE(names.insert(i.tag + ".NTX").second) << t->file << " " << i.tag;
    }
    // A new parameter table of the shared product has no store code: the
    // store option stays off in a new folder.
    const TableDef* par = findTable("KVRPAR");
    ASSERT_NE(par, nullptr);
    for (const auto& f : par->fields) EXPECT_NE(f.name, "LOJA");
    // field() looks further than the list walked above: it also finds a field the table may have
    // but does not get when it is new.
    EXPECT_NE(par->field("LOJA"), nullptr);
}

TEST(Registry, NamesAndWidthsAreSane) {
    std::set<std::string> files;
    for (const TableDef* t : everyLayout()) {
        SCOPED_TRACE(t->file);
        // Work layouts are exempt from the file name rules, as names such as DXO511.SIMPLE are
        // longer than eight characters.
        if (t->origin != Origin::Work) {
            EXPECT_TRUE(files.insert(t->file).second) << "listed twice";
            EXPECT_LE(t->file.size(), 8u);
        }
        EXPECT_FALSE(t->alias.empty());
        // Eight columns are what a descriptor and a dictionary row give the alias; a longer one
        // would push the parts after it out of place.
        EXPECT_LE(t->alias.size(), 8u);
        // The dictionary row keeps 20 columns for the description, offsets 16 to 35, directly
        // before the tag.
        EXPECT_LE(t->description.size(), 20u);
        EXPECT_FALSE(t->fields.empty());
        std::set<std::string> names;
        // Starts at one because a DBF record opens with a byte for the deletion mark, ahead of its
        // first field.
        int record = 1;
        // The optional fields are checked together with the fixed ones, so names stay unique and
        // the record stays within its limit even in a table that has them all.
        dbf::FieldList all = t->fields;
        all.insert(all.end(), t->optionalFields.begin(), t->optionalFields.end());
        for (const auto& f : all) {
            SCOPED_TRACE(f.name);
            EXPECT_TRUE(names.insert(f.name).second) << "field twice";
            EXPECT_FALSE(f.name.empty());
            // A DBF header gives a field name eleven bytes including the closing zero, which
            // leaves ten characters.
            EXPECT_LE(f.name.size(), 10u);
            EXPECT_EQ(f.name, rv::asciiUpper(f.name));
            switch (f.type) {
            case 'C': EXPECT_TRUE(f.length >= 1 && f.length <= 254); EXPECT_EQ(f.decimals, 0); break;
            case 'N':
                EXPECT_TRUE(f.length >= 1 && f.length <= 19);
                if (f.decimals > 0) {
                    // The decimal point and at least one digit before it need two columns. A field
                    // of width 8 may therefore have up to 6 decimals, and the 8,2 used for amounts
                    // fits well.
                    EXPECT_LE(f.decimals, f.length - 2);
                }
                break;
            case 'L': EXPECT_EQ(f.length, 1); break;
            // A memo column holds no text, just the number of a block in the memo file, written in
            // ten columns.
            case 'M': EXPECT_EQ(f.length, 10); break;
            // Eight columns hold a date as year, month and day without separators.
            case 'D': EXPECT_EQ(f.length, 8); break;
            default: ADD_FAILURE() << "type " << f.type;
            }
            record += f.length;
        }
        EXPECT_LT(record, 4000);
        // A fresh set for each table, so this finds a tag repeated within one table. Clashes
        // between tables that share a folder are caught by the test of the new folder.
        std::set<std::string> tags;
        for (const auto& i : t->indexes) {
            if (t->origin != Origin::Work) {
                EXPECT_TRUE(tags.insert(i.tag).second) << i.tag;
                EXPECT_GE(i.tag.size(), 2u);
                // The tag becomes the base name of the .NTX file and fills an eight-column slot in
                // descriptors and dictionary rows.
                EXPECT_LE(i.tag.size(), 8u);
            }
            EXPECT_FALSE(i.key.empty()) << i.tag;
        }
        EXPECT_LE(t->indexes.size(), 10u);
    }
}

// A key that names a field its table lacks would make the index unbuildable.
TEST(Registry, EveryKeyNamesOnlyFieldsOfItsTable) {
    for (const TableDef* t : everyLayout()) {
        for (const auto& i : t->indexes) {
            for (const auto& f : keyFields(i.key)) {
                // The search includes the optional fields, so a key that names one of them passes
                // here as well.
                const auto* field = t->field(f);
                EXPECT_NE(field, nullptr) << t->file << " " << i.tag << " names " << f;
                if (field) {
                    // Keying on a memo column would sort by block number instead of by content.
                    EXPECT_NE(field->type, 'M') << t->file << " " << i.tag;
                }
            }
        }
    }
}

TEST(Registry, KeyFieldsSkipsFunctionsAndLiterals) {
    // Names come back in upper case and in the order they appear. The function names str and subs
    // and the numbers 6, 7 and 4 are dropped, which leaves FOR, DAT and DES.
    EXPECT_EQ(keyFields("str(FOR,6)+subs(DAT,7,4)+DES"),
              (std::vector<std::string>{"FOR", "DAT", "DES"}));
    // A blank between a function and its bracket does not turn SUBS into a field, and the plus
    // sign inside the quoted A+B does not split it into two names.
    EXPECT_EQ(keyFields("loc+des+SUBS (dat,1,2)+'X'+\"A+B\""),
              (std::vector<std::string>{"LOC", "DES", "DAT"}));
    EXPECT_EQ(keyFields("str(val,10,2)"), (std::vector<std::string>{"VAL"}));
}

// Each row of the index dictionary is an index of an installed table, with
// the same key.
TEST(Registry, DictionaryRowsAreIndexesOfInstalledTables) {
    const auto& d = indexDictionary();
    ASSERT_FALSE(d.empty());
    std::set<std::string> tags;
    for (const auto& r : d) {
        SCOPED_TRACE(r.tag);
        // Tags are unique over the whole dictionary, not just within a table. The set is used
        // again below, where a tag alone has to identify its index.
        EXPECT_TRUE(tags.insert(r.tag).second) << "tag twice";
        const TableDef* t = findTable(r.file);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->origin, Origin::Installed);
        const IndexDef* i = t->index(r.tag);
        ASSERT_NE(i, nullptr) << "tag missing from the table's entry";
        // Letter case is levelled first, so the two spellings of a key may differ in case but in
        // nothing else.
        EXPECT_EQ(rv::asciiUpper(i->key), rv::asciiUpper(r.key));
        EXPECT_FALSE(i->keyChosen);
        EXPECT_TRUE(r.condition.empty());
        EXPECT_LE(r.description.size(), 20u);
    }
    // A table of the dictionary has no index outside it, so the rebuild
    // renews every index file the screens open.
    for (const auto& t : allTables()) {
        // The check in the other direction. Tables without a dictionary row are passed over; once
        // a table has one row, its remaining indexes must be listed too.
        bool inDictionary = false;
        for (const auto& r : d) inDictionary |= r.file == t.file;
        if (!inDictionary) continue;
        for (const auto& i : t.indexes) EXPECT_TRUE(tags.count(i.tag)) << t.file << " " << i.tag;
    }
}

TEST(Registry, DictionaryRowTextRoundTrips) {
    for (const auto& r : indexDictionary()) {
        const std::string s = r.text();
        // Fixed columns: file at 0, alias at 8, description at 16, tag at 36 and key at 44, in a
        // row of 135 characters.
        EXPECT_EQ(s.size(), 135u);
        // Adding eight blanks before cutting to eight gives the padded form whatever the length of
        // the name: DXOBAN becomes DXOBAN and two blanks.
        EXPECT_EQ(s.substr(0, 8), (r.file + "        ").substr(0, 8));
        EXPECT_EQ(s.substr(36, 8), (r.tag + "        ").substr(0, 8));
        EXPECT_EQ(s.substr(44, r.key.size()), r.key);
        // Reading back must strip the padding, since the parts are compared with the unpadded
        // originals.
        const DictionaryRow back = DictionaryRow::parse(s);
        EXPECT_EQ(back.file, r.file);
        EXPECT_EQ(back.alias, r.alias);
        EXPECT_EQ(back.description, r.description);
        EXPECT_EQ(back.tag, r.tag);
        EXPECT_EQ(back.key, r.key);
    }
    // A short row is padded; a key reaching column 114 runs on to column 134.
    const DictionaryRow shortRow = DictionaryRow::parse("WORK    WORK    Work                WORK    COD");
    // The row parsed above ends after 47 characters, 44 for the fixed columns and 3 for the key,
    // so parsing must cope with text far short of 135.
    EXPECT_EQ(shortRow.key, "COD");
    EXPECT_EQ(shortRow.alias, "WORK");
    // The key has 77 characters, 75 letters and +B. Starting at offset 44 it ends at offset 120,
    // past column 114, and the condition must still come back apart from it.
    DictionaryRow longKey{"T", "T", "d", "T", std::string(75, 'A') + "+B", "COND"};
    const DictionaryRow back = DictionaryRow::parse(longKey.text());
    EXPECT_EQ(back.key, longKey.key);
    EXPECT_EQ(back.condition, "COND");
}

// The widths the start-up upgrade asks for: a new table already has them, so
// the upgrade finds nothing to change on a new folder.
TEST(Registry, WidthsAgreeWithTheStartUpUpgrade) {
    struct Case {
        const char* file;
        dbf::FieldDef f;
    };
    const Case cases[] = {
        {"DXOCCC", {"COC", 'C', 10, 0}},   {"DXOLOC", {"TNFE", 'L', 1, 0}},
        {"DXOLOC", {"DIRNFE", 'C', 20, 0}}, {"COMREC", {"DIF", 'N', 8, 2}},
        {"COMDXO", {"DIF", 'N', 8, 2}},    {"COMREC", {"CCC", 'C', 50, 0}},
        {"COMDXO", {"CCC", 'C', 50, 0}},   {"DXOCTA", {"CCC", 'C', 50, 0}},
        {"DXOCTA", {"DES", 'C', 50, 0}},   {"DXOCCC", {"DES", 'C', 50, 0}},
        {"DXOSCT", {"NOM", 'C', 50, 0}},   {"COMREC", {"FES", 'L', 1, 0}},
        {"COMDXO", {"NOM", 'C', 30, 0}},   {"DXOLOC", {"FRETE", 'L', 1, 0}},
        {"DXOLOC", {"EMAIL", 'C', 40, 0}}, {"DXOLOC", {"LOG", 'C', 50, 0}},
        {"DXOLOC", {"DDD", 'C', 3, 0}},    {"DXOLOC", {"GRU", 'N', 1, 0}},
        {"DXOLOC", {"CEP", 'C', 10, 0}},   {"DXOLOC", {"TPE1", 'N', 8, 0}},
        {"DXOLOC", {"TPE2", 'N', 8, 0}},   {"DXOLOC", {"TFE1", 'N', 5, 0}},
        {"DXOLOC", {"TFE2", 'N', 5, 0}},   {"DXOSCT", {"CCC", 'C', 3, 0}},
        {"DXOSCT", {"COD", 'C', 10, 0}},   {"DXOSCT", {"SUB", 'C', 10, 0}},
        {"DXOSET", {"COD", 'C', 2, 0}},    {"DXOSET", {"DES", 'C', 30, 0}},
        {"DXOCAR", {"COD", 'C', 2, 0}},    {"DXOCAR", {"DES", 'C', 30, 0}},
        {"DXOCAR", {"DAT", 'C', 2, 0}},    {"COMDXO", {"SET", 'C', 2, 0}},
        {"COMREC", {"SET", 'C', 2, 0}},    {"COMDXO", {"CRT", 'C', 2, 0}},
        {"COMREC", {"CRT", 'C', 2, 0}},    {"COMDXO", {"SUB", 'C', 10, 0}},
        {"COMREC", {"SUB", 'C', 10, 0}},   {"DXOCTA", {"COC", 'C', 10, 0}},
        {"DXOPAR", {"COC", 'N', 5, 0}},    {"DXOPAR", {"SUB", 'N', 5, 0}},
        {"DXOLOC", {"ORC", 'N', 10, 0}},   {"DXOLOC", {"LOJA", 'C', 3, 0}},
        {"DXOLOC", {"CID", 'C', 100, 0}},  {"DXOLOC", {"ARQUIVO", 'C', 50, 0}},
        {"DXOLOC", {"EST", 'C', 40, 0}},   {"DXOCCC", {"FES", 'C', 10, 0}},
        {"COMREC", {"TIS", 'N', 1, 0}},    {"COMREC", {"DTE", 'C', 10, 0}},
        {"COMDXO", {"DTE", 'C', 10, 0}},   {"COMREC", {"BV", 'N', 10, 2}},
        {"COMREC", {"ISS", 'N', 9, 2}},    {"COMDXO", {"VAI", 'L', 1, 0}},
        {"DXOBAN", {"CCO", 'C', 15, 0}},   {"COMDXO", {"DFI", 'C', 20, 0}},
        {"COMDXO", {"APR", 'C', 10, 0}},   {"COMDXO", {"EFE", 'C', 10, 0}},
        {"COMREC", {"DT1", 'C', 10, 0}},   {"COMDXO", {"DT1", 'C', 10, 0}},
        {"COMREC", {"PED", 'C', 8, 0}},    {"COMDXO", {"TEXTO", 'M', 10, 0}},
        {"COMREC", {"TEXTO", 'M', 10, 0}}, {"COMREC", {"PCO", 'C', 10, 0}},
        {"COMDXO", {"PCO", 'C', 10, 0}},   {"COMREC", {"FORM", 'C', 1, 0}},
        {"COMDXO", {"FORM", 'C', 1, 0}},   {"COMREC", {"NOC", 'C', 8, 0}},
        {"COMDXO", {"NOC", 'C', 8, 0}},    {"COMDXO", {"PED", 'C', 8, 0}},
        {"DXOCLI", {"CEI", 'C', 20, 0}},   {"DXOCLI", {"MUN", 'C', 13, 0}},
        {"COMDXO", {"RES", 'C', 10, 0}},   {"COMREC", {"RES", 'C', 10, 0}},
        {"COMREC", {"VNF", 'N', 10, 2}},   {"DXOPAR", {"AUT", 'C', 10, 0}},
        {"COMDXO", {"LOC", 'C', 1, 0}},    {"COMDXO", {"BAN", 'C', 2, 0}},
        {"COMREC", {"JUR", 'C', 10, 0}},   {"COMREC", {"TTT", 'C', 1, 0}},
        {"DXOPAR", {"TIP", 'C', 11, 0}},   {"COMDXO", {"JUR", 'C', 10, 0}},
        {"DXOPAR", {"LOC_ENT", 'C', 1, 0}}, {"DXOPAR", {"BAN_ENT", 'C', 2, 0}},
        {"DXOPAR", {"CCC_ENT", 'C', 16, 0}}, {"SEGUSU", {"CTR_USU", 'N', 2, 0}},
        {"SEGUSU", {"LOJA", 'C', 3, 0}},   {"QVSALVA", {"QVI", 'C', 3, 0}},
        {"SEGUSU", {"HSH", 'C', 100, 0}},  {"SEGUSU", {"TROCA", 'C', 1, 0}},
    };
    for (const auto& c : cases) {
        const TableDef* t = findTable(c.file);
        ASSERT_NE(t, nullptr) << c.file;
        // Optional fields count as found. That is how LOJA of SEGUSU passes here, although the
        // loop at the end shows that it is not among the fixed fields.
        const auto* f = t->field(c.f.name);
        ASSERT_NE(f, nullptr) << c.file << "." << c.f.name;
        // Compares the whole definition and not the width alone, as the table above also states
        // type and decimals.
        EXPECT_EQ(*f, c.f) << c.file << "." << c.f.name;
    }
    // The store code of the users is added by the administration, not at set-up.
    const TableDef* usu = findTable("SEGUSU");
    for (const auto& f : usu->fields) EXPECT_NE(f.name, "LOJA");
}

TEST(Registry, LookUpByFileAndAlias) {
    ASSERT_NE(findTable("comdxo.dbf"), nullptr);
    EXPECT_EQ(findTable(" comdxo ")->file, "COMDXO");
    EXPECT_EQ(findTable("NOPE"), nullptr);
    // Work layouts are out of reach by file name, yet their alias is known: WOR1 leads to SEARCH.F
    // below.
    EXPECT_EQ(findTable("SEARCH.F"), nullptr);
    EXPECT_EQ(findByAlias("dxo")->file, "COMDXO");
    EXPECT_EQ(findByAlias("FORNEC")->file, "DXOFOR");  // own table before the shared one
    EXPECT_EQ(findByAlias("OC")->file, "KVRORD");
    EXPECT_EQ(findByAlias("WOR1")->file, "SEARCH.F");
    EXPECT_EQ(findByAlias("NOPE"), nullptr);
    const TableDef* rec = findTable("COMREC");
    EXPECT_EQ(rec->fileName(), "COMREC.DBF");
    // COMREC has a memo field, TEXTO, and so needs a memo file beside the table; DXOBAN has none.
    EXPECT_TRUE(rec->hasMemo());
    EXPECT_FALSE(findTable("DXOBAN")->hasMemo());
    EXPECT_EQ(rec->field("cli")->length, 6);
}

TEST(Registry, DescriptorOpensEveryIndexInOrder) {
    // File and alias take eight columns each, followed by one letter for the mode and eight
    // columns for each tag. The star is an extra column between the eighth tag and the ninth, so
    // the tags after it sit one place further right.
    EXPECT_EQ(descriptor(*findTable("COMDXO")),
              "COMDXO  DXO     FCOMDXO  COMDXOC COMDXOL COMDXOP COMDXOX COMDXOJ COMDXOT COMDXOO "
              "*COMDXO1 COMDXO2 ");
    EXPECT_EQ(descriptor(*findTable("DXOBAN")), "DXOBAN  BANCOS  FDXOBAN  DXOBAND ");
    // A table without indexes ends right after the mode letter.
    EXPECT_EQ(descriptor(*findTable("DXOPAR")), "DXOPAR  PARAM   F");
    // USUARIOS fills its eight columns, so the mode letter follows without a blank. The second
    // argument replaces the default F.
    EXPECT_EQ(descriptor(*findTable("SEGUSU"), 'T'), "SEGUSU  USUARIOSTSEGUSU  ");
}

namespace {

// Blank values of a table's fields, as a new record holds them.
class BlankRecord : public rv::expr::FieldSource {
public:
    // Keeps a reference and no copy, so the layout must outlive the record.
    explicit BlankRecord(const TableDef& t) : t_(t) {}
    std::optional<rv::expr::Value> field(std::string_view alias, std::string_view name) const override {
        // Just the table's own fields are known: a name qualified with an alias gets no value,
        // even if the field exists.
        if (!alias.empty()) return std::nullopt;
        const auto* f = t_.field(name);
        if (!f) return std::nullopt;
        switch (f->type) {
        // Zero carries the field's width and decimals, so the key has the size a filled record
        // would give it.
        case 'N': return rv::expr::Value::ofNumber(0, f->length, f->decimals);
        case 'L': return rv::expr::Value::ofLogical(false);
        case 'D': return rv::expr::Value::ofDate(std::string(8, ' '));
        default: return rv::expr::Value::ofText(std::string(f->length, ' '));
        }
    }

private:
    const TableDef& t_;
};

}  // namespace

// Every key compiles in the engine's expression language and gives a text
// key that fits an index page.
TEST(Registry, EveryKeyEvaluatesToAKeyThatFits) {
    for (const TableDef* t : everyLayout()) {
        for (const auto& i : t->indexes) {
            SCOPED_TRACE(t->file + " " + i.tag);
            // An exception from compiling or evaluating becomes a failure for this key, and the
            // loop goes on with the next one.
            try {
                const auto e = rv::expr::Expression::compile(i.key);
                const auto v = e.eval(BlankRecord(*t));
                EXPECT_EQ(v.type, rv::expr::Type::Text);
                const int size = rv::expr::keySizeOf(v);
                EXPECT_GE(size, 1);
                EXPECT_LE(size, 250);
            } catch (const std::exception& ex) {
                ADD_FAILURE() << ex.what();
            }
        }
    }
}

TEST(Registry, CompareFieldsNamesEveryDifference) {
    const TableDef& usu = *findTable("SEGUSU");
    // SEGUSU's own fixed fields lack the optional LOJA, and the result is still empty: an optional
    // field may be absent without being a difference.
    EXPECT_TRUE(compareFields(usu, usu.fields).empty());
    // An older users table: no HSH, SEN narrower, the store code present
    // (optional, so no difference), a field the entry does not know.
    const dbf::FieldList old = {
        {"usu", 'C', 8, 0}, {"SEN", 'C', 10, 0}, {"CTR_USU", 'N', 2, 0}, {"LOJA", 'C', 3, 0}, {"XYZ", 'L', 1, 0}};
    // Trace: usu matches despite its lower case, SEN has 10 columns instead of 15, CTR_USU
    // matches, LOJA is optional and XYZ is unknown. HSH and TROCA are not there at all, which
    // makes four differences.
    const auto d = compareFields(usu, old);
    ASSERT_EQ(d.size(), 4u);
    // Differences met while going through the actual fields come first, in that table's order; the
    // missing fields follow.
    EXPECT_EQ(d[0].kind, FieldDifference::Kind::Different);
    EXPECT_EQ(d[0].name, "SEN");
    EXPECT_EQ(d[0].expected.length, 15);
    EXPECT_EQ(d[0].actual.length, 10);
    EXPECT_EQ(d[1].kind, FieldDifference::Kind::Extra);
    EXPECT_EQ(d[1].name, "XYZ");
    EXPECT_EQ(d[2].kind, FieldDifference::Kind::Missing);
    EXPECT_EQ(d[2].name, "HSH");
    EXPECT_EQ(d[3].kind, FieldDifference::Kind::Missing);
    EXPECT_EQ(d[3].name, "TROCA");
}
