/*
 * Keeps a workbook's number formats as a list of identifier and text pairs. The list starts with
 * the built-in entries, and user formats are appended after them. An entry's position in the list
 * is separate from its identifier. FMaxIfmt holds the highest identifier handed out, so AddFormat
 * can give each new format the next free one. Lookups by identifier scan the list and return the
 * first match.
 */
#include "xls/XLSFormatStr.h"

#include "xls/XLSError.h"

namespace orv::xls {

namespace {

struct TBuiltIn {
    uint16_t ifmt;
    const char* text;
};

// The built-in entries of a fresh table, in table order.
constexpr TBuiltIn kBuiltIns[] = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {5, "($#,##0_);($#,##0)"},
    {6, "($#,##0_);[Red]($#,##0)"},
    {7, "($#,##0.00_);($#,##0.00)"},
    {8, "($#,##0.00_);[Red]($#,##0.00)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/??"},
    {14, "mm/dd/yy"},
    {15, "dd-mmm-yy"},
    {16, "dd-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "mm/dd/yy h:mm"},
    {42, "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {41, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {44, "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)"},
    {43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)"},
    {4, "#,##0.00"},
    {37, "(#,##0_);(#,##0)"},
    {38, "(#,##0_);[Red](#,##0)"},
    {39, "(#,##0.00_);(#,##0.00)"},
    {40, "(#,##0.00_);[Red](#,##0.00)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
};

}  // namespace

TFormatStrings::TFormatStrings() {
    FFormats.reserve(std::size(kBuiltIns) + 8);
    for (const TBuiltIn& b : kBuiltIns)
        FFormats.push_back(TNumberFormat{b.ifmt, QString::fromLatin1(b.text)});
    // 49 is the largest identifier in kBuiltIns; the list is not kept in identifier order.
    FMaxIfmt = 49;
}

// i is a position in the list, not an identifier; an index outside 0..count-1 goes to
// ListIndexError.
const TNumberFormat& TFormatStrings::FormatAt(int i) const {
    if (i < 0 || i >= FormatsCount()) ListIndexError(i);
    return FFormats[std::size_t(i)];
}

TNumberFormat TFormatStrings::GetFormat(int i) const { return FormatAt(i); }

int TFormatStrings::AddFormat(const QString& aFmt) {
    // For example, on a fresh table FMaxIfmt is 49, so the next id is 50, raised to kFirstUserIfmt
    // if that is higher.
    uint16_t id = uint16_t(FMaxIfmt + 1);
    if (id < kFirstUserIfmt) id = kFirstUserIfmt;
    FMaxIfmt = id;
    FFormats.push_back(TNumberFormat{id, aFmt});
    return FormatsCount() - 1;
}

// The text must match exactly, with letter case counted; the first equal entry's position is
// returned.
int TFormatStrings::AddOrFindFormat(const QString& aFmt) {
    for (std::size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i].FormatString == aFmt) return int(i);
    return AddFormat(aFmt);
}

// For an identifier already present, the text is replaced and the entry keeps its position. A new
// identifier raises FMaxIfmt so that AddFormat will not reuse it.
int TFormatStrings::AddFormatAndIfmt(const QString& aFmt, uint16_t aIfmt) {
    const int at = GetIndexByIfmt(aIfmt);
    if (at >= 0) {
        FFormats[std::size_t(at)].FormatString = aFmt;
        return at;
    }
    FFormats.push_back(TNumberFormat{aIfmt, aFmt});
    if (FMaxIfmt < aIfmt) FMaxIfmt = aIfmt;
    return FormatsCount() - 1;
}

QString TFormatStrings::GetFormatByIfmt(int ifmt) const {
    const int at = GetIndexByIfmt(ifmt);
    return at >= 0 ? FFormats[std::size_t(at)].FormatString : QString();
}

int TFormatStrings::GetIndexByIfmt(int ifmt) const {
    for (std::size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i].ifmt == ifmt) return int(i);
    return -1;
}

// Reads only the static seed list, so it ignores any text that AddFormatAndIfmt has replaced in
// this table.
QString TFormatStrings::BuiltInFormat(int ifmt) {
    for (const TBuiltIn& b : kBuiltIns)
        if (b.ifmt == ifmt) return QString::fromLatin1(b.text);
    return QString();
}

}  // namespace orv::xls
