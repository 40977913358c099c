#include "framework/callstack.h"

#include <cstdint>
#include <exception>

namespace rv {

namespace {

struct Frames {
    std::vector<const CallFrame*> active;
    std::vector<CallLine> trail;      // left by the error being thrown, innermost first
    std::uint64_t entered = 0;        // frames entered so far
    std::uint64_t trailMark = 0;      // `entered` when the trail last grew
};

Frames& frames() {
    thread_local Frames f;
    return f;
}

std::string baseName(const char* path) {
    std::string p = path ? path : "";
    std::size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

}  // namespace

CallFrame::CallFrame(std::string_view routine, std::source_location where)
    : routine_(routine), file_(where.file_name()), line_(static_cast<int>(where.line())),
      uncaught_(std::uncaught_exceptions()) {
    Frames& f = frames();
    f.active.push_back(this);
    ++f.entered;
}

CallFrame::~CallFrame() {
    Frames& f = frames();
    if (std::uncaught_exceptions() > uncaught_) {
        // Left by an error: a trail that was not growing until now belongs
        // to an earlier error that was handled on the way.
        if (f.trailMark != f.entered) f.trail.clear();
        try {
            f.trail.push_back(line());
        } catch (...) {
        }
        f.trailMark = f.entered;
    }
    if (!f.active.empty() && f.active.back() == this) f.active.pop_back();
    else std::erase(f.active, this);
}

CallLine CallFrame::line() const { return {baseName(file_), routine_, line_}; }

std::vector<CallLine> activeFrames() {
    std::vector<CallLine> out;
    const Frames& f = frames();
    for (auto it = f.active.rbegin(); it != f.active.rend(); ++it) out.push_back((*it)->line());
    return out;
}

std::vector<CallLine> takeErrorFrames() {
    Frames& f = frames();
    std::vector<CallLine> out;
    if (f.trailMark == f.entered) out = f.trail;
    f.trail.clear();
    for (const CallLine& c : activeFrames()) out.push_back(c);
    return out;
}

std::string calledFromText(const CallLine& c) {
    return "   Called from: " + c.file + " => " + c.routine + "(" + std::to_string(c.line) + ")";
}

}  // namespace rv
