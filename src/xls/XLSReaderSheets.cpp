// The sheet list, date system, code page and protection of the workbook, and the layout and
// window of the current sheet: rows, columns, merged ranges, panes and zoom.
#include "common/CodePage.h"
#include "xls/XLSError.h"
#include "xls/XLSReader.h"
#include "xls/XLSText.h"

namespace orv::xls {

void TXLSReader::HandleBoundSheet() {
    TByteCursor c = Data();
    c.Skip(4);  // stream offset: sheets are taken in the order of their substreams
    const uint8_t visibility = c.U8();
    c.Skip(1);  // sheet type: every kind of sheet gets its place
    const QString name = FBiff5 ? ReadByteString(c, 1, FCodePage) : ReadShortXLString(c, FCodePage);
    TSheet* sheet = FWorkbook.Sheets().Add(name);
    FLinkTable.AddLocalSheetName(name);
    if (visibility & 0x01) sheet->SetVisible(false);
}

void TXLSReader::HandlePassword() {
    TByteCursor c = Data();
    const uint16_t hash = c.U16();
    if (!FGlobalSubstreamRead)
        FWorkbook.SetProtectPasswordHash(hash);
    else
        CurrentSheet().SetProtectPasswordHash(hash);
}

// DATEMODE: 1 when the workbook counts its dates in the 1904 system.
void TXLSReader::HandleDateMode() {
    TByteCursor c = Data();
    FWorkbook.SetDate1904(c.U16() == 1);
}

// CODEPAGE: 1200 (UTF-16) is what Excel writes; a writer that stores ANSI texts names their
// code page here. An Excel 5.0/95 workbook's 8-bit texts are all in it: one this reader cannot
// decode is read as windows-1251 and said once. (A BIFF8 workbook's 8-bit strings are UTF-16
// code units without their high byte, so there an unknown code page changes nothing.)
void TXLSReader::HandleCodePage() {
    TByteCursor c = Data();
    uint16_t codePage = c.U16();
    // Excel 5.0/95 names the Macintosh and Windows Latin code pages by numbers of its own.
    if (FBiff5 && codePage == 32768) codePage = 10000;
    if (FBiff5 && codePage == 32769) codePage = 1252;
    // 0 names none: the fonts tell.
    if (codePage == 0 || codePage == 1200 || codePage == 65001) return;
    if (CanDecodeCodePage(codePage)) {
        UseCodePage(codePage, TCodePageSource::Record);
    } else if (FBiff5) {
        UseCodePage(1251, TCodePageSource::Record);
        const QString notice = QString::fromUtf8(
                                   "кодовая страница %1 не поддерживается, текст прочитан как "
                                   "windows-1251")
                                   .arg(codePage);
        if (!FXLSFile.Notices().contains(notice)) FXLSFile.AddNotice(notice);
    }
}

void TXLSReader::UseCodePage(int codePage, TCodePageSource source) {
    FCodePage = codePage;
    FCodePageSource = source;
    FXLSFile.SetCodePage(FCodePage);
}

// Each rectangle becomes a merged range of the sheet, kept as a range: the cells it covers are
// found by lookup, none is made for it.
void TXLSReader::HandleMergedCells() {
    TByteCursor c = Data();
    c.Skip(2);  // count: rectangles are read while the data lasts
    TSheet& sheet = CurrentSheet();
    while (c.Remaining() >= 8) {
        const uint16_t rowFrom = c.U16();
        const uint16_t rowTo = c.U16();
        const uint8_t colFrom = uint8_t(c.U16() & 0xFF);
        const uint8_t colTo = uint8_t(c.U16() & 0xFF);
        if (++FMergedRanges > TXLSLimits::kMaxMergedRanges)
            throw EXLSReadError(EXLSREAD_TOOMANYMERGEDRANGES);
        TRange* range = sheet.Ranges().Add();
        range->AddRect(rowFrom, rowTo, colFrom, colTo);
        range->MarkMerged();
    }
}

void TXLSReader::HandleRow() {
    if (FOptions.ReadRowFormats) {
        TByteCursor c = Data();
        const uint16_t index = c.U16();
        c.Skip(4);  // first and last column
        const uint16_t height = c.U16();
        c.Skip(4);
        const uint16_t flags = c.U16();
        const uint16_t xfField = c.U16();
        TSheet& sheet = CurrentSheet();
        TRow* row = sheet.Rows().GetRow(index);
        row->SetHeight(height / 20.0);
        if (flags & 0x20) row->SetHidden(true);
        for (int level = flags & 0x07; level > 0; --level) sheet.GroupRows(index, index);
        row = sheet.Rows().GetRow(index);
        if (!(flags & 0x40)) row->AutoFit();
        if ((flags & 0x80) && xfField < FWorkbook.XFTable().Count()) row->SetXFTableIndex(xfField);
    }
}

void TXLSReader::HandleColInfo() {
    if (FOptions.ReadColumnFormats) {
        TByteCursor c = Data();
        const int first = c.U16();
        const int last = std::min<int>(c.U16(), 255);
        const uint16_t width = c.U16();
        const uint16_t xf = c.U16();
        const uint16_t flags = c.U16();
        TSheet& sheet = CurrentSheet();
        for (int i = first; i <= last; ++i) {
            TColumn* col = sheet.Columns().GetColumn(i);
            col->SetWidth(width / 256.0);
            if (flags & 0x01) col->SetHidden(true);
            col->SetXFTableIndex(xf);
        }
        for (int level = (flags >> 8) & 0x07; level > 0; --level) sheet.GroupColumns(first, last);
    }
}

void TXLSReader::HandlePane() {
    TByteCursor c = Data();
    const uint16_t x = c.U16();
    const uint16_t y = c.U16();
    c.Skip(6);
    TSheetWindowOptions& w = CurrentSheet().WindowOptions();
    w.FreezePoint.Column = uint8_t(x & 0xFF);
    w.FreezePoint.Row = y;
}

void TXLSReader::HandleScl() {
    TByteCursor c = Data();
    const uint16_t num = c.U16();
    const uint16_t den = c.U16();
    if (den != 0) CurrentSheet().WindowOptions().ZoomPercent = uint8_t(num * 100 / den);
}

void TXLSReader::HandleWindow2() {
    TByteCursor c = Data();
    const uint16_t flags = c.U16();
    TSheet& sheet = CurrentSheet();
    TSheetWindowOptions& w = sheet.WindowOptions();
    w.DisplayGrids = flags & 0x0002;
    w.DisplayRowColHeaders = flags & 0x0004;
    w.DisplayZero = flags & 0x0010;
    w.DisplayRightToLeft = flags & 0x0040;
    w.PageBreakPreview = flags & 0x0800;
    sheet.SetSelected(flags & 0x0200);
}

void TXLSReader::HandleFeatHeadr() {
    if (FBiff5) return;
    TByteCursor c = Data();
    if (c.Remaining() > 20) {
        c.Skip(19);
        CurrentSheet().SetProtectMode(c.U16());
    }
}

}  // namespace orv::xls
