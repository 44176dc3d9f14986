/*
 * Keeps a ColumnTable's entries in step with a book kind, reads its cells, and decides whether a
 * source is read with the automation semantics. Reset rebuilds the entries and an index from
 * column id to entry place. Both Column overloads and CellText look up through that index, so they
 * rely on Reset having run, which the constructor and InitXMLFields ensure.
 */
#include "input/ColumnTable.h"

#include <QFileInfo>

#include "common/Trim.h"
#include "input/OpenWorkbook.h"

namespace orv {

ColumnTable::ColumnTable() { Reset(KindDescription(DefaultKind())); }

void ColumnTable::Reset(const TKindDescription& aKind) {
    FKind = &aKind;
    FEntries.clear();
    FIndex.clear();
    for (const TBookColumn& c : *aKind.Columns) {
        // Ids need not be dense: the index grows to the largest id seen and gaps stay -1, so ids 1
        // then 3 give {-1, 0, -1, 1}.
        if (size_t(c.Id) >= FIndex.size()) FIndex.resize(size_t(c.Id) + 1, -1);
        FIndex[size_t(c.Id)] = int(FEntries.size());
        TColumnValues entry;
        entry.Id = c.Id;
        entry.FieldName = QString::fromUtf8(c.Header);
        FEntries.push_back(std::move(entry));
    }
}

TColumnValues& ColumnTable::Column(int aId) {
    const int at = aId >= 0 && size_t(aId) < FIndex.size() ? FIndex[size_t(aId)] : -1;
    if (at < 0) {
        // FNone is emptied before it is handed out, so anything a caller wrote into it last time
        // does not show in the next lookup of a missing id.
        FNone = TColumnValues();
        return FNone;
    }
    return FEntries[size_t(at)];
}

const TColumnValues& ColumnTable::Column(int aId) const {
    const int at = aId >= 0 && size_t(aId) < FIndex.size() ? FIndex[size_t(aId)] : -1;
    return at < 0 ? FNone : FEntries[size_t(at)];
}

void InitXMLFields(ColumnTable& table, const TKindDescription& aKind) {
    table.Reset(aKind);
}

void InitXMLFields(ColumnTable& table) { InitXMLFields(table, KindDescription(DefaultKind())); }

QString CellText(const ColumnTable& table, int aId, qsizetype aLine) {
    const TextList& values = table.Column(aId).StrValues;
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
