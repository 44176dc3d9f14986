/*
 * Keeps the rectangle lists, images, cell comments and validations of a sheet in the order they
 * were added. Rectangle access by index is bounds-checked through ListIndexError, while comments
 * are found by cell with a linear scan.
 */
#include "xls/XLSSheetParts.h"

#include "xls/XLSError.h"

namespace orv::xls {

const TRangeRect& TRangeRects::GetRect(int i) const {
    if (i < 0 || i >= RectsCount()) ListIndexError(i);
    return FRects[std::size_t(i)];
}

void TRangeRects::SetRect(int i, const TRangeRect& r) {
    if (i < 0 || i >= RectsCount()) ListIndexError(i);
    FRects[std::size_t(i)] = r;
}

void TRangeRects::DeleteRect(int i) {
    if (i < 0 || i >= RectsCount()) ListIndexError(i);
    FRects.erase(FRects.begin() + i);
}

int TRangeRects::AddRect(int aRowFrom, int aRowTo, int aColumnFrom, int aColumnTo) {
    TRangeRect r;
    // The bounds are narrowed to the field widths, so a column of 300 is stored as 44.
    r.RowFrom = uint16_t(aRowFrom);
    r.RowTo = uint16_t(aRowTo);
    r.ColumnFrom = uint8_t(aColumnFrom);
    r.ColumnTo = uint8_t(aColumnTo);
    return AddRectRec(r);
}

int TRangeRects::AddRectRec(const TRangeRect& r) {
    FRects.push_back(r);
    return RectsCount() - 1;
}

void TRangeRects::AddRangeRects(const TRangeRects& other) {
    FRects.insert(FRects.end(), other.FRects.begin(), other.FRects.end());
}

int TRangeRects::FindRectContainingCellCoord(int aRow, int aColumn) const {
    int found = -1;
    // The scan never stops early, so when rectangles overlap the highest index wins.
    for (std::size_t i = 0; i < FRects.size(); ++i)
        if (FRects[i].Contains(aRow, aColumn)) found = int(i);
    return found;
}

void TXLSImages::AddStretchFromStreamPx(int aColumn, int aRow, int aOffsetXPx, int aOffsetYPx,
                                        int aWidthPx, int aHeightPx, const QByteArray& aData) {
    FItems.push_back(TXLSImage{aColumn, aRow, aOffsetXPx, aOffsetYPx, aWidthPx, aHeightPx, aData});
}

TCellComment& TCellComments::CommentOf(int aRow, int aColumn) {
    // A linear scan finds an existing comment; otherwise a new one is appended, and the deque
    // keeps references handed out earlier valid.
    for (TCellComment& c : FItems)
        if (c.Row == aRow && c.Column == aColumn) return c;
    FItems.emplace_back();
    FItems.back().Row = aRow;
    FItems.back().Column = aColumn;
    return FItems.back();
}

const TCellComment* TCellComments::Find(int aRow, int aColumn) const {
    for (const TCellComment& c : FItems)
        if (c.Row == aRow && c.Column == aColumn) return &c;
    // A cell without a comment gives null; nothing is created.
    return nullptr;
}

TCellValidation& TCellValidations::Add() {
    FItems.emplace_back();
    return FItems.back();
}

}  // namespace orv::xls
