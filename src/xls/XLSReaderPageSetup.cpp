// Page setup of the current sheet: headers and footers, margins, print options.
#include "xls/XLSReader.h"
#include "xls/XLSText.h"

namespace orv::xls {

namespace {

// The sections of a header or footer text: "&L", "&C" and "&R" each start one, up to the next
// of the other two codes.
void SplitHeaderFooter(const QString& text, QString& left, QString& centre, QString& right) {
    // Each entry pairs a section code with the field it fills; a code absent from the text leaves
    // its field as it was, and text before the first code is dropped.
    struct {
        char Code;
        QString* Target;
    } sections[] = {{'L', &left}, {'C', &centre}, {'R', &right}};
    for (auto& s : sections) {
        const QString code = QStringLiteral("&") + QLatin1Char(s.Code);
        const qsizetype at = text.indexOf(code);
        if (at < 0) continue;
        // The section starts just past the two characters of its code and ends at the nearest
        // later code among the other two, or at the text's end; for "&LA&CB" left gets "A" and
        // centre gets "B".
        const qsizetype from = at + 2;
        qsizetype to = text.size();
        for (auto& o : sections) {
            if (o.Code == s.Code) continue;
            const qsizetype next = text.indexOf(QStringLiteral("&") + QLatin1Char(o.Code), from);
            if (next >= 0 && next < to) to = next;
        }
        *s.Target = text.mid(from, to - from);
    }
}

}  // namespace

void TXLSReader::HandleHeaderFooter() {
    TByteCursor c = Data();
    // An empty record leaves the header or footer texts unchanged.
    if (!c.AtEnd()) {
        const QString text = FBiff5 ? ReadByteString(c, 1, FCodePage) : ReadXLString(c, FCodePage);
        TPageSetup& ps = CurrentSheet().PageSetup();
        // Any record number other than the header's is taken as the footer.
        if (FBIFFRecord->RecNum == rec::kHeader)
            SplitHeaderFooter(text, ps.HeaderTextLeft, ps.HeaderText, ps.HeaderTextRight);
        else
            SplitHeaderFooter(text, ps.FooterTextLeft, ps.FooterText, ps.FooterTextRight);
    }
}

void TXLSReader::HandleMargin() {
    TByteCursor c = Data();
    const double inches = c.F64();
    TPageSetup& ps = CurrentSheet().PageSetup();
    // Any record number other than the left, right and top margins lands in BottomMargin.
    switch (FBIFFRecord->RecNum) {
        case rec::kLeftMargin:
            ps.LeftMargin = inches;
            break;
        case rec::kRightMargin:
            ps.RightMargin = inches;
            break;
        case rec::kTopMargin:
            ps.TopMargin = inches;
            break;
        default:
            ps.BottomMargin = inches;
            break;
    }
}

void TXLSReader::HandlePrintFlag() {
    TByteCursor c = Data();
    const bool on = c.U16() == 1;
    TPageSetup& ps = CurrentSheet().PageSetup();
    // Only a stored value of exactly 1 turns a flag on; any record number not matched sets
    // CenterVertically.
    switch (FBIFFRecord->RecNum) {
        case rec::kPrintHeaders:
            ps.PrintRowColLabels = on;
            break;
        case rec::kPrintGridLines:
            ps.PrintGrid = on;
            break;
        case rec::kHCenter:
            ps.CenterHorizontally = on;
            break;
        default:
            ps.CenterVertically = on;
            break;
    }
}

void TXLSReader::HandleSetup() {
    TByteCursor c = Data();
    TPageSetup& ps = CurrentSheet().PageSetup();
    // Only the low byte of the paper size is kept, so a stored 265 becomes 9.
    ps.PaperSize = uint8_t(c.U16() & 0xFF);
    ps.Scale = c.U16();
    ps.StartPageNum = c.U16();
    ps.FitPagesWidth = c.U16();
    ps.FitPagesHeight = c.U16();
    const uint16_t flags = c.U16();
    ps.PrintPagesOrder = flags & 0x01;
    ps.Orientation = flags & 0x02;
    ps.BlackAndWhite = flags & 0x08;
    ps.Draft = flags & 0x10;
    // When bit 0x80 is clear, the start page read above is replaced by 65535, the automatic value.
    if (!(flags & 0x80)) ps.StartPageNum = 65535;
    c.Skip(4);  // resolutions
    ps.HeaderMargin = c.F64();
    ps.FooterMargin = c.F64();
}

void TXLSReader::HandleWsBool() {
    TByteCursor c = Data();
    const uint16_t flags = c.U16();
    TPageSetup& ps = CurrentSheet().PageSetup();
    // Each of these fields is true when its bit is clear, so flags of 0x40 give RowGroupAtTop
    // false and leave the other two true.
    ps.RowGroupAtTop = !(flags & 0x40);
    ps.ColumnGroupAtLeft = !(flags & 0x80);
    ps.Zoom = !(flags & 0x100);
}

}  // namespace orv::xls
