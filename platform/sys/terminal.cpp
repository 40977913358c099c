#include "platform/sys/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace rv::sys {

static_assert(sizeof(termios) <= 128, "terminal state fits its slot");

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

EchoOff::EchoOff(bool active) {
    if (!active) return;
    termios old{};
    if (::tcgetattr(STDIN_FILENO, &old) != 0) return;
    std::memcpy(saved_, &old, sizeof old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    restore_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
}

EchoOff::~EchoOff() {
    if (!restore_) return;
    termios old{};
    std::memcpy(&old, saved_, sizeof old);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
}

}  // namespace rv::sys
