#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace lettrova::testing {

// What a run of lettrova-cli gave; exitCode stays -1 when it timed out or did not end normally.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The environment a command-line test runs in: a home and settings folder of its own, so no
// run ever touches the real user's, and a fixed locale, so results never depend on the machine.
inline QProcessEnvironment CliEnvironment(const QString &home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_CTYPE"));
    return environment;
}

// The program and arguments that run lettrova-cli, as the unprivileged user "nobody" if asked.
inline void SetCliCommand(QProcess &process, const QStringList &arguments, bool asNobody) {
    QStringList command = QStringList{QStringLiteral(LETTROVA_CLI_PATH)} + arguments;
    if (asNobody) {
        command =
            QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    }
    process.setProgram(command.takeFirst());
    process.setArguments(command);
}

// Waits up to `timeoutMs` for a started run and collects its status and output.
inline CliRun FinishCliRun(QProcess &process, int timeoutMs) {
    CliRun result;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace lettrova::testing
