#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "format/ConversionSettings.h"
#include "common/Digits.h"  // DigitsOnly, by which headers are matched
#include "common/TextList.h"
#include "format/BookFormat.h"

namespace orv {

// One book column: its header text, the sheet columns it was found in (header column first,
// then merged continuation columns) and its text on every book line.
struct TXMLField {
    QString FieldName;
    std::vector<int> Columns;
    TextList StrValues;
};

// The book columns by id: entry i stands for book column i+1, the 19 numbered columns and then
// column 7а (kColumn7a), which a book may have between 7 and 8. A column the book does not have
// keeps no columns and no values. One instance lives as long as the application and is passed by
// reference.
using ColumnTable = std::array<TXMLField, kColumnIds>;
// The columns every book has: "1".."19".
inline constexpr int kRequiredColumns = 19;

// The text of book column aId on book line aLine; empty for a column the book does not have.
QString CellText(const ColumnTable& table, int aId, qsizetype aLine);

// Header texts "1".."19" and "7а", no columns, no values.
void InitXMLFields(ColumnTable& table);

// Header normalisation: trimmed, then upper-cased.
QString NormalizeHeader(const QString& s);

// Whether the table is read with the automation semantics: the 1C layout, or a regular file
// whose content is a zip package (.xlsx, .ods), whatever its name.
bool UsesAutomation(const ConversionSettings& settings);

}  // namespace orv
