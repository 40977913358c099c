#pragma once
// Small shared pieces of the preview's file outputs.
#include <string>

namespace rv::outfiles {

// A folder with its trailing '/'.
inline std::string withSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// A file name typed by the user or taken from a report's name: slashes
// become "_", so the name never climbs or enters folders.
inline std::string plainName(std::string s) {
    for (char& c : s)
        if (c == '\\' || c == '/') c = '_';
    return s;
}

// The folder for saved and mailed files (created when missing): the
// temporary folder's QVMAIL, the folder named in QVEMAIL.QVI, or with
// ZIB.EXE the data folder's PDF.
std::string previewFolder();

}  // namespace rv::outfiles
