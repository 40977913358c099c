#pragma once
// This machine on the network: its name and the look-up of other names.
#include <string>

namespace rv::sys {

// The machine's host name (UTF-8); "" when the system gives none.
std::string hostName();

// Whether `host` resolves (IPv4) to an address other than 0.0.0.0: the
// name service answers for it.
bool nameResolves(const std::string& host);

}  // namespace rv::sys
