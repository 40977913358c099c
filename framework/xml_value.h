#pragma once
// A value read from an XML file.
#include <functional>
#include <string>

namespace rv {

// The text of the first element of an XML file whose name (in capitals)
// begins with `tag` (in capitals). With a mode other than " ", every such
// element is handed to `append` (by default a new record of the work area
// WORK with the text in DES; std::runtime_error when WORK is not open or the
// record cannot be added) and "" is returned. "" when the file is missing
// or is not well-formed XML up to the element.
std::string ABRIR_XML(const std::string& file, const std::string& tag, const std::string& mode = " ",
                      const std::function<void(const std::string&)>& append = {});

}  // namespace rv
