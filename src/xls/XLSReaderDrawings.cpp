// Drawings, comments and text objects, collected while the records pass and placed on their
// sheets once the whole workbook is read.
#include "xls/XLSError.h"
#include "xls/XLSReader.h"
#include "xls/XLSText.h"

namespace orv::xls {

// The group's data goes on in CONTINUE and further MSODRAWINGGROUP records; the first other
// record is left to the loop, also when the group's data is faulty (which drops the drawings).
void TXLSReader::HandleMsoDrawingGroup() {
    QByteArray block = FBIFFRecord->Data().Bytes();
    while (ContinuationFetch(true)) block += FBIFFRecord->Data().Bytes();
    LeaveRecordToLoop();
    if (FOptions.ReadDrawings) FMSOData.AddGroupData(block);
}

// Drawings, notes and text objects are read in their BIFF8 forms only.
void TXLSReader::HandleMsoDrawing() {
    if (FOptions.ReadDrawings && !FBiff5) FMSOData.AddDrawing(FCurrentSheetIndex, Data());
}

void TXLSReader::HandleObj() {
    if (!FOptions.ReadDrawings || FBiff5) return;
    FMSOData.AddObject(FCurrentSheetIndex, Data());
    // Drawing data that goes on in a CONTINUE is handed out again as MSODRAWING.
    if (ContinuationFetch()) FBIFFRecord->RecNum = rec::kMsoDrawing;
    LeaveRecordToLoop();
}

// The text object's record and up to two CONTINUE records (its text and its formatting runs);
// a further CONTINUE holds drawing data and is handed out again as MSODRAWING.
void TXLSReader::HandleTxo() {
    if (!FOptions.ReadDrawings || FBiff5) return;
    FMSOData.AddTextObject(FCurrentSheetIndex, 0, Data(), FCodePage);
    bool more = ContinuationFetch();
    for (int part = 1; part <= 2 && more; ++part) {
        FMSOData.AddTextObject(FCurrentSheetIndex, part, Data(), FCodePage);
        more = ContinuationFetch();
    }
    if (more) FBIFFRecord->RecNum = rec::kMsoDrawing;
    LeaveRecordToLoop();
}

void TXLSReader::HandleNote() {
    if (FOptions.ReadDrawings && !FBiff5) FMSOData.AddNote(FCurrentSheetIndex, Data(), FCodePage);
}

void TXLSReader::DrawingPass() {
    FMSOData.DropUnconfirmed();
    TSheets& sheets = FWorkbook.Sheets();
    const std::vector<QByteArray>& pictures = FMSOData.Pictures();
    for (const TMSOShape& s : FMSOData.Shapes()) {
        if (s.Kind == TMSOShape::skOther) continue;
        if (s.Sheet < 0 || s.Sheet >= sheets.Count()) throw EXLSError::Create(EXLS_INVALIDDRAWING);
        TSheet* sheet = sheets.GetSheet(s.Sheet);
        auto colPx = [sheet](int c) {
            const TColumn* col = sheet->Columns().Find(c);
            return col ? col->VisibleWidthPx() : TColumn().VisibleWidthPx();
        };
        auto rowPx = [sheet](int r) {
            const TRow* row = sheet->Rows().Find(r);
            return row ? row->VisibleHeightPx() : TRow().VisibleHeightPx();
        };
        int width = 0, height = 0;
        AnchorSizePx(s.Anchor, colPx, rowPx, width, height);
        if (s.Kind == TMSOShape::skPicture) {
            if (s.PictureNumber < 1 || size_t(s.PictureNumber) > pictures.size())
                throw EXLSError::Create(EXLS_INVALIDDRAWING);
            sheet->Images().AddStretchFromStreamPx(
                s.Anchor.Col1, s.Anchor.Row1,
                AnchorColumnOffsetPx(s.Anchor.Dx1, colPx(s.Anchor.Col1)),
                AnchorRowOffsetPx(s.Anchor.Dy1, rowPx(s.Anchor.Row1)), std::max(width, 1),
                std::max(height, 1), pictures[size_t(s.PictureNumber - 1)]);
        } else {
            if (s.Row < 0 || s.Row > 65535 || s.Col < 0 || s.Col > 255)
                throw EXLSError::Create(EXLS_INVALIDDRAWING);
            TCellComment& comment = sheet->CellComments().CommentOf(s.Row, s.Col);
            comment.Text = s.Text;
            comment.Author = s.Author;
            comment.WidthPx = width;
            comment.HeightPx = height;
            comment.RichFormat = RichFormatText(
                s.Runs, int(s.Text.size()), [this](int f) { return FontDescription(f); }, true,
                true);
        }
    }
}

}  // namespace orv::xls
