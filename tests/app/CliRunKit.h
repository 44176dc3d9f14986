#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace orv::test {

// What one run of orvenda-cli gave; Exit stays -1 when it did not end normally within a minute.
struct CliRun {
    int Exit = -1;
    QString Out, Err;
    QStringList OutLines() const { return Out.split('\n', Qt::SkipEmptyParts); }
};

// Runs orvenda-cli as a separate process with these arguments and environment.
inline CliRun RunCli(const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVENDA_CLI_PATH), args);
    CliRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromUtf8(p.readAllStandardOutput());
    r.Err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace orv::test
