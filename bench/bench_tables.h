// What the statement benchmarks share: processor time, the result line, new
// tables of the schema in a folder and the schema's index keys.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dbf/table.h"
#include "schema/registry.h"

namespace rv::bench {

// The process's processor time: the machine is shared, and both sides run
// in this process on data already in the page cache.
inline double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One comparison: name ours_s other_s ratio.
inline void line(const char* name, double ours, double other) {
    std::printf("%s %.3f %.3f %.2f\n", name, ours, other, other > 0 ? ours / other : 0.0);
    std::fflush(stdout);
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
