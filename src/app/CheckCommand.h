#pragma once
#include <QString>
#include <stdexcept>

#include "common/CheckLog.h"
#include "common/ConversionSettings.h"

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

// The check command, without its file dialog: checks the XML file aXmlPath against the embedded
// schema of the book kind aKind and lists the file and the verdict in aLog.
//
// Clears aLog, writes the schema into aTempFolder (empty: the user's temporary folder) in
// windows-1251 with CR LF line ends, replacing the file of that name, loads it, loads and
// validates the file, then checks the rules beyond the schema, and appends
// "Файл XML: '{path}'." and the verdict line. Returns whether the file is valid.
// Throws ECheckError when the schema file cannot be written (aLog is then only cleared).
bool CheckXmlValid(CheckLog& aLog, BookKind aKind, const QString& aXmlPath,
                   const QString& aTempFolder = QString());

// The path the schema of aKind is written to in aTempFolder (empty: the temporary folder).
QString CheckSchemaPath(BookKind aKind, const QString& aTempFolder = QString());

}  // namespace orv
