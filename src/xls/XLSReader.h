#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "xls/BiffStream.h"
#include "xls/CFile.h"
#include "xls/XLSCursor.h"
#include "xls/XLSDrawing.h"
#include "xls/XLSError.h"
#include "xls/XLSFile.h"
#include "xls/XLSFormat.h"
#include "xls/XLSFormula.h"
#include "xls/XLSLimits.h"
#include "xls/XLSSst.h"
#include "xls/XLSText.h"

namespace orv::xls {

// BIFF8 record identifiers the reader knows by name.
namespace rec {
constexpr uint16_t kFormula = 0x0006;
constexpr uint16_t kEOF = 0x000A;
constexpr uint16_t kPassword = 0x0013;
constexpr uint16_t kHeader = 0x0014;
constexpr uint16_t kFooter = 0x0015;
constexpr uint16_t kExternSheet = 0x0017;
constexpr uint16_t kName = 0x0018;
constexpr uint16_t kNote = 0x001C;
constexpr uint16_t kDateMode = 0x0022;
constexpr uint16_t kExternName = 0x0023;
constexpr uint16_t kLeftMargin = 0x0026;
constexpr uint16_t kRightMargin = 0x0027;
constexpr uint16_t kTopMargin = 0x0028;
constexpr uint16_t kBottomMargin = 0x0029;
constexpr uint16_t kPrintHeaders = 0x002A;
constexpr uint16_t kPrintGridLines = 0x002B;
constexpr uint16_t kFilePass = 0x002F;
constexpr uint16_t kFont = 0x0031;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kCodePage = 0x0042;
constexpr uint16_t kPane = 0x0041;
constexpr uint16_t kObj = 0x005D;
constexpr uint16_t kColInfo = 0x007D;
constexpr uint16_t kWsBool = 0x0081;
constexpr uint16_t kHCenter = 0x0083;
constexpr uint16_t kVCenter = 0x0084;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kPalette = 0x0092;
constexpr uint16_t kScl = 0x00A0;
constexpr uint16_t kSetup = 0x00A1;
constexpr uint16_t kMulRk = 0x00BD;
constexpr uint16_t kMulBlank = 0x00BE;
constexpr uint16_t kRString = 0x00D6;
constexpr uint16_t kXF = 0x00E0;
constexpr uint16_t kMergedCells = 0x00E5;
constexpr uint16_t kMsoDrawingGroup = 0x00EB;
constexpr uint16_t kMsoDrawing = 0x00EC;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kLabelSst = 0x00FD;
constexpr uint16_t kSupBook = 0x01AE;
constexpr uint16_t kTxo = 0x01B6;
constexpr uint16_t kHLink = 0x01B8;
constexpr uint16_t kDV = 0x01BE;
constexpr uint16_t kBlank = 0x0201;
constexpr uint16_t kNumber = 0x0203;
constexpr uint16_t kLabel = 0x0204;
constexpr uint16_t kBoolErr = 0x0205;
constexpr uint16_t kString = 0x0207;
constexpr uint16_t kRow = 0x0208;
constexpr uint16_t kWindow2 = 0x023E;
constexpr uint16_t kRK = 0x027E;
constexpr uint16_t kFormat = 0x041E;
constexpr uint16_t kFormula4 = 0x0406;  // the BIFF4 identifier, written into BIFF8 by some tools
constexpr uint16_t kShrFmla = 0x04BC;
constexpr uint16_t kBOF = 0x0809;
constexpr uint16_t kFeatHeadr = 0x0867;
}  // namespace rec

// The number an RK value stands for.
double DecodeRK(uint32_t rk);

// The part of the workbook a record feeds. The record table gives each handled record its part
// and says what a fault in the record does; a part the book's cells do not need can be dropped.
enum class TRecordPart : uint8_t {
    Substream,    // BOF and EOF: where the globals and each sheet begin and end
    Encryption,   // the password that decrypts the rest of the stream
    Workbook,     // sheet list, date system, code page
    Strings,      // the shared-string table
    Formats,      // fonts, cell formats, number formats, palette
    Cells,        // cell values, formula results and their tokens
    Formulas,     // shared formulas
    Layout,       // rows, columns, merged ranges
    Window,       // panes, zoom, display options
    PageSetup,    // margins, headers and footers, print options
    Protection,   // password hashes and protection options
    Links,        // external references and defined names
    Drawings,     // pictures, comments and text objects
    Hyperlinks,   // hyperlinks on cells
    Validations,  // data validations
    Count
};

// Reads one workbook into its facade: the container, the record loop with its handlers, and
// the passes that need the whole workbook. Lives for one read.
//
// The record loop, the record table and the order of the final passes are in XLSReader.cpp;
// the handlers and final passes of each family are in the XLSReader*.cpp files named below.
class TXLSReader : private TContinuedSource {
public:
    explicit TXLSReader(TXLSFile& AXLSFile);
    ~TXLSReader() override;

