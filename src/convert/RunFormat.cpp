/*
 * Decides which schema a conversion run checks its output against, and names it in the log.
 * RunSchemaOf uses the embedded schema text when no schema file is set. Otherwise it reads the
 * file and stops with a message at the first gate that fails: the read itself, the book kind, the
 * version, or the comparison of the format's line names with the schema. FormatLogLine only
 * describes that choice and reads no file.
 */
#include "convert/RunFormat.h"

#include <QDir>

#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaComparison.h"
#include "validate/SchemaFile.h"

namespace orv {

bool RunSchemaOf(const ConversionSettings& aSettings, TRunSchema* aSchema, QString* aError) {
    const TBookFormat& format = BookFormatOf(aSettings);
    // With no file set, the run gets the embedded text of the settings' kind and version, with no
    // path and no warnings, and nothing on this path can fail.
    if (aSettings.SchemaPath.isEmpty()) {
        *aSchema = {SchemaText(format), QString(), {}};
        return true;
    }
    TSchemaFile schema;
    if (!ReadSchemaFile(aSettings.SchemaPath, &schema, aError)) return false;
    const QString shown = QDir::toNativeSeparators(aSettings.SchemaPath);
    if (schema.Kind != aSettings.Kind) {
        // The selected version is used only to find the file's kind row, whose section and kind
        // name the message shows beside the selected ones.
        const TBookFormat& other = BookFormatOf(schema.Kind, aSettings.Format);
        *aError =
            QStringLiteral("Схема '%1' относится к разделу %2 (%3), а выбран раздел %4 (%5).")
                .arg(shown, QString::fromUtf8(other.Section), QString::fromUtf8(other.KindName),
                     QString::fromUtf8(format.Section), QString::fromUtf8(format.KindName));
        return false;
    }
    FormatVersion version;
    if (!SchemaVersion(schema, aSettings.Format, &version, aError)) return false;
    // SchemaVersion can succeed with a version the file admits that differs from the selected one;
    // the message then lists every version the file names.
    if (version != aSettings.Format) {
        *aError = QStringLiteral("Схема '%1' описывает формат %2, а выбран формат %3.")
                      .arg(shown, schema.Versions.join(QStringLiteral(", ")),
                           VersionText(aSettings.Format));
        return false;
    }
    // Every name the format writes in a line, looked up in the schema before the book is read.
    TSchemaComparison comparison;
    if (!CompareWithSchema(format, schema.Text, shown, &comparison, aError)) return false;
    // Refusing texts come first, one per line, followed by the closing sentence; texts that do not
    // refuse the run are kept as warnings in the result.
    if (comparison.Refuses()) {
        *aError = comparison.Texts(true).join(QLatin1Char('\n')) + QLatin1Char('\n') +
                  QStringLiteral("Файл формата %1 не пройдет проверку по этой схеме.")
                      .arg(format.Title());
        return false;
    }
    *aSchema = {schema.Text, aSettings.SchemaPath, comparison.Texts(false)};
    return true;
}

QString FormatLogLine(const ConversionSettings& aSettings) {
    const TBookFormat& format = BookFormatOf(aSettings);
    QString schema;
    if (!aSettings.SchemaPath.isEmpty())
        schema = QStringLiteral("схема из файла '%1'")
                     .arg(QDir::toNativeSeparators(aSettings.SchemaPath));
    else if (format.Confirmed)
        schema = QStringLiteral("встроенная схема");
    else
        schema = QStringLiteral(
            "встроенная схема, составленная по открытому описанию формата "
            "(подтверждается только официальной схемой)");
    return QStringLiteral("Формат файла обмена: %1; %2.").arg(format.Title(), schema);
}

}  // namespace orv
