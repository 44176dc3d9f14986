#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "xls/XLSCursor.h"

namespace orv::xls {

// Codes of built-in defined names (the one-character name of a built-in NAME record).
enum TBuiltInName : int {
    binNone = -1,
    binConsolidateArea = 0,
    binAutoOpen = 1,
    binAutoClose = 2,
    binExtract = 3,
    binDatabase = 4,
    binCriteria = 5,
    binPrintArea = 6,
    binPrintTitles = 7,
    binRecorder = 8,
    binDataForm = 9,
    binAutoActivate = 10,
    binAutoDeactivate = 11,
    binSheetTitle = 12,
    binFilterDatabase = 13,
};

// A rectangle named by a defined name (sheet-local rows and columns).
struct TXLSNameRect {
    int Sheet = 0;  // local sheet index of the reference
    uint16_t RowFrom = 0, RowTo = 0;
    uint8_t ColFrom = 0, ColTo = 0;
};

// One NAME record of the workbook. Only records whose option flags are 0 or 0x0020 are
// parsed; the others keep the defaults (sheet 0, not built-in, empty name, no rectangles).
struct TXLSDefinedName {
    uint16_t Options = 0;
    bool Parsed = false;
    QString Name;
    int SheetIndex = 0;
    int BuiltIn = binNone;
    std::vector<TXLSNameRect> Rects;
    QByteArray Tokens;  // the name's formula tokens
};

// One EXTERNSHEET entry: a supporting workbook and a range of its sheets.
struct TXLSExternSheet {
    uint16_t SupBook = 0;
    uint16_t FirstSheet = 0;  // 0xFFFE: the workbook itself; 0xFFFF: a deleted sheet
    uint16_t LastSheet = 0;
};

// One SUPBOOK record with the EXTERNNAME records that follow it.
struct TXLSSupBook {
    enum TKind { sbSelf, sbAddIn, sbExternal };
    TKind Kind = sbExternal;
    QString Path;        // referenced workbook (external only)
    QStringList Sheets;  // its sheet names (external only)
    QStringList ExternNames;
};

// The workbook's table of external references and defined names. The reader hands it the raw
// data of SUPBOOK, EXTERNSHEET, EXTERNNAME and NAME records in file order and registers every
// sheet name; the name pass and the formula parser read it back.
class TXLSLinkTable {
public:
    void Clear();

    void AddSupBook(TByteCursor data, int codePage);
    void AddExternSheet(TByteCursor data);
    void AddExternName(TByteCursor data, int codePage);
    void AddName(TByteCursor data, int codePage);
    void AddLocalSheetName(const QString& name);
    // Forgets the workbook's own sheet names and defined names (the end of a read).
    void ClearLocalDocument();

    const std::vector<TXLSDefinedName>& LocalNames() const { return FNames; }
    const std::vector<TXLSExternSheet>& ExternSheets() const { return FExternSheets; }
    const std::vector<TXLSSupBook>& SupBooks() const { return FSupBooks; }
    const QStringList& LocalSheetNames() const { return FLocalSheets; }

    // The sheet prefix of a 3-D reference ("Sheet1!", "'Мой лист'!", "Sheet1:Sheet3!",
    // "[Book.xls]Sheet1!"); false when the index is not in the table.
    bool SheetPrefix(int ixti, QString& prefix) const;
    // Text of defined name number index (1-based); false when there is none.
    bool NameText(int index, QString& text) const;
    // Text of external name number index (1-based) of the supporting workbook of ixti.
    bool ExternNameText(int ixti, int index, QString& text) const;

    // A sheet name written the way a formula needs it (quoted when it is not a plain word).
    static QString QuoteSheetName(const QString& name);
    static QString BuiltInNameText(int code);

private:
    const TXLSSupBook* SupBookOf(int ixti) const;

    std::vector<TXLSSupBook> FSupBooks;
    std::vector<TXLSExternSheet> FExternSheets;
    std::vector<TXLSDefinedName> FNames;
    QStringList FLocalSheets;
};

}  // namespace orv::xls
