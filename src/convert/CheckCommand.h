#pragma once
#include <QString>
#include <optional>

#include "common/CheckLog.h"
#include "format/ConversionSettings.h"
#include "format/BookFormat.h"

namespace orv {

// What the check command is asked to do beyond the file itself.
struct TCheckRequest {
    // The kind selected in the window; used only for a file that names no kind of its own.
    BookKind Kind = DefaultKind();
    // Given: the version selected in the window; a log line says when the file's kind or version
    // differs from the selection.
    std::optional<FormatVersion> Selected;
    // The tax service's own schema to check against; empty: the embedded schema of the file's
    // own kind and version.
    QString SchemaPath;
    // libxml2's own text after each schema sentence (the schema's words, its patterns): for a
    // reader of the command line who asks for it; the window leaves it out.
    bool LibxmlText = false;
};

// The check command, without its file dialog: checks the XML file aXmlPath and lists the file
// and the verdict in aLog.
//
// Without a schema file, the embedded schema is that of the file's own kind (the prefix of its
// "ИдФайл" or name, else its "Индекс"; the request's kind when it names none) and version
// ("ВерсФорм"); a version the program holds no schema of is named in the verdict. Clears aLog,
// loads that schema from memory (nothing is written to disk, so users sharing a temporary
// folder never meet each other's files), loads and validates the file, then checks the rules
// beyond the schema, and appends "Файл XML: '{path}'." and the verdict: every schema error and
// broken rule, one a line (the first after the error line's words), up to the error limit, or
// "Проверка завершена: ошибок нет!". Returns whether the file is valid. With a schema file, the
// lines after the verdict say what the program's format of the file's kind and version lacks or
// writes otherwise under it (CompareWithSchema); they do not change the verdict.
bool CheckXmlValid(CheckLog& aLog, const QString& aXmlPath, const TCheckRequest& aRequest);
bool CheckXmlValid(CheckLog& aLog, BookKind aKind, const QString& aXmlPath);

}  // namespace orv
