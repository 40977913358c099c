#include "shell/users_online.h"

#include <QStandardItemModel>
#include <QString>
#include <QTableView>
#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <system_error>

#include "framework/fonts.h"
#include "framework/house.h"
#include "framework/msgbox.h"
#include "platform/ui/uiport.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/sys/host.h"
#include "platform/text/cp1252.h"
#include "platform/ui/qtext.h"
#include "shell/login_password.h"
#include "platform/text/xbase.h"

namespace rv {
namespace fs = std::filesystem;

namespace {

// The existing file of that name in any letter case, else the upper-case name.
fs::path findName(const fs::path& dir, const std::string& name) {
    auto m = matchInFolder(dir.string(), name);
    return dir / (m ? *m : name);
}

bool writeWhole(const fs::path& file, const std::string& text) {
    try {
        replaceHostFile(file, text);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

std::string readWhole(const fs::path& file) {
    return readHostFile(file).value_or(std::string());
}

}  // namespace

bool OnlineMarker::logOn(const fs::path& dataDir, const std::string& user, const std::string& workstation) {
    logOff();
    if (!isSafeUserCode(user) || dataDir.empty()) return false;
    dir_ = dataDir;
    user_ = alltrim(user);
    if (!marker_.hold(findName(dir_, user_ + ".USU"))) return false;
    writeWhole(findName(dir_, user_ + ".US1"), workstation);
    return true;
}

void OnlineMarker::logOff() {
    if (user_.empty()) return;
    const fs::path usu = marker_.held() ? marker_.path() : findName(dir_, user_ + ".USU");
    marker_.release();
    // The station name goes only with the last holder of the marker.
    if (removeDeadMarker(usu) != MarkerState::Live) {
        try {
            removeHostFile(findName(dir_, user_ + ".US1"));
        } catch (const FileError&) {
            // A station name left behind is shown only while its marker lives.
        }
    }
    user_.clear();
}

std::vector<OnlineUser> onlineUsers(const fs::path& dataDir) {
    std::vector<OnlineUser> rows;
    std::vector<fs::path> markers;
    for (const FolderEntry& e : folderEntries(dataDir)) {
        const std::string& n = e.name;
        if (n.size() > 4 && asciiUpper(n.substr(n.size() - 4)) == ".USU") markers.push_back(dataDir / n);
    }
    for (const fs::path& m : markers) {
        if (removeDeadMarker(m) != MarkerState::Live) continue;
        std::string stem = m.filename().string();
        stem.resize(stem.size() - 4);
        rows.push_back({stem, alltrim(strtran(strtran(readWhole(findName(dataDir, asciiUpper(stem) + ".US1")), "\r", ""), "\n", ""))});
    }
    std::sort(rows.begin(), rows.end(), [](const OnlineUser& a, const OnlineUser& b) { return a.name < b.name; });
    return rows;
}

std::string workstationName() {
    std::string out;
    if (!tryUtf8ToCp1252(sys::hostName(), out)) out = "?";
    return out;
}

std::string networkUserName() {
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty()) u = qEnvironmentVariable("LOGNAME");
    std::string out;
    if (!tryUtf8ToCp1252(u.toUpper().toStdString(), out)) out.clear();
    out.resize(8, ' ');
    return out.substr(0, 8);
}

OnlineMarker& workstationMarker() {
    static OnlineMarker m;
    return m;
}

void USUARIOS() {
    Runtime& r = rt();
    QV_AGUARDE("Checando a Rede");
    const std::vector<OnlineUser> users = onlineUsers(fs::path(r.DIRE_REDE));
    QV_AGUARDE("", 0);
    if (users.empty()) return;

    DEF_FONTE();
    HouseDialog dlg("Usuários OnLine no Sistema"_cp, 5, 10, 22, 68, r.OTELAO);
    dlg.setObjectName("USUARIOS");
    QStandardItemModel model(int(users.size()), 2);
    model.setHorizontalHeaderLabels({toQ("Nome"), toQ("Local da Rede")});
    for (int i = 0; i < int(users.size()); ++i) {
        const std::string cells[2] = {users[std::size_t(i)].name, users[std::size_t(i)].station};
        // Zebra rows: even rows light grey, odd rows light yellow.
        const QColor back = (i + 1) % 2 == 0 ? QColor(230, 230, 230) : toQColor(r.C_AMARELA);
        for (int c = 0; c < 2; ++c) {
            auto* item = new QStandardItem(toQ(cells[c]));
            item->setEditable(false);
            if (r.QV_LINES) item->setBackground(back);
            model.setItem(i, c, item);
        }
    }
    QTableView* grid = houseBrowse(&dlg, 0.5, 1, 205, 95);
    grid->setObjectName("BROWSE");
    grid->setModel(&model);
    grid->setColumnWidth(0, 90);
    grid->setColumnWidth(1, 300);
    houseButton(&dlg, 7.5, 20, "&Ok", [&dlg] { dlg.done(1); }, 40, 12);
    if (r.ui) r.ui->runDialog(dlg);
    DEF_FONTE("F");
}

}  // namespace rv
