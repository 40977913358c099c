/*
 * Checks the zip writer, lister, verifier and extractor against outside programs: Python's
 * zipfile, sha256sum and 7z either read what was written here or make the archives to be read.
 * Each test that touches files works in its own temporary folder. The refusal tests look at the
 * disk as well as the return value: a failed write leaves no new archive or keeps the old one, and
 * a refused extraction leaves the target folder empty.
 */
#include "platform/archive/zip.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <random>

#include "tests/support/file_limit.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using namespace rv::archive;
using rv::test::readFile;
using rv::test::runProgram;
using rv::test::TempDir;
using rv::test::touch;

namespace {

// A fixed seed gives the same bytes on every run. Random bytes hardly compress, and the tests on
// size limits and damage rely on that.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(g() & 0xff);
    return s;
}

// A small folder of tables: text, binary and an empty file.
std::vector<ZipSource> fixtureFolder(const TempDir& dir) {
    // The three files cover data that shrinks well, data that does not shrink, and an entry of
    // length zero.
    touch(dir / "DXOBAN.DBF", std::string(3000, 'A') + "\x1a");
    touch(dir / "DXOBAN.NTX", randomBytes(5000, 1));
    touch(dir / "EMPTY.TXT", "");
    return {{"DXOBAN.DBF", dir / "DXOBAN.DBF"}, {"DXOBAN.NTX", dir / "DXOBAN.NTX"}, {"EMPTY.TXT", dir / "EMPTY.TXT"}};
}

// A zip made by Python's zipfile with the given (name, bytes) entries.
void pythonZip(const fs::path& zip, const std::vector<std::pair<std::string, std::string>>& entries) {
    // Names and contents are pasted between single quotes into Python source, so they must not
    // contain a quote or a backslash. Python stores the names as given, which allows entries such
    // as "../EVIL.TXT".
    std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    for (auto& [name, data] : entries) script += "z.writestr(" + std::string("'") + name + "', '" + data + "')\n";
    script += "z.close()\n";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c", script, zip.string()}), 0);
}

}  // namespace

TEST(Zip, PlainArchiveIsReadBackByPythonWithEveryByte) {
    TempDir dir;
    auto files = fixtureFolder(dir);
    fs::path zip = dir / "OUT.ZIP";
    std::string error;
    ASSERT_TRUE(writeZip(zip, files, {}, &error)) << error;
    std::string out;
    std::string script =
        "import sys, zipfile, hashlib\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
        "for i in z.infolist(): print(i.filename, len(z.read(i)), hashlib.sha256(z.read(i)).hexdigest())\n";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c", script, zip.string()}, &out), 0);
    std::string want;
    // Builds the listing that the script should print, so the entries must stand in the archive in
    // the order they were passed. sha256sum prints the file name after the sum, hence only its
    // first 64 characters are used.
    for (auto& f : files) {
        std::string data = readFile(f.file);
        std::string sum;
        ASSERT_EQ(runProgram({"/usr/bin/sha256sum", f.file.string()}, &sum), 0);
        want += f.name + " " + std::to_string(data.size()) + " " + sum.substr(0, 64) + "\n";
    }
    EXPECT_EQ(out, want);
    // No temporary file is left beside the archive.
    int count = 0;
    // Names starting with a dot are counted, as each comparison adds 0 or 1.
    for (auto& e : fs::directory_iterator(dir.path())) count += e.path().filename().string()[0] == '.';
    EXPECT_EQ(count, 0);
}

TEST(Zip, EncryptedArchiveIsTestedAndExtractedBy7z) {
    if (!fs::exists("/usr/bin/7z")) GTEST_SKIP() << "7z missing";
    TempDir dir;
    auto files = fixtureFolder(dir);
    fs::path zip = dir / "OUT.ZIP";
    ZipOptions o;
    o.password = "ZEMPRESZ";
    std::string error;
    ASSERT_TRUE(writeZip(zip, files, o, &error)) << error;
    std::vector<ZipEntryInfo> entries;
    // Listing takes no password: names and the encrypted mark can be read without one.
    ASSERT_TRUE(listZip(zip, entries));
    for (auto& e : entries) EXPECT_TRUE(e.encrypted) << e.name;
    EXPECT_EQ(runProgram({"/usr/bin/7z", "t", "-pZEMPRESZ", zip.string()}), 0);
    EXPECT_NE(runProgram({"/usr/bin/7z", "t", "-pWRONGPWD", zip.string()}), 0);
    for (auto& f : files) {
        std::string data;
        // With -so the entry goes to standard output, where its bytes are captured and compared
        // without writing a file.
        ASSERT_EQ(runProgram({"/usr/bin/7z", "x", "-so", "-pZEMPRESZ", zip.string(), f.name}, &data), 0);
        EXPECT_EQ(data, readFile(f.file)) << f.name;
    }
    EXPECT_TRUE(verifyZip(zip, "ZEMPRESZ"));
    EXPECT_FALSE(verifyZip(zip, "WRONGPWD"));
}

