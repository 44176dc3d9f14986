#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "xls/XLSCursor.h"

namespace orv::xls {

// Where a record's data goes on: the CONTINUE records right after it. NextContinue gives the
// data of the next record when it is a CONTINUE, and false (leaving that record to the record
// loop) when it is not or when the records have ended. The bytes stay valid until the next call.
class TContinuedSource {
public:
    virtual ~TContinuedSource() = default;
    virtual bool NextContinue(TByteCursor& data) = 0;
};

// A formatting run of a string: from character First on, font Font (as stored in the file).
struct TFormatRun {
    uint16_t First = 0;
    uint16_t Font = 0;
};

// One shared string. 8-bit strings are kept as bytes, 16-bit ones (and strings that switched
// width at a continuation) as UTF-16.
struct TSSTEntry {
    bool Wide = false;
    QString WideText;
    QByteArray AnsiText;
    std::vector<TFormatRun> Runs;  // empty when the string carried no formatting runs
    QByteArray RichFormat;         // built by the reader from Runs
    int Length() const { return Wide ? int(WideText.size()) : int(AnsiText.size()); }
};

// Reads strings that may run on into CONTINUE records: at each continuation the characters
// restart with a fresh option byte; other data (runs, extended blocks) continues as it is.
class TContinuedReader {
public:
    TContinuedReader(TByteCursor first, TContinuedSource& source) : FCur(first), FSource(source) {}

    TByteCursor& Current() { return FCur; }
    // Moves to the next CONTINUE record; false when there is none (and never again after that).
    bool NextRecord();
    // n bytes without option bytes, across continuations; false when the data ends first.
    bool ReadRaw(uint8_t* out, size_t n);
    bool SkipRaw(uint64_t n);
    // cch characters of a string whose option byte was already read (wide: bit 0 of it).
    // False when the data ended first; what was read is kept in the result.
    bool ReadChars(size_t cch, bool wide, bool& outWide, QString& wideText, QByteArray& ansiText);

private:
    TByteCursor FCur;
    TContinuedSource& FSource;
    bool FEnded = false;
};

// The SST record: all strings of the table, in file order. The first 8 bytes (string counts)
// are skipped; strings are read until the data of the record and its continuations ends.
// Returns when the next record is not a CONTINUE.
void ReadSST(TByteCursor first, TContinuedSource& source, std::vector<TSSTEntry>& table);

// The textual rich-format description of a string's runs: "first,count,font;" per run that
// covers at least one character, with the font described by describeFont(font index as
// lowered for the table). keepFontZero keeps runs of font 0; extendLast lets the last run end
// one character after the text (the conventions of cell comments).
QByteArray RichFormatText(const std::vector<TFormatRun>& runs, int textLength,
                          const std::function<QByteArray(int)>& describeFont, bool keepFontZero,
                          bool extendLast);

}  // namespace orv::xls
