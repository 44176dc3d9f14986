#pragma once
#include <QString>
#include <QStringList>

#include "format/ConversionSettings.h"
#include "format/BookFormat.h"

namespace orv {

// The schema of a run's last check before saving: the tax service's schema file of the
// settings (SchemaPath), or the embedded schema of the settings' kind and version.
struct TRunSchema {
    QString Text;
    QString Path;  // the schema file; empty for the embedded schema
    // The schema file held against the format (CompareWithSchema): what the run's log says
    // about it, lines that do not refuse the run.
    QStringList Warnings;
};

// The run's schema; false, with *aError the message box text, when the settings' schema file
// cannot be used: it cannot be read or is no schema of section 8 or 8.1 (ReadSchemaFile), it is
// of another book kind than the one selected, or it admits no version the program writes or
// not the one selected, or the format's line fields cannot be written under it (a name it does
// not declare, a required one the program does not fill: CompareWithSchema), all said at once.
bool RunSchemaOf(const ConversionSettings& aSettings, TRunSchema* aSchema, QString* aError);

// The log line that names the format and the schema a run writes for:
// "Формат файла обмена: 5.12, книга покупок (раздел 8); схема: встроенная …".
QString FormatLogLine(const ConversionSettings& aSettings);

}  // namespace orv
