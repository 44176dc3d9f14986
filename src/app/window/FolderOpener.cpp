#include "app/window/FolderOpener.h"

#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace orv {

bool OpenFolderInDesktop(const QUrl& url, std::function<void()> failed) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!launcher.isEmpty()) {
        // xdg-open looks for a program for a while and may wait for the one it starts: the
        // window does not wait for it. It is not ended with the window either, which would
        // take the file manager with it.
        auto* process = new QProcess;
        process->setProgram(launcher);
        process->setArguments({url.toLocalFile()});
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(process, &QProcess::finished, process,
                         [process, failed](int code, QProcess::ExitStatus status) {
                             if ((status != QProcess::NormalExit || code != 0) && failed) failed();
                             process->deleteLater();
                         });
        process->start();
        if (!process->waitForStarted()) {
            delete process;
            return false;
        }
        return true;
    }
#endif
    return QDesktopServices::openUrl(url);
}

}  // namespace orv
