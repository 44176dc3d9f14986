#pragma once
#include <QString>
#include <cstdint>
#include <vector>

namespace orv::xls {

// First identifier of the formats a workbook defines itself; lower ones are built in.
constexpr uint16_t kFirstUserIfmt = 164;

// One number format: the identifier XF records use in the file, and its text.
struct TNumberFormat {
    uint16_t ifmt = 0;
    QString FormatString;
};

// The workbook's number-format table. A format's position in the list (not its identifier)
// is what XF records and items hold as their format index.
class TFormatStrings {
public:
    // The 36 built-in entries, identifiers 0..22 and 37..49 (FMaxIfmt = 49).
    TFormatStrings();

    int FormatsCount() const { return int(FFormats.size()); }
    // A copy of the entry at position i; std::out_of_range outside the table.
    TNumberFormat GetFormat(int i) const;
    const TNumberFormat& FormatAt(int i) const;  // same, without the copy
    uint16_t MaxIfmt() const { return FMaxIfmt; }

    // Appends under a new identifier (FMaxIfmt + 1, at least 164); returns the position.
    int AddFormat(const QString& aFmt);
    // Position of the first entry with exactly this text, else AddFormat.
    int AddOrFindFormat(const QString& aFmt);
    // A FORMAT record: replaces the text of identifier aIfmt, or appends it; returns the position.
    int AddFormatAndIfmt(const QString& aFmt, uint16_t aIfmt);
    // Text of the first entry with this identifier, or empty text.
    QString GetFormatByIfmt(int ifmt) const;
    // Position of the first entry with this identifier, or -1.
    int GetIndexByIfmt(int ifmt) const;

    // Text of a built-in identifier as a fresh table holds it (empty when not built in).
    static QString BuiltInFormat(int ifmt);

private:
    uint16_t FMaxIfmt = 0;
    std::vector<TNumberFormat> FFormats;
};

}  // namespace orv::xls
