#pragma once
// A look that runs before every Table::open with the table's path (found on
// disk): the application's check of the folder for work its own layer left
// half done on that table's files (shell/upgrade.h: a swap of files a
// stopped workstation left). It may raise TableError to refuse the opening.
#include <functional>
#include <string>

namespace rv::dbf {

void setOpenCheck(std::function<void(const std::string& dbfPath)> check);

}  // namespace rv::dbf
