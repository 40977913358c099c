#include "platform/ui/browser.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace rv {

namespace {

BrowserOpener& opener() {
    static BrowserOpener o;
    return o;
}

}  // namespace

bool openInBrowser(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != "https" && u.scheme() != "http") || u.host().isEmpty()) return false;
    if (opener()) return opener()(url);
    return QDesktopServices::openUrl(u);
}

bool openLocalPage(const std::string& hostPath) {
    const QString path = QString::fromStdString(hostPath);
    if (!QFileInfo(path).isFile()) return false;
    const QUrl u = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (opener()) return opener()(u.toString().toStdString());
    return QDesktopServices::openUrl(u);
}

void setBrowserOpener(BrowserOpener o) { opener() = std::move(o); }

}  // namespace rv
