#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "common/ConversionSettings.h"
#include "common/TextList.h"

namespace orv {

// One book column: its header text, the sheet columns it was found in (header column first,
// then merged continuation columns) and its text on every book line.
struct TXMLField {
    QString FieldName;
    std::vector<int> Columns;
    TextList StrValues;
};

// The 19 book columns; entry i stands for book column i+1. One instance lives as long as the
// application and is passed by reference.
using ColumnTable = std::array<TXMLField, 19>;

// Header texts "1".."19", no columns, no values.
void InitXMLFields(ColumnTable& table);

// The decimal digits "0".."9" of a text, in order.
QString DigitsOnly(const QString& s);

// Header normalisation: trimmed, then upper-cased.
QString NormalizeHeader(const QString& s);

// Whether the table is read with the automation semantics: the 1C layout, or an existing
// file whose path (lower-cased) contains ".xlsx" or ".ods" anywhere.
bool UsesAutomation(const ConversionSettings& settings);

}  // namespace orv
