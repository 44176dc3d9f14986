// Cell records: numbers, texts, blanks, Booleans and formulas, with the formats that make
// numbers dates; the formula text is made once the whole workbook is read.
#include <cstring>

#include "common/CodePage.h"
#include "common/FormatCodes.h"
#include "common/ValueText.h"
#include "xls/XLSError.h"
#include "xls/XLSReader.h"
#include "xls/XLSText.h"

namespace orv::xls {

namespace {

// The row, column and XF index that every single-cell record begins with.
struct TCellHeader {
    uint16_t Row, Col, XF;
};

TCellHeader ReadCellHeader(TByteCursor& c) {
    TCellHeader h;
    h.Row = c.U16();
    h.Col = c.U16();
    h.XF = c.U16();
    return h;
}

}  // namespace

// The two low bits are flags. Bit 1 set: the upper 30 bits are a signed integer, and dividing the
// masked word by 4 shifts it down exactly; 0xFFFFFFFE gives -4 / 4 = -1. Bit 1 clear: the upper 30
// bits become the top of a double whose low 32 bits are zero; 0x3FF00000 gives 1.0. Bit 0 then
// divides by 100, so 0x0000000B gives 8 / 4 = 2, then 0.02.
double DecodeRK(uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = double(int32_t(rk & 0xFFFFFFFCu) / 4);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    if (rk & 0x01) v /= 100;
    return v;
}

// Results are cached per XF in FBaseValueTypes. HandleXF and HandleFormat clear the cache, so a
// type is looked up again after the tables change.
TBaseValueType TXLSReader::BaseValueType(int xf) {
    if (xf >= 0 && std::size_t(xf) < FBaseValueTypes.size() &&
        FBaseValueTypes[std::size_t(xf)] != kUnknownType)
        return TBaseValueType(FBaseValueTypes[std::size_t(xf)]);
    TBaseValueType t = TBaseValueType::None;
    // The XF's format index is its position in the format strings, as HandleXF stored it, not the
    // file's ifmt number.
    const int format = FWorkbook.XFTable().FormatIndexOf(xf);
    const TFormatStrings& formats = FWorkbook.FormatStrings();
    if (format >= 0 && format < formats.FormatsCount()) {
        const TNumberFormat& nf = formats.FormatAt(format);
        t = BaseValueTypeByIfmt(nf.ifmt);
        // A format the table has no type for, or an East-Asian built-in the workbook defines
        // itself, goes by its text.
        if ((t == TBaseValueType::None || IsEastAsianDateFormatId(nf.ifmt)) &&
            !nf.FormatString.isEmpty())
            t = BaseValueTypeByText(nf.FormatString);
    }
    // Only an XF inside the XF table is cached; new slots are filled with kUnknownType. An index
    // outside the table is worked out again on each call.
    if (xf >= 0 && xf < FWorkbook.XFTable().Count()) {
        if (std::size_t(xf) >= FBaseValueTypes.size())
            FBaseValueTypes.resize(std::size_t(FWorkbook.XFTable().Count()), kUnknownType);
        FBaseValueTypes[std::size_t(xf)] = uint8_t(t);
    }
    return t;
}

// A number cell: with a valid XF the cell takes it, and a date format turns the number into a
// date by the workbook's date system.
void TXLSReader::SetNumber(int row, int col, int xf, double value) {
    // An XF past the XF table is not attached; the cell gets the plain number.
    if (xf >= FWorkbook.XFTable().Count()) {
        Cell(row, col)->SetValue(CellValue::Double(value));
        return;
    }
    // AppendCell may give no cell; then the cell is looked up through Cell and takes the XF
    // itself.
    TCell* cell = CurrentSheet().Cells().AppendCell(row, col, xf);
    if (!cell) {
        cell = Cell(row, col);
        cell->SetXFTableIndex(xf);
    }
    // A date format alone is not enough: the value must also pass IsDateSerial under the
    // workbook's 1900 or 1904 system, or it stays a number.
    if (BaseValueType(xf) == TBaseValueType::Date && IsDateSerial(value, FWorkbook.Date1904()))
        cell->SetValue(CellValue::Date(DateSerialToDateTime(value, FWorkbook.Date1904())));
    else
        cell->SetValue(CellValue::Double(value));
}

// Gives a cell its XF; a number already in the cell becomes a date under a date format.
void TXLSReader::ApplyFormat(TCell* cell, int xf) {
    // An out-of-range XF is ignored, and the cell keeps its current XF and value.
    if (xf >= FWorkbook.XFTable().Count()) return;
    cell->SetXFTableIndex(xf);
    const TBaseValueType t = BaseValueType(xf);
    if (t == TBaseValueType::Date) {
        const CellValue v = cell->Value();
        if (v.IsNumeric() && IsDateSerial(v.AsDouble(), FWorkbook.Date1904()))
            cell->SetValue(
                CellValue::Date(DateSerialToDateTime(v.AsDouble(), FWorkbook.Date1904())));
    }
}

// The value is set before ApplyFormat, so a text value is never turned into a date.
void TXLSReader::SetText(int row, int col, int xf, const TCellText& text) {
    TCell* cell = Cell(row, col);
    cell->SetValue(text.Wide ? CellValue::WideString(text.WideText)
                             : CellValue::AnsiString(text.AnsiText));
    ApplyFormat(cell, xf);
}

// A blank cell is made only for a valid XF that is not plain; a blank with a plain XF adds no
// cell.
void TXLSReader::MakeBlank(int row, int col, int xf) {
    TVirtualXFTable& xfs = FWorkbook.XFTable();
    if (xf >= xfs.Count() || IsPlainXF(xfs.XF(xf))) return;
    ApplyFormat(Cell(row, col), xf);
}

void TXLSReader::HandleNumber() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    SetNumber(h.Row, h.Col, h.XF, c.F64());
}