    void ReadFromFile(const QString& AFileName, const QString& APassword,
                      const TReaderOptions& AOptions);
    void ReadFromStream(QIODevice* AStream, const QString& APassword,
                        const TReaderOptions& AOptions);
    void ReadFromBytes(const QByteArray& ABytes, const QString& APassword,
                       const TReaderOptions& AOptions);

    // 8 for a compound file with a "Workbook" stream, else 0; never raises.
    static uint8_t GetFileVersion(const QString& AFileName);
    // 0: not encrypted, or encrypted with the default password; 10: another password is
    // needed; -1: an encryption this reader does not read.
    static int GetFileProtectionMethod(const QString& AFileName);

    TProgressEvent OnProgress;

    using THandler = void (TXLSReader::*)();

private:
    friend struct TRecordTable;
    void Read(TCFile& cfile, const QString& APassword, const TReaderOptions& AOptions);
    void RecordLoop(TCFile& cfile);
    void WarnIfShort();
    void FinalPasses();
    bool Fetch();
    bool ContinuationFetch(bool acceptDrawingGroup = false);
    bool NextContinue(TByteCursor& data) override;
    void Dispatch();
    bool PartDropped(TRecordPart part) const { return FDroppedParts & PartBit(part); }
    void DropPart(TRecordPart part) { FDroppedParts |= PartBit(part); }
    static uint32_t PartBit(TRecordPart part) { return uint32_t(1) << unsigned(part); }
    TByteCursor Data() const;
    // A handler uses up its record. One that read ahead to find where its data ends says
    // this last: the record it reached is not its own, and the loop hands it out next.
    void LeaveRecordToLoop() { FRecordLeftToLoop = true; }

    TSheet& CurrentSheet();
    TCell* Cell(int row, int col) { return CurrentSheet().Cells().GetCell(row, col); }

    // What set the code page of 8-bit texts: a CODEPAGE record, whose word holds over the
    // fonts' character set, a font (the first whose character set names a code page), or
    // nothing yet.
    enum class TCodePageSource : uint8_t { None, Font, Record };

