#include "framework/processes.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "platform/files/paths.h"
#include "platform/sys/process.h"
#include "platform/text/xbase.h"

namespace rv {

// ---- processes ----------------------------------------------------------------

namespace {

std::string normalName(const std::string& n) {
    std::string u = asciiUpper(n);
    if (u.size() > 4 && u.compare(u.size() - 4, 4, ".EXE") == 0) u.resize(u.size() - 4);
    return u;
}

sys::NameMatch named(const std::string& program) {
    return [want = normalName(alltrim(program))](const std::string& name) { return normalName(name) == want; };
}

}  // namespace

bool PROGR_ATIVO(const std::string& program) {
    if (alltrim(program).empty()) return false;
    return !sys::userProcesses(named(program), true).empty();
}

void KILLPROCESS(const std::string& program) {
    if (fileExists("QVKILL.QVI") || alltrim(program).empty()) return;
    auto match = named(program);
    for (int pid : sys::userProcesses(match, false)) sys::endUserProcess(pid, match);
}

// ---- starting programs ----------------------------------------------------------

namespace {

ProgramRunner& installedRunner() {
    static ProgramRunner r;
    return r;
}

}  // namespace

ProgramStart startProcess(const ProgramCall& call) {
    QString program = QString::fromStdString(call.program);
    if (program.isEmpty()) return ProgramStart::Missing;
    if (program.contains('/')) {
        QFileInfo f(program);
        if (!f.exists() || f.isDir()) return ProgramStart::Missing;
        if (!f.isExecutable()) return ProgramStart::Failed;
    } else {
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty()) return ProgramStart::Missing;
    }
    QStringList args;
    for (const std::string& a : call.args) args << QString::fromStdString(a);
    const QString folder = QString::fromStdString(call.folder);
    if (!call.wait) return QProcess::startDetached(program, args, folder) ? ProgramStart::Started : ProgramStart::Failed;
    QProcess p;
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    if (!p.waitForStarted(-1)) return ProgramStart::Failed;
    p.waitForFinished(-1);
    return ProgramStart::Started;
}

ProgramStart runProgram(const ProgramCall& call) {
    if (installedRunner()) return installedRunner()(call);
    return startProcess(call);
}

void setProgramRunner(ProgramRunner runner) { installedRunner() = std::move(runner); }

}  // namespace rv