TEST(Zip, DamagedArchiveFailsVerification) {
    TempDir dir;
    auto files = fixtureFolder(dir);
    fs::path zip = dir / "OUT.ZIP";
    ASSERT_TRUE(writeZip(zip, files, {}));
    // Flip a byte inside the stored data of the second entry.
    std::string bytes = readFile(zip);
    // The middle of the archive falls in the second entry because its 5000 random bytes do not
    // shrink and outweigh the rest. XOR with a value other than zero is certain to change the
    // byte.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    touch(zip, bytes);
    EXPECT_FALSE(verifyZip(zip, ""));
}

TEST(Zip, FileSizeLimitFailsTheWriteAndLeavesTheOldArchive) {
    TempDir dir;
    touch(dir / "BIG.DBF", randomBytes(200000, 7));
    fs::path zip = dir / "OUT.ZIP";
    touch(zip, "old archive");
    std::string error;
    bool ok = false;
    // 200000 random bytes cannot be packed below the limit of 100000, so the write must fail
    // partway. The limit holds only while the lambda runs, and the result is kept outside it.
    rv::test::withFileSizeLimit(100000, [&] { ok = writeZip(zip, {{"BIG.DBF", dir / "BIG.DBF"}}, {}, &error); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    // The old archive has to survive whole, so the new one may take its place only once it is
    // complete.
    EXPECT_EQ(readFile(zip), "old archive");
    for (auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(Zip, CancelFromProgressLeavesNoArchive) {
    TempDir dir;
    touch(dir / "BIG.DBF", randomBytes(300000, 3));
    fs::path zip = dir / "OUT.ZIP";
    ZipOptions o;
    // Returning false from the progress callback cancels the write.
    o.progress = [](double) { return false; };
    EXPECT_FALSE(writeZip(zip, {{"BIG.DBF", dir / "BIG.DBF"}}, o));
    EXPECT_FALSE(fs::exists(zip));
}

TEST(Zip, EntryNamesThatCouldLeaveTheFolder) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"DXOBAN.DBF", true},       {"SUB/DXOBAN.DBF", true},   {"../DXOBAN.DBF", false},
        {"A/../../X", false},       {"..\\X", false},           {"/etc/passwd", false},
        {"\\X.DBF", false},         {"C:X.DBF", false},         {"C:\\TEMP\\X", false},
        {"", false},                {"A\nB", false},            {"..X.DBF", true},
    };
    // A ".." counts only as a whole part of the path, so "..X.DBF" passes while "A/../../X" does
    // not. Absolute paths, drive letters, an empty name and a line break are refused, but a plain
    // subfolder is allowed.
    for (auto& c : cases) EXPECT_EQ(isSafeEntryName(c.name), c.safe) << c.name;
}

TEST(Zip, ArchiveWithUnsafeNamesExtractsNothing) {
    for (const char* bad : {"../EVIL.TXT", "/tmp/EVIL.TXT", "C:EVIL.TXT", "A/../../EVIL.TXT"}) {
        TempDir dir;
        fs::create_directory(dir / "out");
        fs::path zip = dir / "BAD.ZIP";
        // The good entry comes first, so an empty folder afterwards shows that one bad name holds
        // back the entries before it too.
        pythonZip(zip, {{"GOOD.TXT", "fine"}, {bad, "evil"}});
        std::string error;
        EXPECT_FALSE(extractZip(zip, dir / "out", {}, "", nullptr, &error)) << bad;
        EXPECT_NE(error.find("inv"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_empty(dir / "out")) << bad;
        EXPECT_FALSE(fs::exists(dir / "EVIL.TXT")) << bad;
        // A file of that name may already be there for other reasons, so its content is compared
        // as well.
        EXPECT_FALSE(fs::exists("/tmp/EVIL.TXT") && readFile("/tmp/EVIL.TXT") == "evil") << bad;
    }
}

TEST(Zip, ExtractTakesBareNamesAndTheChosenOnes) {
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::path zip = dir / "TOPBAR.ZIP";
    pythonZip(zip, {{"X/QVTOPBAR.DBF", "bar"}, {"KEVBT.BMP", "bmp"}, {"README.TXT", "r"}});
    std::vector<fs::path> written;
    // The wanted names match whatever their case and folder: "qvtopbar.dbf" finds
    // "X/QVTOPBAR.DBF", which is written straight into the target under its bare name. An empty
    // list, as in the other tests, takes every entry.
    ASSERT_TRUE(extractZip(zip, dir / "out", {"qvtopbar.dbf", "KEVBT.BMP"}, "", &written));
    EXPECT_EQ(readFile(dir / "out" / "QVTOPBAR.DBF"), "bar");
    EXPECT_EQ(readFile(dir / "out" / "KEVBT.BMP"), "bmp");
    EXPECT_FALSE(fs::exists(dir / "out" / "README.TXT"));
    EXPECT_EQ(written.size(), 2u);
}

TEST(Zip, ExtractRefusesEntriesOverTheSizeCap) {
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::path zip = dir / "BOMB.ZIP";
    std::string script =
        "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "z.writestr('SMALL.TXT', 'x')\nz.writestr('BIG.DBF', b'\\0' * 5000000)\nz.close()\n";
    ASSERT_EQ(runProgram({"/usr/bin/python3", "-c", script, zip.string()}), 0);
    ExtractLimits limits;
    // Five million zero bytes pack into a few kilobytes, so the cap has to apply to the unpacked
    // size. The small entry, though within the cap, is not left behind either.
    limits.maxEntry = 1000000;
    std::string error;
    EXPECT_FALSE(extractZip(zip, dir / "out", {}, "", nullptr, &error, limits));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST(Zip, EncryptedArchiveExtractsWithItsPasswordOnly) {
    TempDir dir;
    auto files = fixtureFolder(dir);
    fs::create_directory(dir / "out");
    fs::path zip = dir / "OUT.ZIP";
    ZipOptions o;
    o.password = "segredo1";
    ASSERT_TRUE(writeZip(zip, files, o));
    // A wrong password must leave nothing in the folder, which the next extraction then fills.
    EXPECT_FALSE(extractZip(zip, dir / "out", {}, "errado"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    ASSERT_TRUE(extractZip(zip, dir / "out", {}, "segredo1"));
    for (auto& f : files) EXPECT_EQ(readFile(dir / "out" / f.name), readFile(f.file));
}

TEST(Zip, SevenZipAesArchivesOfBothKindsAreReadAndTamperingIsCaught) {
    // 7-Zip writes WinZip AES without a CRC (AE-2): the authentication code
    // checks the data. Deflated, stored and empty entries.
    TempDir dir;
    // The long run of one letter makes deflating worthwhile, while the random tail keeps the
    // packed entry well over 200 bytes for the change made further down.
    touch(dir / "TEXTO.TXT", std::string(20000, 'a') + randomBytes(3000, 4));
    touch(dir / "MIUDO.TXT", "abc");
    touch(dir / "VAZIO.TXT", "");
    fs::path zip = dir / "SETE.ZIP";
    ASSERT_EQ(runProgram({"/usr/bin/7z", "a", "-tzip", "-mem=AES256", "-psenha1", zip.string(),
                          (dir / "TEXTO.TXT").string(), (dir / "MIUDO.TXT").string(), (dir / "VAZIO.TXT").string()}),
              0);
    std::string error;
    EXPECT_TRUE(verifyZip(zip, "senha1", nullptr, &error)) << error;
    fs::create_directory(dir / "out");
    ASSERT_TRUE(extractZip(zip, dir / "out", {}, "senha1", nullptr, &error)) << error;
    for (const char* f : {"TEXTO.TXT", "MIUDO.TXT", "VAZIO.TXT"}) EXPECT_EQ(readFile(dir / "out" / f), readFile(dir / f));
    EXPECT_FALSE(verifyZip(zip, "outra"));
    // A byte changed inside the big entry's data.
    std::string bytes = readFile(zip);
    // The first match is the name in the entry's local header, as the central directory stands at
    // the end of the archive. 200 bytes on lies past the header and the encryption salt, inside
    // the data.
    auto at = bytes.find("TEXTO.TXT") + 200;
    bytes[at] = char(bytes[at] ^ 0x01);
    touch(zip, bytes);
    // The earlier extraction filled this folder, so it is made anew for the check that nothing was
    // written.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    EXPECT_FALSE(verifyZip(zip, "senha1"));
    EXPECT_FALSE(extractZip(zip, dir / "out", {}, "senha1"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST(Zip, LinksAndRepeatedNamesRefuseTheWholeArchive) {
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"a symbolic link",
         "i = zipfile.ZipInfo('COMDXO.DBF'); i.create_system = 3; i.external_attr = 0o120777 << 16\n"
         "z.writestr('BOM.TXT', 'ok'); z.writestr(i, '/etc/passwd')\n"},
        {"one name twice", "z.writestr('COMDXO.DBF', 'a'); z.writestr('COMDXO.DBF', 'b')\n"},
        {"one bare name in two folders", "z.writestr('A/comdxo.dbf', 'a'); z.writestr('B/COMDXO.DBF', 'b')\n"},
    };
    // The link case sets a Unix file mode of 0o120777, which marks a symbolic link. In the last
    // case both entries would land on one file, since folders are dropped and case does not tell
    // names apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir / "out");
        fs::path zip = dir / "X.ZIP";
        // Python warns when a name is added twice, and the filter silences that while the archive
        // is still written.
        std::string script = std::string("import sys, zipfile, warnings\nwarnings.simplefilter('ignore')\n"
                                         "z = zipfile.ZipFile(sys.argv[1], 'w')\n") + c.script + "z.close()\n";
        ASSERT_EQ(runProgram({"/usr/bin/python3", "-c", script, zip.string()}), 0);
        std::string error;
        EXPECT_FALSE(extractZip(zip, dir / "out", {}, "", nullptr, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(fs::is_empty(dir / "out"));
    }
}
