#pragma once
#include <QString>
#include <cstdint>

#include "xls/XLSCursor.h"

namespace orv::xls {

// Kinds of hyperlink, kept in a cell as one character (HyperlinkType).
enum THyperlinkKind : char {
    hlkURL = 'U',       // an address on the web or a mail address
    hlkFile = 'F',      // a file on a disk or a share
    hlkLocation = 'L',  // a place in this workbook
    hlkUNC = 'N',       // a path kept as plain text
};

// A decoded HLINK record: the cells it covers, its kind and its target.
struct THyperlinkData {
    uint16_t RowFirst = 0, RowLast = 0;
    uint16_t ColFirst = 0, ColLast = 0;
    char Kind = hlkURL;
    QString Target;       // what the link opens ("http://…", "C:\…#Sheet1!A1", "Sheet2!B5")
    QString DisplayName;  // the text shown, when the record carries one
    QString Location;     // the place inside the target, when there is one
};

// Decodes the whole HLINK record. Data it cannot decode raises EXLS_INVALIDHLINK.
THyperlinkData DecodeHyperlink(TByteCursor data, int codePage);

}  // namespace orv::xls
