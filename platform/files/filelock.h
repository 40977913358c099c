#pragma once
// Marker files that tell other workstations "this one is alive": a workstation
// keeps the marker open under a shared open-file-description lock for as long
// as it is alive; the lock goes with the handle, so a crashed workstation
// leaves a file nobody holds. Other workstations (or other handles in the same
// process) test the lock to tell a live marker from a dead one; deleting a file
// proves nothing on Linux, where an open file can be deleted.
//
// Several holders may share one marker (two workstations logged on under one
// user name): the lock is shared, and only a cleaner that wants to delete the
// file asks for it exclusively, which it gets only when nobody holds it.
#include <filesystem>
#include <string>

namespace rv {

class HeldMarker {
public:
    HeldMarker() = default;
    ~HeldMarker();
    HeldMarker(const HeldMarker&) = delete;
    HeldMarker& operator=(const HeldMarker&) = delete;
    HeldMarker(HeldMarker&& o) noexcept;
    HeldMarker& operator=(HeldMarker&& o) noexcept;

    // Opens the marker for reading and writing, creating it when missing, and
    // takes the shared lock; an existing marker (held by others or left by a
    // dead workstation) is reused, never deleted. Releases a marker held
    // before. False, with the reason in *error, when it cannot be done.
    bool hold(const std::filesystem::path& path, std::string* error = nullptr);
    // Closes the handle; the lock goes with it. The file stays.
    void release();
    bool held() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// A private file held under an exclusive open-file-description lock while
// the object lives: one running copy of something per user (the main
// window). The lock goes with the handle, so a crashed holder leaves a file
// the next one takes.
class ExclusiveFile {
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Opens the file (mode 0600, created when missing, never through a
    // symbolic link) and takes the lock without waiting; false when another
    // handle holds it or the file cannot be opened.
    bool acquire(const std::filesystem::path& path);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Creates an empty private file (mode 0600, never through a symbolic link)
// when missing; false when it cannot be made.
bool touchPrivateFile(const std::filesystem::path& path);

enum class MarkerState { Missing, Dead, Live };

// Whether a marker exists and whether some handle (of any process, this one
// included) holds it.
MarkerState probeMarker(const std::filesystem::path& path);

// Deletes the marker when nobody holds it. The exclusive lock is held while
// the name is removed, so a workstation that opens the marker at that moment
// either sees the file gone or waits for the lock and then finds a new file.
// Returns the state found: Dead (now deleted), Live (left alone) or Missing.
MarkerState removeDeadMarker(const std::filesystem::path& path);

}  // namespace rv
