#include "app/CheckCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "validate/BookRules.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/XSDValidator.h"

namespace orv {

namespace {

const QString kErrorLine = QStringLiteral("Во время проверки были обнаружены следующие ошибки: ");

// The schema's lines, each ended by CR LF, through a temporary file renamed over the old one.
void WriteSchemaFile(BookKind aKind, const QString& aPath) {
    QByteArray text = SchemaBytes(aKind);
    text.replace("\r\n", "\n");
    if (!text.endsWith('\n')) text.append('\n');
    text.replace("\n", "\r\n");

    QSaveFile file(aPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw ECheckError(QStringLiteral("Не удалось записать файл схемы '%1': %2")
                              .arg(QDir::toNativeSeparators(aPath), file.errorString()));
}

}  // namespace

QString CheckSchemaPath(BookKind aKind, const QString& aTempFolder) {
    const QString folder = aTempFolder.isEmpty() ? QDir::tempPath() : aTempFolder;
    return QDir(folder).filePath(SchemaFileName(aKind));
}

bool CheckXmlValid(CheckLog& aLog, BookKind aKind, const QString& aXmlPath,
                   const QString& aTempFolder) {
    aLog.Clear();
    const QString schemaPath = CheckSchemaPath(aKind, aTempFolder);
    WriteSchemaFile(aKind, schemaPath);

    TXSDValidator validator;
    const bool schemaLoaded = validator.AddXsdFile(schemaPath);
    const bool fileLoaded = validator.ParseXmlFile(aXmlPath);
    aLog.Append(QStringLiteral("Файл XML: '%1'.")
                    .arg(QDir::toNativeSeparators(QFileInfo(aXmlPath).absoluteFilePath())));

    if (!schemaLoaded || !fileLoaded) {
        aLog.Append(kErrorLine + validator.Error());
        return false;
    }
    if (!validator.Valid()) {
        aLog.Append(kErrorLine + validator.Error());
        return false;
    }
    const QStringList reasons = CheckBookRules(validator.XmlDoc(), aXmlPath);
    if (!reasons.isEmpty()) {
        aLog.Append(kErrorLine + reasons.join(QStringLiteral("; ")));
        return false;
    }
    aLog.Append(QStringLiteral("Проверка завершена: ошибок нет!"));
    return true;
}

}  // namespace orv
