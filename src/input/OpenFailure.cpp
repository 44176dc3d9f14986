#include "input/OpenFailure.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "ods/ODSError.h"
#include "package/PackageError.h"
#include "xls/CFile.h"
#include "xls/XLSError.h"
#include "xls/XLSReader.h"
#include "xlsx/XLSXError.h"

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
    if (const auto* w = dynamic_cast<const EWorkbookFile*>(&e)) return w->Cause();
    if (const auto* o = dynamic_cast<const ods::EODSError*>(&e)) {
        if (o->ErrorCode() == ods::EODS_ENCRYPTED) return Ru("Файл защищен паролем.");
        if (o->ErrorCode() == ods::EODS_NOT_SPREADSHEET)
            return Ru("Файл не является книгой (.xls, .xlsx, .ods).");
    }
    if (const auto* x = dynamic_cast<const xls::EXLSError*>(&e)) {
        if (x->ErrorCode() == xls::EXLS_STREAMNOTFOUND)
            return IsEncryptedPackage(path)
                       ? Ru("Файл защищен паролем.")
                       : Ru("Формат Excel 95 и более ранних не поддерживается.");
        return Ru("Файл поврежден: ") + x->Message();
    }
    if (const auto* c = dynamic_cast<const xls::ECFileError*>(&e);
        c && !c->Detail().empty() && IsCompoundFile(path))
        return Ru("Файл поврежден: ") + QString::fromStdString(c->Detail());
    if (std::strcmp(e.what(), xls::kMsgBadPassword) == 0) return Ru("Файл защищен паролем.");
    // Beyond a fixed cap of a reader: too large for the program rather than damaged.
    const auto* x = dynamic_cast<const xlsx::EXLSXError*>(&e);
    const auto* p = dynamic_cast<const package::EPackageError*>(&e);
    if ((x && (x->ErrorCode() == xlsx::EXLSX_TOO_MANY_STRINGS ||
               x->ErrorCode() == xlsx::EXLSX_TOO_MANY_CELLS)) ||
        (p && p->ErrorCode() == package::EPACKAGE_PART_TOO_LARGE) ||
        std::strcmp(e.what(), xls::kMsgTooManyMergedRanges) == 0 ||
        std::strcmp(e.what(), xls::kMsgTooManySharedStrings) == 0)
        return Ru("Книга слишком велика для программы: ") + QString::fromUtf8(e.what());
    if (std::strcmp(e.what(), xls::kMsgStrongEncryption) == 0 ||
        std::strcmp(e.what(), xls::kMsgEncryptionNotSupported) == 0)
        return Ru("Файл зашифрован способом, который программа не поддерживает.");
    // Neither a compound file nor a zip package: not a workbook at all.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Ru("Нет доступа к файлу: ") + file.errorString();
    const QByteArray head = file.read(8);
    // A bare BIFF stream (Excel 2.1 to 4.0 save one without a container) begins with a BOF.
    if (head.size() >= 2 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04) &&
        head[0] == 0x09)
        return Ru("Формат Excel 95 и более ранних не поддерживается.");
    if (!head.startsWith("PK") && head != QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return Ru("Файл не является книгой (.xls, .xlsx, .ods).");
    return Ru("Файл поврежден: ") + QString::fromUtf8(e.what());
}

}  // namespace

EWorkbookFile::EWorkbookFile(const QString& cause)
    : std::runtime_error(cause.toStdString()), FCause(cause) {}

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
