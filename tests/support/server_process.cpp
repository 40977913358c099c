/*
 * Starts a Python server as a child process, takes its port from standard output and later kills
 * it. The caller owns the QProcess and passes the same one to both calls.
 */
#include "tests/support/server_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace rv::test {

int startServerScript(QProcess& proc, const std::string& script, const QStringList& args, const std::string& what) {
    // Keeps error text out of the port line and available for the failure message below.
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList all{QString::fromStdString(std::string(RV_SOURCE_DIR) + "/tests/support/" + script)};
    all += args;
    proc.start("/usr/bin/python3", all);
    if (!proc.waitForStarted(60000)) {
        ADD_FAILURE() << "the test " << what << " server did not start";
        return 0;
    }
    std::string line;
    // Output can arrive in pieces: "80" then "81\n" must give 8081, not 80.
    while (line.find('\n') == std::string::npos) {
        if (!proc.waitForReadyRead(60000)) break;
        line += proc.readAllStandardOutput().toStdString();
    }
    const int port = std::atoi(line.c_str());
    if (port == 0)
        ADD_FAILURE() << "the test " << what << " server gave no port: " << proc.readAllStandardError().toStdString();
    return port;
}

void stopServerScript(QProcess& proc) {
    if (proc.state() != QProcess::NotRunning) {
        proc.kill();
        proc.waitForFinished(10000);
    }
}

}  // namespace rv::test
