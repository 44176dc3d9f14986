#pragma once
#include <QString>
#include <optional>
#include <stdexcept>

#include "common/CheckLog.h"
#include "common/ConversionSettings.h"
#include "format/BookFormat.h"

namespace orv {

// The schema file could not be written: the check ends without a verdict.
class ECheckError : public std::runtime_error {
public:
    explicit ECheckError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// What the check command is asked to do beyond the file itself.
struct TCheckRequest {
    // The kind selected in the window; used only for a file that names no kind of its own.
    BookKind Kind = BookKind::PurchaseBook;
    // Given: the version selected in the window; a log line says when the file's kind or version
    // differs from the selection.
    std::optional<FormatVersion> Selected;
    // The tax service's own schema to check against; empty: the embedded schema of the file's
    // own kind and version.
    QString SchemaPath;
    // Where the embedded schema is written; empty: the user's temporary folder.
    QString TempFolder;
};

// The check command, without its file dialog: checks the XML file aXmlPath and lists the file
// and the verdict in aLog.
//
// Without a schema file, the embedded schema is that of the file's own kind (the prefix of its
// "ИдФайл" or name, else its "Индекс"; the request's kind when it names none) and version
// ("ВерсФорм"); a version the program holds no schema of is named in the verdict. Clears aLog,
// writes that schema into the temporary folder in windows-1251 with CR LF line ends, replacing
// the file of that name, loads it, loads and validates the file, then checks the rules beyond
// the schema, and appends "Файл XML: '{path}'." and the verdict line. Returns whether the file
// is valid. Throws ECheckError when the schema file cannot be written (aLog is then only
// cleared).
bool CheckXmlValid(CheckLog& aLog, const QString& aXmlPath, const TCheckRequest& aRequest);
bool CheckXmlValid(CheckLog& aLog, BookKind aKind, const QString& aXmlPath,
                   const QString& aTempFolder = QString());

// The path the embedded schema of a format (of aKind in format 5.08) is written to in
// aTempFolder (empty: the temporary folder).
QString CheckSchemaPath(const TBookFormat& aFormat, const QString& aTempFolder = QString());
QString CheckSchemaPath(BookKind aKind, const QString& aTempFolder = QString());

}  // namespace orv
