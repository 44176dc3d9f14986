#include "input/ColumnTable.h"

#include <QFileInfo>

#include "common/Trim.h"
#include "input/OpenWorkbook.h"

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
    // The file's first bytes decide, never its name or its folder's: a zip package (.xlsx,
    // .ods) is read with the automation semantics, anything else natively.
    const QString path = Trimmed(settings.SourcePath);
    if (!QFileInfo(path).isFile()) return false;
    try {
        return SniffContainer(path) == TContainer::Zip;
    } catch (const std::exception&) {
        return false;  // unreadable: the native open says why
    }
}

}  // namespace orv
