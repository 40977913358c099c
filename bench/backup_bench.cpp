// The backup of a data folder of tables (500 MB by default; the first
// argument gives megabytes): the locked copy into the staging folder and the
// encrypted, verified archive, against `zip -r` of the same folder (the floor
// of a plain archiver, no copy, no encryption, no verification).
// Prints one line per comparison: name ours_s other_s ratio.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/bench_clock.h"
#include "comms/backup.h"
#include "framework/runtime.h"
#include "platform/archive/zip.h"
#include "platform/dbf/table.h"
#include "platform/files/paths.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

using rv::bench::now;

namespace {

void line(const char* name, double ours, double other) {
    std::printf("%s %.3f %.3f %.2f\n", name, ours, other, other > 0 ? ours / other : 0.0);
}

// Tables of entries: names, dates, amounts, as the ledger writes them.
void makeTables(const fs::path& folder, long megabytes) {
    static const char* words[] = {"ALUGUEL", "FORNECEDOR", "AGUA", "LUZ", "TELEFONE", "SALARIO", "VENDA",
                                  "COMPRA",  "IMPOSTO",    "BANCO", "TARIFA", "JUROS", "CLIENTE", "FRETE"};
    std::mt19937 g(42);
    const long perTable = 10L << 20;
    long tables = std::max(1L, (megabytes << 20) / perTable);
    for (long t = 0; t < tables; ++t) {
        std::string name = "DXOT" + std::to_string(1000 + t) + ".DBF";
        rv::dbf::Table::create((folder / name).string(),
                               {{"DAT", 'D', 8, 0}, {"DES", 'C', 40, 0}, {"VAL", 'N', 12, 2}, {"DOC", 'C', 10, 0}});
        // Records appended in bulk straight after the header, as the file
        // format lays them out.
        std::fstream f(folder / name, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(8);
        unsigned char h[4];
        f.read(reinterpret_cast<char*>(h), 4);
        int headerLen = h[0] | (h[1] << 8);
        int recLen = h[2] | (h[3] << 8);
        long records = perTable / recLen;
        std::string rec(std::size_t(recLen), ' ');
        std::string all;
        all.reserve(std::size_t(records * recLen + 1));
        for (long i = 0; i < records; ++i) {
            char buf[128];
            std::snprintf(buf, sizeof buf, " 2026%02u%02u%-40s%12.2f%010u", unsigned(1 + g() % 12),
                          unsigned(1 + g() % 28),
                          (std::string(words[g() % 14]) + " " + words[g() % 14]).c_str(), double(g() % 1000000) / 100,
                          unsigned(g() % 100000));
            rec.assign(buf, std::size_t(recLen));
            all += rec;
        }
        all += '\x1a';
        f.seekp(headerLen);
        f.write(all.data(), std::streamsize(all.size()));
        f.seekp(4);
        unsigned char n[4] = {static_cast<unsigned char>(records), static_cast<unsigned char>(records >> 8),
                              static_cast<unsigned char>(records >> 16), static_cast<unsigned char>(records >> 24)};
        f.write(reinterpret_cast<char*>(n), 4);
    }
}

}  // namespace

int main(int argc, char** argv) {
    long megabytes = argc > 1 ? std::atol(argv[1]) : 500;
    rv::test::TempDir temp("backupbench");
    fs::create_directory(temp / "data");
    fs::create_directory(temp / "staging");
    rv::Runtime& r = rv::Runtime::reset();
    r.DIRE_REDE = (temp / "data").string() + "/";
    r.DIR_TEMP = temp.str() + "/";
    makeTables(temp / "data", megabytes);
    std::vector<std::string> names = rv::listFiles(r.DIRE_REDE, "*");
    std::fprintf(stderr, "%zu tables\n", names.size());

    // Ours: the locked copy, the AES archive and its verification.
    double t0 = now();
    rv::CopyReport report = rv::copyFilesLocked(r.DIRE_REDE, names, temp / "staging");
    std::vector<rv::archive::ZipSource> sources;
    for (const std::string& n : report.copied) sources.push_back({n, temp / "staging" / n});
    rv::archive::ZipOptions o;
    o.password = "QPadariQ";
    std::string error;
    if (!rv::archive::writeZip(temp / "OURS.ZIP", sources, o, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    double ours = now() - t0;

    // The floor: zip -r of the same folder.
    t0 = now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir((temp / "data").c_str()) != 0) _exit(2);
        execl("/usr/bin/zip", "zip", "-q", "-r", (temp / "PLAIN.ZIP").c_str(), ".", (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double other = now() - t0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "zip failed\n");
        return 1;
    }
    std::fprintf(stderr, "ours %jd bytes, zip %jd bytes\n", std::intmax_t(fs::file_size(temp / "OURS.ZIP")),
                 std::intmax_t(fs::file_size(temp / "PLAIN.ZIP")));
    line("backup_folder", ours, other);
    return 0;
}
