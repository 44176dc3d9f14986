#include "input/ColumnTable.h"

#include <QFileInfo>

#include "common/Trim.h"

namespace orv {

void InitXMLFields(ColumnTable& table) {
    for (size_t i = 0; i < table.size(); ++i) {
        table[i].FieldName = ColumnLabel(int(i) + 1);
        table[i].Columns.clear();
        table[i].StrValues.clear();
    }
}

QString CellText(const ColumnTable& table, int aId, qsizetype aLine) {
    const TextList& values = table[size_t(aId - 1)].StrValues;
    return aLine >= 0 && aLine < values.size() ? values.at(aLine) : QString();
}

QString NormalizeHeader(const QString& s) { return Trimmed(s).toUpper(); }

bool UsesAutomation(const ConversionSettings& settings) {
    if (settings.Layout == PartyIdLayout::Combined1C) return true;
    const QFileInfo file(settings.SourcePath);
    const QString lower = settings.SourcePath.toLower();
    return file.exists() && file.isFile() &&
           (lower.contains(QLatin1String(".xlsx")) || lower.contains(QLatin1String(".ods")));
}

}  // namespace orv
