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

// One book column: its id and header text, the sheet columns it was found in (header column
// first, then merged continuation columns) and its text on every book line.
struct TColumnValues {
    int Id = 0;
    QString FieldName;
    std::vector<int> Columns;
    TextList StrValues;
};

// The book's columns as its kind describes them, in the book's order: an entry per column of
// the kind, looked up by the column's id. A column the book does not have keeps no sheet
// columns and no values. One instance lives as long as the application and is passed by
// reference; InitXMLFields sets it up for a kind.
class ColumnTable {
public:
    ColumnTable();

    // The kind the table stands for, and its columns.
    const TKindDescription& Kind() const { return *FKind; }
    const std::vector<TBookColumn>& Columns() const { return *FKind->Columns; }
    // The entry of a column id; an id the kind lacks has an empty entry (no columns, no values).
    TColumnValues& Column(int aId);
    const TColumnValues& Column(int aId) const;
    // The entries in the book's order.
    std::vector<TColumnValues>::iterator begin() { return FEntries.begin(); }
    std::vector<TColumnValues>::iterator end() { return FEntries.end(); }
    std::vector<TColumnValues>::const_iterator begin() const { return FEntries.begin(); }
    std::vector<TColumnValues>::const_iterator end() const { return FEntries.end(); }
    size_t size() const { return FEntries.size(); }
    // The line numbers: one text per book line, so the table's line count.
    const TextList& Numbers() const { return Column(kLineNumberColumn).StrValues; }

    // Entries for the kind's columns with their header texts, no sheet columns, no values.
    void Reset(const TKindDescription& aKind);

private:
    const TKindDescription* FKind;
    std::vector<TColumnValues> FEntries;
    std::vector<int> FIndex;  // by id: the entry's place, -1 for none
    TColumnValues FNone;      // the entry of an id the kind lacks, always empty
};

// The text of book column aId on book line aLine; empty for a column the book does not have.
QString CellText(const ColumnTable& table, int aId, qsizetype aLine);

// The kind's header texts, no columns, no values; without a kind, the default kind's.
void InitXMLFields(ColumnTable& table, const TKindDescription& aKind);
void InitXMLFields(ColumnTable& table);

// Header normalisation: trimmed, then upper-cased.
QString NormalizeHeader(const QString& s);

// Whether the table is read with the automation semantics: the 1C layout, or a regular file
// whose content is a zip package (.xlsx, .ods), whatever its name.
bool UsesAutomation(const ConversionSettings& settings);

}  // namespace orv
