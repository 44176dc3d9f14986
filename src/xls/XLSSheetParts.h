#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

// The parts of a sheet the reader fills and the program never reads back: cell coordinates
// and rectangles, page setup, window options, images, cell comments and data validations.
namespace orv::xls {

struct TCellCoord {
    uint16_t Row = 0;
    uint8_t Column = 0;
    uint8_t RelativeFlags = 0;
};
using TCellCoords = std::vector<TCellCoord>;

struct TRangeRect {
    uint16_t RowFrom = 0;
    uint16_t RowTo = 0;
    uint8_t ColumnFrom = 0;
    uint8_t ColumnTo = 0;
    uint8_t RelativeFlags = 0;

    bool Contains(int row, int col) const {
        return row >= RowFrom && row <= RowTo && col >= ColumnFrom && col <= ColumnTo;
    }
    bool operator==(const TRangeRect& o) const {
        return RowFrom == o.RowFrom && RowTo == o.RowTo && ColumnFrom == o.ColumnFrom &&
               ColumnTo == o.ColumnTo && RelativeFlags == o.RelativeFlags;
    }
};

// An ordered list of rectangles.
class TRangeRects {
public:
    virtual ~TRangeRects() = default;
    int RectsCount() const { return int(FRects.size()); }
    // std::out_of_range ("List index (n) out of bounds") outside the list.
    const TRangeRect& GetRect(int i) const;
    void SetRect(int i, const TRangeRect& r);
    void DeleteRect(int i);
    // Appends the rectangle as given (from and to are not reordered).
    int AddRect(int aRowFrom, int aRowTo, int aColumnFrom, int aColumnTo);
    int AddRectRec(const TRangeRect& r);
    void AddRangeRects(const TRangeRects& other);
    // Index of the last rectangle containing the cell, or -1.
    int FindRectContainingCellCoord(int aRow, int aColumn) const;
    void ClearRects() { FRects.clear(); }

protected:
    std::vector<TRangeRect> FRects;
};

struct TSheetWindowOptions {
    bool DisplayGrids = true;
    bool DisplayRightToLeft = false;
    bool DisplayRowColHeaders = true;
    bool DisplayZero = true;
    TCellCoord FreezePoint;
    uint8_t ZoomPercent = 100;
    bool PageBreakPreview = false;
};

struct TPageSetup {
    QString HeaderTextLeft, HeaderText, HeaderTextRight;
    QString FooterTextLeft, FooterText, FooterTextRight;
    double LeftMargin = 0.75, RightMargin = 0.75, TopMargin = 1.0, BottomMargin = 1.0;
    double HeaderMargin = 0.5, FooterMargin = 0.5;
    bool PrintRowColLabels = false;
    bool PrintGrid = false;
    bool CenterHorizontally = false;
    bool CenterVertically = false;
    uint8_t PaperSize = 9;  // A4
    uint16_t Scale = 100;
    uint16_t StartPageNum = 65535;  // automatic
    uint16_t FitPagesWidth = 1;
    uint16_t FitPagesHeight = 1;
    bool PrintPagesOrder = false;  // over, then down
    bool Orientation = false;      // SETUP bit 1 as read
    bool BlackAndWhite = false;
    bool Draft = false;
    bool RowGroupAtTop = false;
    bool ColumnGroupAtLeft = false;
    bool Zoom = true;  // scale by zoom rather than fit to pages
    TRangeRects PrintArea;
    // Rows and columns repeated on each page; From > To when none.
    int PrintTitleRowFrom = 1, PrintTitleRowTo = 0;
    int PrintTitleColumnFrom = 1, PrintTitleColumnTo = 0;
};

// A picture placed at a cell with offsets in pixels, stretched to a size in pixels.
struct TXLSImage {
    int Column = 0, Row = 0;
    int OffsetXPx = 0, OffsetYPx = 0;
    int WidthPx = 0, HeightPx = 0;
    QByteArray Data;
};

class TXLSImages {
public:
    int Count() const { return int(FItems.size()); }
    const TXLSImage& Item(int i) const { return FItems.at(std::size_t(i)); }
    void AddStretchFromStreamPx(int aColumn, int aRow, int aOffsetXPx, int aOffsetYPx, int aWidthPx,
                                int aHeightPx, const QByteArray& aData);
    void Clear() { FItems.clear(); }

private:
    std::vector<TXLSImage> FItems;
};

struct TCellComment {
    int Row = 0, Column = 0;
    QString Text;
    QString Author;
    int WidthPx = 0, HeightPx = 0;
    QByteArray RichFormat;
};

class TCellComments {
public:
    int Count() const { return int(FItems.size()); }
    const TCellComment& Item(int i) const { return FItems.at(std::size_t(i)); }
    // The comment of a cell, made when missing.
    TCellComment& CommentOf(int aRow, int aColumn);
    const TCellComment* Find(int aRow, int aColumn) const;
    void Clear() { FItems.clear(); }

private:
    std::deque<TCellComment> FItems;  // references stay valid while comments are added
};

// One data validation of a sheet, as the DV record holds it.
struct TCellValidation {
    uint8_t ValidationType = 0;  // any, whole, decimal, list, date, time, text length, custom
    uint8_t ErrorStyle = 0;      // stop, warning, information
    uint8_t Operator = 0;        // between, not between, equal, ...
    uint8_t IMEMode = 0;
    bool ExplicitList = false;
    bool AllowBlank = false;
    bool SuppressDropDown = false;
    bool ShowInputMessage = false;
    bool ShowErrorMessage = false;
    QString PromptTitle, ErrorTitle, PromptText, ErrorText;
    QString Formula1, Formula2;
    TRangeRects Ranges;
};

class TCellValidations {
public:
    int Count() const { return int(FItems.size()); }
    const TCellValidation& Item(int i) const { return FItems.at(std::size_t(i)); }
    TCellValidation& Add();
    void Clear() { FItems.clear(); }

private:
    std::deque<TCellValidation> FItems;  // references stay valid while validations are added
};

}  // namespace orv::xls
