// The shared-string table, whose texts cells refer to by position.
#include "xls/XLSReader.h"
#include "xls/XLSText.h"

namespace orv::xls {

void TXLSReader::HandleSST() {
    // Reads on through the CONTINUE records and leaves the first other record to the loop.
    std::vector<TSSTEntry> table;
    ReadSST(Data(), *this, table);
    LeaveRecordToLoop();
    // The texts move into the workbook, where cells refer to them by position. A further SST
    // (not written by real applications) continues the numbering of the first.
    std::vector<CellValue>& shared = FWorkbook.CommonData().SharedValues;
    if (FSSTCount == 0) FSSTBase = uint32_t(shared.size());
    const std::size_t first = FSSTCount;
    if (table.size() > TXLSLimits::kMaxSharedStrings - FSSTCount)
        throw EXLSReadError(EXLSREAD_TOOMANYSHAREDSTRINGS);
    FSSTCount += uint32_t(table.size());
    shared.reserve(shared.size() + table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        TSSTEntry& e = table[i];
        if (!e.Runs.empty() && e.RichFormat.isEmpty())
            e.RichFormat = RichFormatText(
                e.Runs, e.Length(), [this](int f) { return FontDescription(f); }, false, false);
        if (!e.RichFormat.isEmpty()) {
            if (FSSTRich.size() < FSSTCount) FSSTRich.resize(FSSTCount);
            FSSTRich[first + i] = std::move(e.RichFormat);
        }
        shared.push_back(e.Wide ? CellValue::WideString(std::move(e.WideText))
                                : CellValue::AnsiString(std::move(e.AnsiText)));
    }
}

QByteArray TXLSReader::FontDescription(int font) {
    TVirtualFontTable& fonts = FWorkbook.FontTable();
    if (font < 0 || font >= fonts.Count()) return QByteArray::number(font);
    const TFontData f = fonts.Font(font);
    QByteArray d = f.NameText().toUtf8() + ',' + QByteArray::number(f.Height) + ',' +
                   QByteArray::number(f.ColorIndex) + ',';
    if (f.Bold) d += 'B';
    if (f.Italic) d += 'I';
    if (f.Underline) d += 'U';
    if (f.StrikeOut) d += 'S';
    return d;
}

}  // namespace orv::xls
