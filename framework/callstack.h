#pragma once
// The routines the program is running, for the error report's "Called from"
// lines. A routine that should appear declares a frame on entry:
//
//   void QVSALVA(...) {
//       RV_FRAME("QVSALVA");
//       ...
//
// Routines run by name (the routine registry) and every action of the
// exception boundary get one without asking.
//
// An error thrown through frames is remembered on its way out: each frame
// it leaves is noted, so the handler that catches it at the boundary still
// sees the routines the error came from (innermost first), then the frames
// still running around the handler.
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace rv {

struct CallLine {
    std::string file;     // source file name (without folders)
    std::string routine;  // routine name
    int line = 0;         // line of the frame
    bool operator==(const CallLine&) const = default;
};

class CallFrame {
public:
    explicit CallFrame(std::string_view routine, std::source_location where = std::source_location::current());
    ~CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    CallLine line() const;

private:
    std::string routine_;
    const char* file_;
    int line_;
    int uncaught_;
};

#define RV_FRAME_CAT2(a, b) a##b
#define RV_FRAME_CAT(a, b) RV_FRAME_CAT2(a, b)
#define RV_FRAME(name) ::rv::CallFrame RV_FRAME_CAT(rvFrame_, __LINE__)(name)

// The frames running now, innermost first.
std::vector<CallLine> activeFrames();
// The frames the last error left on its way out (innermost first) followed
// by the frames running now; the remembered part is then forgotten.
std::vector<CallLine> takeErrorFrames();

// "   Called from: FILE => ROUTINE(LINE)"
std::string calledFromText(const CallLine& c);

}  // namespace rv
