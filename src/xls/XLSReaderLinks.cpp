// External references and defined names (through the link table), hyperlinks and data
// validations: parts the book's cells do not depend on.
#include "xls/XLSError.h"
#include "xls/XLSHyperlink.h"
#include "xls/XLSReader.h"
#include "xls/XLSValidation.h"

namespace orv::xls {

// The link table reads the BIFF8 forms of these records; an Excel 5.0/95 workbook's names and
// external references are not read (the cells do not depend on them).
void TXLSReader::HandleExternSheet() {
    if (!FBiff5) FLinkTable.AddExternSheet(Data());
}

void TXLSReader::HandleName() {
    if (!FBiff5) FLinkTable.AddName(Data(), FCodePage);
}

void TXLSReader::HandleExternName() {
    if (!FBiff5) FLinkTable.AddExternName(Data(), FCodePage);
}

void TXLSReader::HandleSupBook() {
    if (!FBiff5) FLinkTable.AddSupBook(Data(), FCodePage);
}

// A hyperlink is kept on the cells of its range that hold a value; a blank cell stays blank
// (the model would show the target as its text). The cells are found by the cheaper of the
// two walks: the range's addresses or the sheet's cells.
void TXLSReader::HandleHLink() {
    if (FBiff5) return;
    const THyperlinkData h = DecodeHyperlink(Data(), FCodePage);
    if (h.Target.isEmpty() || h.RowLast < h.RowFirst || h.ColLast < h.ColFirst) return;
    TCells& cells = CurrentSheet().Cells();
    std::vector<TCell*> targets;
    const int64_t area =
        (int64_t(h.RowLast) - h.RowFirst + 1) * (int64_t(h.ColLast) - h.ColFirst + 1);
    // Hyperlinks the cells do not need; past a fixed amount of work they are left out.
    FHyperlinkBudget -= std::min<int64_t>(area, cells.Count());
    if (FHyperlinkBudget < 0) return;
    if (area <= cells.Count()) {
        for (int r = h.RowFirst; r <= h.RowLast; ++r)
            for (int col = h.ColFirst; col <= std::min<int>(h.ColLast, 255); ++col)
                if (TCell* cell = cells.FindCell(r, col)) targets.push_back(cell);
    } else {
        cells.ForEach([&](TCell* cell) {
            if (cell->Row() >= h.RowFirst && cell->Row() <= h.RowLast &&
                cell->Col() >= h.ColFirst && cell->Col() <= h.ColLast)
                targets.push_back(cell);
        });
    }
    for (TCell* cell : targets) {
        if (cell->ValueKind() == vkEmpty) continue;
        cell->SetHyperlink(h.Target);
        cell->SetHyperlinkType(h.Kind);
    }
}

void TXLSReader::HandleDV() {
    if (FBiff5) return;
    const TDVData dv = DecodeDataValidation(Data(), FCodePage);
    TCellValidation& v = CurrentSheet().CellValidations().Add();
    v.ValidationType = dv.Type;
    v.ErrorStyle = dv.ErrorStyle;
    v.Operator = dv.Operator;
    v.IMEMode = dv.ImeMode;
    v.ExplicitList = dv.ExplicitList;
    v.AllowBlank = dv.AllowBlank;
    v.SuppressDropDown = dv.SuppressDropDown;
    v.ShowInputMessage = dv.ShowInputMessage;
    v.ShowErrorMessage = dv.ShowErrorMessage;
    v.PromptTitle = dv.PromptTitle;
    v.ErrorTitle = dv.ErrorTitle;
    v.PromptText = dv.Prompt;
    v.ErrorText = dv.Error;
    for (const TDVRect& r : dv.Ranges)
        v.Ranges.AddRect(r.RowFirst, r.RowLast, r.ColFirst & 0xFF, r.ColLast & 0xFF);
    const int row = dv.Ranges.empty() ? 0 : dv.Ranges.front().RowFirst;
    const int col = dv.Ranges.empty() ? 0 : dv.Ranges.front().ColFirst;
    auto formula = [&](const QByteArray& tokens, QString& out) {
        if (tokens.isEmpty()) return;
        QString text;
        if (PtgParser().GetFormula(FCurrentSheetIndex, row, col, 0, tokens, text) != 0) {
            if (FOptions.RaiseErrorOnReadUnknownFormula)
                throw EXLSError::Create(EXLS_UNKNOWNFORMULA);
            return;
        }
        if (dv.ExplicitList) text.replace(QChar(u'\0'), QChar(FXLSFile.ListSeparator()));
        out = text;
    };
    formula(dv.Formula1Tokens, v.Formula1);
    formula(dv.Formula2Tokens, v.Formula2);
}

void TXLSReader::NamePass() {
    TSheets& sheets = FWorkbook.Sheets();
    for (const TXLSDefinedName& n : FLinkTable.LocalNames()) {
        if (n.SheetIndex < 0 || n.SheetIndex >= sheets.Count()) continue;
        TSheet* sheet = sheets.GetSheet(n.SheetIndex);
        if (n.BuiltIn == binPrintArea) {
            for (const TXLSNameRect& r : n.Rects)
                sheet->PageSetup().PrintArea.AddRect(r.RowFrom, r.RowTo, r.ColFrom, r.ColTo);
        } else if (n.BuiltIn == binPrintTitles) {
            TPageSetup& ps = sheet->PageSetup();
            if (n.Rects.size() >= 1) {
                ps.PrintTitleRowFrom = n.Rects[0].RowFrom;
                ps.PrintTitleRowTo = n.Rects[0].RowTo;
            }
            if (n.Rects.size() >= 2) {
                ps.PrintTitleColumnFrom = n.Rects[1].ColFrom;
                ps.PrintTitleColumnTo = n.Rects[1].ColTo;
            }
        } else if (n.BuiltIn == binNone) {
            // A name the model refuses (one with a space) is left out; the cells do not need it.
            if (n.Name.contains(QLatin1Char(' '))) continue;
            TRange* range = sheet->Ranges().Add();
            for (const TXLSNameRect& r : n.Rects)
                range->AddRect(r.RowFrom, r.RowTo, r.ColFrom, r.ColTo);
            range->SetName(n.Name);
        }
    }
}

}  // namespace orv::xls
