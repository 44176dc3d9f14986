#include "app/window/FolderOpener.h"

#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace orv {

namespace {

// How long the launcher is waited for: it hands the folder to the file manager and ends in a
// fraction of a second, or fails as fast when there is none.
constexpr int kLauncherWaitMs = 2000;

}  // namespace

bool OpenFolderInDesktop(const QUrl& url) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!launcher.isEmpty()) {
        auto* process = new QProcess;
        process->setProgram(launcher);
        process->setArguments({url.toLocalFile()});
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start();
        if (!process->waitForStarted(kLauncherWaitMs)) {
            delete process;
            return false;
        }
        if (process->waitForFinished(kLauncherWaitMs)) {
            const bool opened =
                process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
            delete process;
            return opened;
        }
        // Still running: it waits for the program it started. It is left to end by itself, and
        // not ended with the window, which would take the file manager with it.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
#endif
    return QDesktopServices::openUrl(url);
}

}  // namespace orv
