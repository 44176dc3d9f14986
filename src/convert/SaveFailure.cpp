/*
 * Turns the system error number of a failed save into a Russian cause, and wraps a path and a
 * cause into the log line of the file that was not saved.
 */
#include "convert/SaveFailure.h"

#include <QDir>
#include <cerrno>

namespace orv {

QString SaveFailureCause(int systemError, const QString& folder, const QString& reason) {
    const QString where = QDir::toNativeSeparators(folder);
    // Causes tied to a place name the folder with native separators; the causes about a too-long
    // name, too many open files or an existing folder do not name it.
    switch (systemError) {
        case EACCES:
        case EPERM:
            return QString::fromUtf8("нет прав на запись в каталог \"%1\"").arg(where);
        case EROFS:
            return QString::fromUtf8("каталог \"%1\" доступен только для чтения").arg(where);
        case ENAMETOOLONG:
            return QString::fromUtf8("слишком длинное имя файла или путь к нему");
        case EFBIG:
            return QString::fromUtf8("файл больше, чем позволяет записать система (каталог \"%1\")")
                .arg(where);
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return QString::fromUtf8("на диске не хватает места (каталог \"%1\")").arg(where);
        case ENOENT:
        case ENOTDIR:
            return QString::fromUtf8("каталог \"%1\" не найден").arg(where);
        case EISDIR:
            return QString::fromUtf8("в каталоге уже есть папка с тем же именем");
        case EIO:
            return QString::fromUtf8("ошибка чтения или записи диска (каталог \"%1\")").arg(where);
        case EMFILE:
        case ENFILE:
            return QString::fromUtf8("открыто слишком много файлов");
        default:
            break;
    }
    // Any other number, including 0, falls back to the system's own text, or to the unknown-cause
    // sentence when that text is empty.
    if (reason.isEmpty()) return QString::fromUtf8("причина неизвестна");
    return QString::fromUtf8("ошибка системы (%1)").arg(reason);
}

QString SaveFailureLine(const QString& path, const QString& cause) {
    return QString::fromUtf8("XML файл \"%1\" не сохранен: %2.").arg(path, cause);
}

}  // namespace orv
