#pragma once
// The program's standard input when it is a terminal (the set-up commands
// read a password from it).
namespace rv::sys {

// Whether standard input is a terminal.
bool stdinIsTerminal();

// Turns off the echo of standard input's terminal while the object lives
// (nothing when `active` is false or standard input is no terminal).
class EchoOff {
public:
    explicit EchoOff(bool active);
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool restore_ = false;
    alignas(8) unsigned char saved_[128];
};

}  // namespace rv::sys
