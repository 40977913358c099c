#pragma once
// One run of the index reader and writer over untrusted bytes, shared by the
// libFuzzer target (fuzz/ntx_fuzz.cpp) and the test that replays the corpus
// (fuzz/ntx_corpus).
//
// Input: the bytes of an .NTX file. Opened, walked both ways, sought, checked
// and then changed: every step must either work or raise the engine's error
// naming the file; anything else (a crash, a hang, a sanitizer report,
// memory running out, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/work_files.h"
#include "platform/dbf/error.h"
#include "platform/dbf/ntx_file.h"

namespace rv::dbf::fuzz {

// Runs `step`, taking the engine's own errors (runtime errors naming the
// file) as an answer; a logic error, running out of memory and the like are not.
template <class F>
void tolerate(F&& step) {
    try {
        step();
    } catch (const std::runtime_error&) {
    }
}

inline void runNtx(const std::uint8_t* data, std::size_t size, const std::string& dir) {
    std::string path = dir + "/FUZZ.NTX";
    writeFile(path, data, size);
    tolerate([&] { checkNtx(path); });
    tolerate([&] {
        auto f = NtxFile::open(path);
        tolerate([&] {
            int n = 0;
            for (auto e = f->first(); e && n < 5000; e = f->next(*e)) ++n;
        });
        tolerate([&] {
            int n = 0;
            for (auto e = f->last(); e && n < 5000; e = f->prev(*e)) ++n;
        });
        tolerate([&] { f->entries(); });
        for (const char* probe : {"", "A", "M", "zz", "\xff"}) {
            tolerate([&] { f->seek(probe); });
            tolerate([&] { f->seekLast(probe); });
        }
        // Changes: splits take free pages, removes merge pages.
        tolerate([&] {
            for (std::uint32_t r = 1; r <= 120; ++r) f->insert("K" + std::to_string(r * 37 % 101), 100000 + r);
            for (std::uint32_t r = 1; r <= 120; r += 2) f->remove("K" + std::to_string(r * 37 % 101), 100000 + r);
            f->flush();
        });
    });
}

}  // namespace rv::dbf::fuzz
