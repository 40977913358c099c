#pragma once
// The one error the table engine raises: whatever leaves a Table, WorkAreas,
// an order or the index builders is a TableError (a damaged index file or a
// key expression the evaluator refuses included), so callers test kind().
// The message is Windows-1252 text in Portuguese (a user may see it) and
// always names the file concerned.
#include <cerrno>
#include <stdexcept>
#include <string>

namespace rv::dbf {

class TableError : public std::runtime_error {
public:
    enum class Kind {
        NotFound,      // the file does not exist
        InUse,         // opened exclusively elsewhere, or shared elsewhere when asking for exclusive
        Corrupt,       // the table's or memo's contents do not make sense (header, memo pointer, ...)
        DamagedIndex,  // an index file that cannot be read as one: rebuild it (reindex)
        BadKey,        // a key or filter expression that cannot be evaluated on the table
        Io,            // the operating system refused a read, write, flush, rename ...
        DiskFull,      // no room left on the disk (or over the user's quota)
        NoPermission,  // the operating system denies access to the file
        Locked,        // a lock needed for the operation could not be had
        NotLocked,     // a write to a shared table without the record's lock
        ReadOnly,      // a write to a table opened read-only or with a read-only order
        MissingField,  // no field of that name
        WrongType,     // the field's type does not take that value
        Overflow,      // a number that does not fit its field
        BadValue,      // a value the field cannot hold (bad number text, bad date)
        NoRecord,      // a write on the phantom record at end of file
        Usage,         // a call the engine cannot honour (bad work area, too many orders, ...)
    };

    TableError(Kind kind, std::string file, const std::string& message)
        : std::runtime_error(message), kind_(kind), file_(std::move(file)) {}

    // The kind for an operating-system error number: DiskFull, NoPermission,
    // NotFound, else Io.
    static Kind kindOfErrno(int err);

    Kind kind() const { return kind_; }
    const std::string& file() const { return file_; }

private:
    Kind kind_;
    std::string file_;
};

inline TableError::Kind TableError::kindOfErrno(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return Kind::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return Kind::NoPermission;
        case ENOENT:
            return Kind::NotFound;
        default:
            return Kind::Io;
    }
}

}  // namespace rv::dbf
