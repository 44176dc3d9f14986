#include "input/OpenFailure.h"

#include <QFile>
#include <QFileInfo>

#include "xls/CFile.h"

namespace orv {

namespace {

QString Ru(const char* text) { return QString::fromUtf8(text); }

bool IsCompoundFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           file.read(8) == QByteArray::fromHex("d0cf11e0a1b11ae1");
}

// A compound file that holds an encrypted .xlsx package rather than a workbook stream.
bool IsEncryptedPackage(const QString& path) {
    try {
        xls::TCFile cfile(xls::cfCreateFromFile, path);
        return cfile.Root()->FindItem("EncryptedPackage") != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

QString CauseOf(const QString& path, const std::exception& e) {
    if (const auto* w = dynamic_cast<const EWorkbookError*>(&e)) {
        switch (w->Fault()) {
            case TWorkbookFault::wfNoWorkbookStream:
                // An encrypted .xlsx package is kept in a compound file without a workbook.
                if (IsEncryptedPackage(path)) return Ru("Файл защищен паролем.");
                return w->Cause();
            case TWorkbookFault::wfContainerDamaged:
                if (IsCompoundFile(path)) return w->Cause();
                break;
            case TWorkbookFault::wfUnknown:
                break;
            default:
                return w->Cause();
        }
    }
    // Nothing more is known: the file's first bytes tell what it is.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Ru("Нет доступа к файлу: ") + file.errorString();
    const QByteArray head = file.read(8);
    // A bare BIFF stream (Excel 2.1 to 4.0 save one without a container) begins with a BOF.
    if (head.size() >= 2 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04) &&
        head[0] == 0x09)
        return EWorkbookError(TWorkbookFault::wfOldExcel, "").Cause();
    if (!head.startsWith("PK") && head != QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return Ru("Файл не является книгой (.xls, .xlsx, .ods).");
    return Ru("Файл поврежден: ") + QString::fromUtf8(e.what());
}

}  // namespace

EWorkbookFile::EWorkbookFile(const QString& cause)
    : EWorkbookError(TWorkbookFault::wfNotRegularFile, cause.toStdString(), cause.toStdString()) {}

QString FileKindProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return Ru("Файл не найден.");
    if (info.isDir()) return Ru("Это папка, а не файл.");
    if (!info.isFile()) return Ru("Это не обычный файл (устройство или канал).");
    if (info.size() == 0) return Ru("Файл пуст.");
    if (!info.isReadable()) return Ru("Нет доступа к файлу.");
    return QString();
}

void EnsureWorkbookFile(const QString& path) {
    const QString problem = FileKindProblem(path);
    if (!problem.isEmpty()) throw EWorkbookFile(problem);
}

QString OpenFailureCause(const QString& path, std::exception_ptr failure) {
    return OpenFailureOf(path, failure).Cause;
}

OpenFailure OpenFailureOf(const QString& path, std::exception_ptr failure) {
    const QString problem = FileKindProblem(path);
    // A file that cannot be read may be held by another program; so may one that failed for
    // a reason no reader named.
    if (!problem.isEmpty()) return {problem, problem.startsWith(Ru("Нет доступа к файлу"))};
    if (!failure) return {Ru("Файл поврежден."), true};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        const QString cause = CauseOf(path, e);
        return {cause, cause.startsWith(Ru("Нет доступа к файлу"))};
    } catch (...) {
    }
    return {Ru("Файл поврежден."), true};
}

QString OpenFailureMessage(const QString& path, std::exception_ptr failure) {
    const OpenFailure f = OpenFailureOf(path, failure);
    QString text = Ru("Невозможно открыть файл \"%1\".\r\n").arg(path);
    if (f.MaybeInUse) text += Ru("Возможно он используется или открыт в другой программе.\r\n");
    return text + f.Cause;
}

QString OpenFailureLogLine(const QString& path, std::exception_ptr failure) {
    return OpenFailureMessage(path, failure).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

}  // namespace orv
