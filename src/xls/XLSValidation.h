#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "xls/XLSCursor.h"

namespace orv::xls {

// A cell rectangle of a data validation.
struct TDVRect {
    uint16_t RowFirst = 0, RowLast = 0;
    uint16_t ColFirst = 0, ColLast = 0;
};

// A decoded DV record (one data validation of a sheet).
struct TDVData {
    uint8_t Type = 0;        // 0 any, 1 whole number, 2 decimal, 3 list, 4 date, 5 time,
                             // 6 text length, 7 custom
    uint8_t ErrorStyle = 0;  // 0 stop, 1 warning, 2 information
    uint8_t Operator = 0;    // 0 between … 7 less or equal
    uint8_t ImeMode = 0;
    bool ExplicitList = false;  // the list is given in the formula as text
    bool AllowBlank = false;
    bool SuppressDropDown = false;
    bool ShowInputMessage = false;
    bool ShowErrorMessage = false;
    QString PromptTitle, ErrorTitle, Prompt, Error;
    QByteArray Formula1Tokens, Formula2Tokens;
    std::vector<TDVRect> Ranges;
};

// Decodes the whole DV record. A record cut short raises ECursorShort.
TDVData DecodeDataValidation(TByteCursor data, int codePage);

}  // namespace orv::xls
