#pragma once
// The error object the error handler works on (the xBase family's error:
// general code, operating-system code, subsystem, sub-code, description,
// file, operation, arguments, severity, can-retry, can-default), made from an
// error the program raised, and the hook through which a failure site offers
// an error to the handler.
//
// The handler itself (ERRORDIALOG, shell/errorsys.h) is installed by the
// shell; until then an offered error takes its default.
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace rv {

// General codes used here.
namespace eg {
inline constexpr int kArgument = 1;
inline constexpr int kZeroDivision = 5;
inline constexpr int kMemory = 11;
inline constexpr int kNoVariable = 14;
inline constexpr int kCreate = 20;
inline constexpr int kOpen = 21;
inline constexpr int kRead = 23;
inline constexpr int kWrite = 24;
inline constexpr int kCorruption = 32;
inline constexpr int kDataType = 33;
inline constexpr int kDataWidth = 34;
inline constexpr int kNoTable = 35;
inline constexpr int kUnlocked = 38;
inline constexpr int kReadOnly = 39;
inline constexpr int kAppendLock = 40;
inline constexpr int kLock = 41;
inline constexpr int kInternal = 9999;
}  // namespace eg

struct ErrorArg {
    char type = 'C';    // C, N, D, L, U
    std::string value;  // as text
};

struct ErrorInfo {
    int genCode = 0;
    int osCode = 0;
    std::string subSystem;  // "BASE", "DBFNTX", "TERM", ...
    int subCode = 0;
    std::string description;
    std::string fileName;
    std::string operation;
    std::vector<ErrorArg> args;
    int severity = 2;
    bool canRetry = false;
    bool canDefault = false;
};

// The error object of a raised error: the table engine's kinds, file,
// expression, number and text errors by their nature; anything else as an
// internal error with its own text.
ErrorInfo errorInfoOf(std::exception_ptr error);

// "(" os code ") " subsystem "/" sub-code "  " description ": " file (or
// operation).
std::string ERRORMESSAGE(const ErrorInfo& e);

// What the handler decided for an offered error.
enum class ErrorOutcome {
    Zero,     // division by zero: the operation's result is 0
    Default,  // the operation fails quietly (returns false) and the program goes on
};
// The handler as installed by the shell; it may end the program.
using ErrorHandlerFn = std::function<ErrorOutcome(const ErrorInfo&)>;
void setErrorDialog(ErrorHandlerFn handler);
// Offers an error at its failure site. Without a handler: Default (Zero for
// a division by zero).
ErrorOutcome offerError(const ErrorInfo& e);

// Secrets (passwords, keys) the program has read: no report, log row or
// upload may hold them. Values shorter than 4 characters are not kept (they
// would mask ordinary text).
void noteSecret(const std::string& value);
const std::vector<std::string>& knownSecrets();

// The network-error flag: set when an opening or an append failed quietly
// because another workstation held the table.
bool& networkErrorFlag();

}  // namespace rv
