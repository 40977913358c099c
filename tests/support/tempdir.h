#pragma once
// A fresh folder under the system's temporary area, removed with the object.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rv::test {

class TempDir {
public:
    explicit TempDir(const std::string& tag = "rv");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // Path of a file inside the folder.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `text` as the whole file (an empty file by default), in bytes.
void touch(const std::filesystem::path& p, const std::string& text = {});
// The whole file in bytes ("" when it cannot be read).
std::string readFile(const std::filesystem::path& p);

// Every file of a folder (not its subfolders) by name, with its bytes: a
// folder compared byte for byte before and after.
std::map<std::string, std::string> folderBytes(const std::filesystem::path& dir);

// Absolute path of a file under tests/fixtures.
std::filesystem::path fixture(const std::string& name);

// Runs a command (no shell), returns its exit code; its standard output goes to *out.
int runProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
               const std::string& stdinText = {});

}  // namespace rv::test
