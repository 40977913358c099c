#pragma once
// Where a text (dot-matrix) printer's raw byte stream goes:
//   "/dev/usb/lp0", "/path/file"  a device or a file, written as it is
//   "lp:QUEUE"                    a CUPS queue in raw mode: the bytes are
//                                 gathered in a private file and handed to
//                                 `lp -d QUEUE -o raw` (run without a shell)
//   "host:9100"                   a network printer (raw TCP port)
// A destination that cannot be opened or written reports it; nothing is
// run through a shell and queue and host names are checked first.
#include <memory>
#include <string>
#include <string_view>

namespace rv::print {

class RawPrinter {
public:
    virtual ~RawPrinter() = default;
    // False when the bytes could not be written.
    virtual bool write(std::string_view bytes) = 0;
    // Finishes the job (sends it to the queue); false when that failed.
    virtual bool close() = 0;
};

// Opens the destination; nullptr (and *error) when it cannot be opened.
std::unique_ptr<RawPrinter> openRawPrinter(const std::string& destination, std::string* error = nullptr);

// Whether a name is a plain host or queue name (letters, digits, '.', '-', '_').
bool plainPrinterName(std::string_view name);

}  // namespace rv::print
