#pragma once
// Web pages open in the desktop's browser (QDesktopServices), never through
// a shell. Only complete http and https addresses are opened; a caller
// builds them with their values percent-encoded (platform/net/http.h).
#include <functional>
#include <string>

namespace rv {

// False when the address is refused or no browser took it.
bool openInBrowser(const std::string& url);

// Opens a page the program wrote (a host path of an existing file) in the
// browser, as a file:// address. False when the file is missing or no
// browser took it.
bool openLocalPage(const std::string& hostPath);

// Tests take the place of the browser; an empty opener restores it.
using BrowserOpener = std::function<bool(const std::string& url)>;
void setBrowserOpener(BrowserOpener opener);

}  // namespace rv
