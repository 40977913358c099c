#pragma once
// Whether the index files of a table hold exactly its records' keys.
#include <string>

namespace rv::test {

// Every index file of the registry entry `file` in the data folder `data`
// checked (checkNtx) against the keys of the table's records; each problem
// is added as a test failure naming the index. True when all are sound.
bool indexesSound(const std::string& data, const std::string& file);

}  // namespace rv::test
