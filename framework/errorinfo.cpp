#include "framework/errorinfo.h"

#include <algorithm>
#include <new>

#include "platform/dbf/error.h"
#include "platform/expr/expr.h"
#include "platform/files/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/money.h"

namespace rv {

namespace {

ErrorInfo made(int gen, const std::string& subSystem, const std::string& description, int os = 0) {
    ErrorInfo e;
    e.genCode = gen;
    e.osCode = os;
    e.subSystem = subSystem;
    e.subCode = 1000 + gen;
    e.description = description;
    return e;
}

ErrorInfo ofTable(const dbf::TableError& t) {
    using K = dbf::TableError::Kind;
    const std::string db = "DBFNTX";
    ErrorInfo e;
    switch (t.kind()) {
        case K::NotFound: e = made(eg::kOpen, db, "Open error", 2); break;
        case K::InUse: e = made(eg::kOpen, db, "Open error", 32); break;
        case K::NoPermission: e = made(eg::kOpen, db, "Open error", 5); break;
        case K::Corrupt: e = made(eg::kCorruption, db, "Table corruption detected"); break;
        case K::DamagedIndex: e = made(eg::kCorruption, db, "Index corruption detected"); break;
        case K::BadKey: e = made(eg::kDataType, db, "Data type error"); break;
        case K::Io: e = made(eg::kWrite, db, "Write error"); break;
        case K::DiskFull: e = made(eg::kWrite, db, "Write error", 112); break;
        case K::Locked: e = made(eg::kLock, db, "Lock error"); break;
        case K::NotLocked: e = made(eg::kUnlocked, db, "Lock required"); break;
        case K::ReadOnly: e = made(eg::kReadOnly, db, "Write not allowed"); break;
        case K::MissingField: e = made(eg::kNoVariable, "BASE", "Variable does not exist"); break;
        case K::WrongType: e = made(eg::kDataType, db, "Data type error"); break;
        case K::Overflow:
        case K::BadValue: e = made(eg::kDataWidth, db, "Data width error"); break;
        case K::NoRecord: e = made(eg::kWrite, db, "Write error"); break;
        case K::Usage: e = made(eg::kNoTable, db, "Workarea not in use"); break;
    }
    e.fileName = t.file();
    e.operation = t.what();
    return e;
}

}  // namespace

ErrorInfo errorInfoOf(std::exception_ptr error) {
    ErrorInfo e;
    try {
        std::rethrow_exception(error);
    } catch (const dbf::TableError& t) {
        e = ofTable(t);
    } catch (const FileError& f) {
        e = made(eg::kCreate, "BASE", "Create error");
        e.operation = f.what();
    } catch (const expr::ExprError& x) {
        e = made(eg::kArgument, "BASE", "Argument error");
        e.operation = x.what();
    } catch (const OverflowError& x) {
        e = made(eg::kDataWidth, "BASE", "Data width error");
        e.operation = x.what();
    } catch (const NumberFormatError& x) {
        e = made(eg::kArgument, "BASE", "Argument error");
        e.operation = x.what();
    } catch (const EncodingError& x) {
        e = made(eg::kDataWidth, "BASE", "Data width error");
        e.operation = x.what();
    } catch (const std::bad_alloc&) {
        e = made(eg::kMemory, "BASE", "Memory low");
    } catch (const std::exception& x) {
        e = made(eg::kInternal, "C++", "Internal error");
        e.operation = x.what();
    } catch (...) {
        e = made(eg::kInternal, "C++", "Internal error");
    }
    return e;
}

std::string ERRORMESSAGE(const ErrorInfo& e) {
    std::string s = "(" + std::to_string(e.osCode) + ") ";
    s += e.subSystem.empty() ? "???" : e.subSystem;
    s += "/" + std::to_string(e.subCode);
    if (!e.description.empty()) s += "  " + e.description;
    if (!e.fileName.empty()) s += ": " + e.fileName;
    else if (!e.operation.empty()) s += ": " + e.operation;
    return s;
}

namespace {
ErrorHandlerFn& dialog() {
    static ErrorHandlerFn h;
    return h;
}
}  // namespace

void setErrorDialog(ErrorHandlerFn handler) { dialog() = std::move(handler); }

ErrorOutcome offerError(const ErrorInfo& e) {
    if (dialog()) return dialog()(e);
    return e.genCode == eg::kZeroDivision ? ErrorOutcome::Zero : ErrorOutcome::Default;
}

namespace {
std::vector<std::string>& secrets() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

void noteSecret(const std::string& value) {
    if (value.size() < 4) return;
    auto& v = secrets();
    if (std::find(v.begin(), v.end(), value) == v.end()) v.push_back(value);
}

const std::vector<std::string>& knownSecrets() { return secrets(); }

bool& networkErrorFlag() {
    static bool flag = false;
    return flag;
}

}  // namespace rv