void TXLSReader::HandleRK() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    SetNumber(h.Row, h.Col, h.XF, DecodeRK(c.U32()));
}

// Each entry is a 2-byte XF plus a 4-byte RK, and the record ends with a 2-byte last-column word
// that is not read. For three cells, 24 bytes leave 20 after the header, and three entries leave
// 2, which ends the loop.
void TXLSReader::HandleMulRK() {
    TByteCursor c = Data();
    const uint16_t row = c.U16();
    int col = c.U16();
    while (c.Remaining() > 6) {
        const uint16_t xf = c.U16();
        SetNumber(row, col++, xf, DecodeRK(c.U32()));
    }
}

void TXLSReader::HandleLabel() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    const uint16_t cch = c.U16();
    // A zero-length label gives an empty string value with its XF, and no characters are read.
    if (cch == 0) {
        TCell* cell = Cell(h.Row, h.Col);
        cell->SetValue(CellValue::UString(QString()));
        ApplyFormat(cell, h.XF);
    } else {
        TCellText text;
        // Excel 5.0/95 labels are byte strings in the code page; BIFF8 labels are read as
        // characters.
        if (FBiff5)
            ReadCellBytes(c, cch, text);
        else
            ReadCellChars(c, cch, text);
        SetText(h.Row, h.Col, h.XF, text);
    }
}

void TXLSReader::HandleLabelSST() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    // The index must fall inside the FSSTCount strings read from the SST, or ListIndexError is
    // called with it.
    const uint32_t index = c.U32();
    if (index >= FSSTCount) ListIndexError(index);
    // A text takes its XF as it is: no format makes a text a date.
    TCell* cell = h.XF < FWorkbook.XFTable().Count()
                      ? CurrentSheet().Cells().AppendCell(h.Row, h.Col, h.XF)
                      : nullptr;
    if (cell) {
        cell->SetSharedValue(FSSTBase + index);
    } else {
        cell = Cell(h.Row, h.Col);
        cell->SetSharedValue(FSSTBase + index);
        ApplyFormat(cell, h.XF);
    }
    // FSSTRich may be shorter than the string count, or empty, so it is bounds-checked before use.
    if (index < FSSTRich.size() && !FSSTRich[index].isEmpty()) cell->SetRichFormat(FSSTRich[index]);
}

void TXLSReader::HandleBlank() {
    // Blank records are read only when the options ask for empty cells.
    if (FOptions.ReadEmptyCells) {
        TByteCursor c = Data();
        const TCellHeader h = ReadCellHeader(c);
        MakeBlank(h.Row, h.Col, h.XF);
    }
}

// Entries are 2-byte XFs, and the trailing 2-byte last-column word is left unread by the > 2 test.
void TXLSReader::HandleMulBlank() {
    if (FOptions.ReadEmptyCells) {
        TByteCursor c = Data();
        const uint16_t row = c.U16();
        int col = c.U16();
        while (c.Remaining() > 2) MakeBlank(row, col++, c.U16());
    }
}

void TXLSReader::HandleBoolErr() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    const uint16_t value = c.U16();
    // Only the words 0 and 1 count as Booleans. Any other word leaves the cell without a value or
    // format.
    if (value == 0 || value == 1) {
        TCell* cell = Cell(h.Row, h.Col);
        cell->SetValue(CellValue::Boolean(value == 1));
        ApplyFormat(cell, h.XF);
    }
}

