#pragma once
// A loopback test server written in Python (tests/support/<script>), run
// under /usr/bin/python3 as a child of the test: it prints the port it
// listens on as its first line.
#include <QProcess>
#include <QStringList>
#include <string>

namespace rv::test {

// Starts `script` with `args` and returns the port it printed; 0 (with a
// test failure naming `what`) when it did not start or gave no port.
int startServerScript(QProcess& proc, const std::string& script, const QStringList& args, const std::string& what);
// Ends the server, if it still runs.
void stopServerScript(QProcess& proc);

}  // namespace rv::test