    // Substreams and encryption (XLSReader.cpp).
    void HandleBOF();
    void HandleEOF();
    void HandleFilePass();
    // The workbook's sheets, settings and protection (XLSReaderSheets.cpp).
    void HandleBoundSheet();
    void HandleDateMode();
    void HandleCodePage();
    void UseCodePage(int codePage, TCodePageSource source);
    void HandlePassword();
    void HandleFeatHeadr();
    void HandleMergedCells();
    void HandleRow();
    void HandleColInfo();
    void HandlePane();
    void HandleScl();
    void HandleWindow2();
    // Page setup (XLSReaderPageSetup.cpp).
    void HandleHeaderFooter();
    void HandleMargin();
    void HandlePrintFlag();
    void HandleSetup();
    void HandleWsBool();
    // Shared strings (XLSReaderStrings.cpp).
    void HandleSST();
    QByteArray FontDescription(int font);
    // Fonts, cell formats and number formats (XLSReaderFormats.cpp).
    void HandleFont();
    void HandleXF();
    void HandleFormat();
    void HandlePalette();
    // Cells and formulas (XLSReaderCells.cpp).
    TBaseValueType BaseValueType(int xf);
    void SetNumber(int row, int col, int xf, double value);
    void ApplyFormat(TCell* cell, int xf);
    void SetText(int row, int col, int xf, const TCellText& text);
    void MakeBlank(int row, int col, int xf);
    void HandleNumber();
    void HandleRK();
    void HandleMulRK();
    void HandleLabel();
    void HandleLabelSST();
    void HandleBlank();
    void HandleMulBlank();
    void HandleBoolErr();
    void HandleFormula();
    void HandleString();
    void HandleShrFmla();
    TPtgParser& PtgParser();
    void FormulaPass();
    // External references, defined names, hyperlinks and validations (XLSReaderLinks.cpp).
    void HandleExternSheet();
    void HandleName();
    void HandleExternName();
    void HandleSupBook();
    void HandleHLink();
    void HandleDV();
    void NamePass();
    // Drawings, comments and text objects (XLSReaderDrawings.cpp).
    void HandleMsoDrawingGroup();
    void HandleMsoDrawing();
    void HandleObj();
    void HandleTxo();
    void HandleNote();
    void DrawingPass();

    TXLSFile& FXLSFile;
    TWorkbook& FWorkbook;
    TXLSLinkTable& FLinkTable;
    TReaderOptions FOptions;
    QString FPassword;
    int FCodePage;
    TCodePageSource FCodePageSource = TCodePageSource::None;
    std::unique_ptr<TBIFFStream> FWorkbookStream;
    TBIFFRecord* FBIFFRecord = nullptr;
    bool FRecordsEnded = false;

    int32_t FBOFEOFCounter = 0;
    // The depth of the BOF that opened a chart, macro or module substream; its records (a
    // chart's cached series among them) are no cells of the book. 0: none is open.
    int32_t FForeignSubstreamDepth = 0;
    // The parts left out after a fault, one bit per TRecordPart.
    uint32_t FDroppedParts = 0;
    bool FGlobalSubstreamRead = false;
    int32_t FCurrentSheetIndex = 0;
    TSheet* FCurrentSheet = nullptr;
    int32_t FCurrentSheetOf = -1;  // index FCurrentSheet was looked up for
    // An Excel 5.0/95 workbook (BIFF5 or BIFF7): byte strings, the older FONT, FORMAT and XF
    // forms, no shared strings.
    bool FBiff5 = false;
    bool FBIFFRecordProcessed = false;
    uint8_t FBIFFRecordFetchCount = 0;
    bool FRecordLeftToLoop = false;  // set by LeaveRecordToLoop during one dispatch
    bool FFontRecordsExist = false;
    bool FXFRecordsExist = false;
    int32_t FRow = -1, FColumn = -1, FXFIndex = -1;
    // The base value type of each XF met so far (kUnknownType: not yet looked up), forgotten
    // whenever an XF or FORMAT record changes the tables.
    static constexpr uint8_t kUnknownType = 0xFF;
    std::vector<uint8_t> FBaseValueTypes;
    int FMergedRanges = 0;                                        // merged ranges read so far
    int64_t FHyperlinkBudget = TXLSLimits::kHyperlinkCellVisits;  // cell visits still allowed

    // The shared strings live in the workbook's shared values from FSSTBase on, FSSTCount of
    // them; FSSTRich holds their rich-format texts (empty when none has formatting runs).
    uint32_t FSSTBase = 0;
    uint32_t FSSTCount = 0;
    std::vector<QByteArray> FSSTRich;
    std::unique_ptr<TPtgParser> FPtgParser;
    std::vector<QByteArray> FFormulas;
    TMSOData FMSOData;
};

}  // namespace orv::xls
