#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "xls/XLSCursor.h"
#include "xls/XLSSst.h"

namespace orv::xls {

// Where a shape sits: a first and a last cell with offsets (columns in 1/1024 of the column's
// width, rows in 1/256 of the row's height).
struct TMSOAnchor {
    uint16_t Col1 = 0, Dx1 = 0, Row1 = 0, Dy1 = 0;
    uint16_t Col2 = 0, Dx2 = 0, Row2 = 0, Dy2 = 0;
};

// One shape of a sheet's drawing, with what the object, text and note records told about it.
struct TMSOShape {
    enum TKind { skOther, skPicture, skComment };
    TKind Kind = skOther;
    int Sheet = 0;
    uint32_t ShapeId = 0;
    uint16_t ShapeType = 0;
    int PictureNumber = 0;  // 1-based picture of the drawing group; 0: none
    bool HasAnchor = false;
    TMSOAnchor Anchor;
    bool Confirmed = false;  // an object record followed the shape
    uint16_t ObjectId = 0;
    uint16_t ObjectType = 0;
    // Comments: the cell and author from the note record, the text and runs from the text
    // object records.
    int Row = -1, Col = -1;
    QString Author;
    QString Text;
    std::vector<TFormatRun> Runs;
};

// Gathers the drawing records of a workbook (the drawing group of the globals, each sheet's
// drawing data, object, text-object and note records) into shapes and pictures. Data it cannot
// take raises EXLS_INVALIDDRAWING.
class TMSOData {
public:
    void AddGroupData(const QByteArray& data);
    void AddDrawing(int sheet, TByteCursor data);
    void AddObject(int sheet, TByteCursor data);
    // part 0: the TXO record, 1: its text, 2: its formatting runs.
    void AddTextObject(int sheet, int part, TByteCursor data, int codePage);
    void AddNote(int sheet, TByteCursor data, int codePage);
    void DropUnconfirmed();
    void Clear();

    const std::vector<TMSOShape>& Shapes() const { return FShapes; }
    const std::vector<QByteArray>& Pictures() const { return FPictures; }

private:
    void ParseDrawing();

    std::vector<TMSOShape> FShapes;
    std::vector<QByteArray> FPictures;
    // The drawing data of the sheet being read, parsed up to FParsed.
    int FSheet = -1;
    QByteArray FDrawing;
    size_t FParsed = 0;
    int FLastShape = -1;  // shape the next object record confirms
    int FTextShape = -1;  // shape the text-object parts go to
    uint16_t FTextLength = 0;
};

// Size in pixels of an anchor: the visible widths of the columns from the first up to (not
// including) the last plus the last offset minus the first one; heights likewise. Offsets are
// rounded to whole pixels of the column or row they lie in.
void AnchorSizePx(const TMSOAnchor& a, const std::function<int(int)>& columnWidthPx,
                  const std::function<int(int)>& rowHeightPx, int& width, int& height);
int AnchorColumnOffsetPx(uint16_t dx, int columnWidthPx);
int AnchorRowOffsetPx(uint16_t dy, int rowHeightPx);

}  // namespace orv::xls
