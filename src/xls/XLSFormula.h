#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "xls/XLSCursor.h"
#include "xls/XLSLinkTable.h"

namespace orv::xls {

// Turns the formula tokens of a FORMULA, SHRFMLA, DV or NAME record into formula text
// ("=SUM(A1:B2)"). References to other sheets and defined names go through the link table.
// A token it does not know makes the whole formula fail; nothing is guessed.
class TPtgParser {
public:
    // Result codes of GetFormula.
    enum TResult {
        prOk = 0,
        prTruncated,
        prUnknownToken,
        prUnknownFunction,
        prBadReference,
        prNoSharedFormula,
        prStackError
    };

    TPtgParser(const TXLSLinkTable& links, QChar listSeparator);

    // Keeps the data of a SHRFMLA record for the formulas of a sheet that point at it.
    void AddSharedFormula(int sheet, TByteCursor data);
    size_t SharedFormulaCount() const { return FShared.size(); }

    // The formula text of tokens at (row, col) of a sheet; prOk and the text, or a failure code.
    int GetFormula(int sheet, int row, int col, uint16_t options, const QByteArray& tokens,
                   QString& text) const;

    // Text of a column ("A", "IV") and of a reference ("$B$3").
    static QString ColumnText(int col);
    static QString CellText(int row, int col, bool rowRelative, bool colRelative);

private:
    struct TShared {
        int Sheet;
        uint16_t RowFirst, RowLast;
        uint8_t ColFirst, ColLast;
        QByteArray Tokens;
    };
    struct TParse;  // one formula's operand stack and its steps, by family of tokens
    int Parse(int sheet, int row, int col, const QByteArray& tokens, bool shared, QString& text,
              int depth) const;

    const TXLSLinkTable& FLinks;
    QChar FListSeparator;
    std::vector<TShared> FShared;
};

}  // namespace orv::xls
