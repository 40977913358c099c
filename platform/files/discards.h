#pragma once
// Work files discarded in the background.
#include <string>
#include <vector>

namespace rv {

// Hands work files to be discarded (as discardFile does) to one background
// thread, in the order given, so that whoever drops a long run of them (a
// job's thousands of page files) does not wait for the disk. A name is free
// for reuse only once its file is gone. Never throws; a process that ends
// normally waits for them.
void discardFilesLater(std::vector<std::string> paths) noexcept;
// Waits until every file handed to discardFilesLater is discarded.
void waitForDiscards() noexcept;

}  // namespace rv
