#pragma once
// Files fetched from the maker's download folder. The communication
// services (comms/) install the fetcher at start-up, so the screens before
// them reach their file-transfer engine through fetchFromMaker().
#include <functional>
#include <string>

namespace rv {

// Fetches `name` of the maker's folder `folder` ("/qvversao/") into the
// program path `local`; true when the whole file arrived.
using MakerFetch = std::function<bool(const std::string& folder, const std::string& name, const std::string& local)>;
void setMakerFetch(MakerFetch fetch);
// False when no fetcher is installed or the fetch failed.
bool fetchFromMaker(const std::string& folder, const std::string& name, const std::string& local);

// Whether `bytes` have the SHA-256 digest `hexDigest` (64 hex digits, any
// case); false for an empty or malformed digest.
bool digestMatches(const std::string& bytes, const std::string& hexDigest);

}  // namespace rv
