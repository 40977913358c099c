#pragma once
// What the error report tells of this machine and of the running program.
#include <cstdint>
#include <string>

namespace rv::sys {

struct MachineFacts {
    std::string cpuModel;        // "" when unknown
    std::string cpuMhz;          // whole megahertz as text, "" when unknown
    long long memoryTotalKb = 0;
    long long memoryAvailableKb = 0;
    long long residentKb = 0;    // this process's resident memory
    long long openFiles = 0;     // descriptors this process holds
    long long openFileLimit = 0; // how many it may hold
    std::string system;          // "Linux 6.1.0-18-amd64, Build #1 SMP ... x86_64"
};
MachineFacts machineFacts();

// The running program's own file (host path, "" when unknown).
std::string programFile();

}  // namespace rv::sys