void TXLSReader::HandleFormula() {
    TByteCursor c = Data();
    const TCellHeader h = ReadCellHeader(c);
    // The record continues with an 8-byte cached result, a 2-byte option word, 4 skipped bytes,
    // the token length and the tokens.
    const uint8_t* result = c.Take(8);
    const uint16_t options = c.U16();
    c.Skip(4);
    const uint16_t cce = c.U16();
    // The token length is clamped to what the record holds.
    const QByteArray tokens = c.Bytes(std::min<size_t>(cce, c.Remaining()));

    TCell* cell = Cell(h.Row, h.Col);
    // Bytes 6 and 7 both 0xFF mark a result that is not a number; byte 0 then gives its kind.
    if (result[6] == 0xFF && result[7] == 0xFF) {
        switch (result[0]) {
            case 0:  // a string: the STRING record that follows carries it
                // The position and XF wait for the STRING record; HandleString uses them and
                // resets them to -1.
                FRow = h.Row;
                FColumn = h.Col;
                FXFIndex = h.XF;
                break;
            case 1:
                cell->SetValue(CellValue::Boolean(result[2] == 1));
                break;
            default:  // an error or an empty string: no value
                break;
        }
    } else {
        // Otherwise the 8 bytes are the double itself.
        double v;
        std::memcpy(&v, result, sizeof v);
        cell->SetValue(CellValue::Double(v));
    }
    // The format is applied after the result, so a numeric result under a date format becomes a
    // date.
    ApplyFormat(cell, h.XF);
    // Formula text is made from BIFF8 tokens only; an Excel 5.0/95 formula keeps its result.
    if (FOptions.ReadFormulas && !FBiff5) {
        // The entry is the option word, low byte first, followed by the tokens. Until FormulaPass
        // runs, the cell's formula holds the entry's decimal index, so the third formula holds
        // "2".
        QByteArray entry;
        entry.reserve(2 + tokens.size());
        entry.append(char(options & 0xFF));
        entry.append(char(options >> 8));
        entry.append(tokens);
        FFormulas.push_back(entry);
        cell->SetFormula(QByteArray::number(qulonglong(FFormulas.size() - 1)));
    }
}

void TXLSReader::HandleString() {
    // A STRING with no pending string-result FORMULA is ignored.
    if (FRow < 0 || FColumn < 0 || FXFIndex < 0) return;
    TByteCursor c = Data();
    const uint16_t cch = c.U16();
    if (FBiff5) {
        TCellText text;
        ReadCellBytes(c, std::min<size_t>(cch, c.Remaining()), text);
        TCell* cell = Cell(FRow, FColumn);
        cell->SetValue(CellValue::AnsiString(text.AnsiText));
        ApplyFormat(cell, FXFIndex);
        FRow = FColumn = FXFIndex = -1;
        return;
    }
    // The reader is pointed past the option byte, so ReadChars starts at the characters. A record
    // with no option byte is read as 8-bit.
    TContinuedReader reader(c, *this);
    const bool wide = !c.AtEnd() && (c.U8() & 0x01);
    reader.Current() = c;
    TCellText text;
    const bool complete = reader.ReadChars(cch, wide, text.Wide, text.WideText, text.AnsiText);
    TCell* cell = Cell(FRow, FColumn);
    cell->SetValue(text.Wide ? CellValue::WideString(text.WideText)
                             : CellValue::AnsiString(text.AnsiText));
    ApplyFormat(cell, FXFIndex);
    FRow = FColumn = FXFIndex = -1;
    // A string cut short by a record other than CONTINUE leaves that record to the loop.
    if (!complete) LeaveRecordToLoop();
}

void TXLSReader::HandleShrFmla() {
    // Shared formulas are kept in the parser under the sheet index, for GetFormula to use in
    // FormulaPass.
    if (FOptions.ReadFormulas && !FBiff5) PtgParser().AddSharedFormula(FCurrentSheetIndex, Data());
}

// The parser is made on first use with the file's list separator. FormulaPass and HandleDV share
// it.
TPtgParser& TXLSReader::PtgParser() {
    if (!FPtgParser)
        FPtgParser = std::make_unique<TPtgParser>(FLinkTable, QChar(FXLSFile.ListSeparator()));
    return *FPtgParser;
}

// Each sheet's formula cells are collected first, then each one's index is resolved against
// FFormulas.
void TXLSReader::FormulaPass() {
    TPtgParser& parser = PtgParser();
    TSheets& sheets = FWorkbook.Sheets();
    for (int s = 0; s < sheets.Count(); ++s) {
        std::vector<TCell*> cells;
        sheets.GetSheet(s)->Cells().ForEach([&](TCell* cell) {
            if (!cell->Formula().isEmpty()) cells.push_back(cell);
        });
        for (TCell* cell : cells) {
            bool ok = false;
            const qulonglong entry = cell->Formula().toULongLong(&ok);
            QString text;
            int rc = 1;
            if (ok && entry < FFormulas.size()) {
                const QByteArray& data = FFormulas[size_t(entry)];
                if (data.size() >= 2) {
                    // The option word is rebuilt from the entry's first two bytes, low byte first.
                    const uint16_t options = uint16_t(uint8_t(data[0]) | uint8_t(data[1]) << 8);
                    try {
                        rc = parser.GetFormula(s, cell->Row(), cell->Col(), options, data.mid(2),
                                               text);
                    } catch (const std::exception&) {
                        // An exception from the parser is treated like a failed parse.
                        rc = 1;
                    }
                }
            }
            // A return of 0 means success; the text is stored as windows-1251 bytes. On any
            // failure the formula is either raised as an error or cleared, and the cached result
            // stays.
            if (rc == 0) {
                cell->SetFormula(EncodeCp1251(text));
            } else {
                if (FOptions.RaiseErrorOnReadUnknownFormula)
                    throw EXLSError::Create(EXLS_UNKNOWNFORMULA);
                cell->SetFormula(QByteArray());
            }
        }
    }
}

}  // namespace orv::xls
