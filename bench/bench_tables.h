// What the benchmarks share: processor time, the result line, a fresh data
// folder with the runtime on it, new tables of the schema in a folder and
// the schema's index keys.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/runtime.h"
#include "platform/dbf/table.h"
#include "platform/files/discards.h"
#include "schema/build.h"
#include "schema/registry.h"

namespace rv::bench {

// The process's processor time: the machine is shared, and both sides run
// in this process on data already in the page cache.
inline double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One comparison: name ours_s other_s ratio, the times with `decimals`
// decimals (5 for operations of a fraction of a millisecond).
inline void line(const std::string& name, double ours, double other, int decimals = 3) {
    std::printf("%s %.*f %.*f %.2f\n", name.c_str(), decimals, ours, decimals, other, other > 0 ? ours / other : 0.0);
    std::fflush(stdout);
}

// The median of rounds' times.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A benchmark's data folder: `dir` made anew with its TEMP folder and the
// tables `files` of the schema, new and empty; the runtime reset onto it for
// the user BENCH on the working date `today`. Returns the folder with its
// closing slash.
inline std::string freshDataFolder(const std::filesystem::path& dir, std::initializer_list<const char*> files,
                                   const char* today = "01/01/2025") {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "TEMP");
    for (const char* file : files) schema::createTable(*schema::findTable(file), dir.string());
    const std::string folder = dir.string() + "/";
    Runtime& r = Runtime::reset();
    r.DIRE_REDE = folder;
    r.DIR_FILL = folder;
    r.DIR_TEMP = folder + "TEMP/";
    r.MUSU = "BENCH";
    r.workingDate = today;
    return folder;
}

// Removes a benchmark's folder once the files handed to the background
// discards (a print job's page files) are gone.
inline void removeFolder(const std::filesystem::path& dir) {
    waitForDiscards();
    std::filesystem::remove_all(dir);
}

// The table `file` of the schema, new and empty in `dir`, open exclusively.
inline std::unique_ptr<dbf::Table> createTable(const std::filesystem::path& dir, const std::string& file) {
    const schema::TableDef* def = schema::findTable(file);
    return dbf::Table::open(dbf::Table::create((dir / file).string(), def->fields), dbf::OpenMode::Exclusive);
}

// The key of the index `tag` of `file` in the dictionary.
inline std::string keyOf(const std::string& file, const std::string& tag) {
    for (const auto& r : schema::indexDictionary())
        if (r.file == file && r.tag == tag) return r.key;
    std::fprintf(stderr, "no order %s\n", tag.c_str());
    std::exit(1);
}

}  // namespace rv::bench
