#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/Progress.h"
#include "xls/XLSLinkTable.h"
#include "xls/XLSWorkbook.h"

namespace orv::xls {

// Progress of a read, between 0 and 1 (the record stream's position in its size).
using TProgressEvent = ReadProgress;

// The reader's switches, with the values a TXLSFile starts with.
struct TReaderOptions {
    bool ReadEmptyCells = true;
    bool ReadRowFormats = true;
    bool ReadColumnFormats = true;
    bool ReadFormulas = true;
    bool RaiseErrorOnReadUnknownFormula = false;
    bool ReadDrawings = true;
};

// The workbook's link table as a part the workbook owns and empties.
class TXLSLinkTablePart : public TWorkbookPart {
public:
    void Clear() override { Table.Clear(); }
    TXLSLinkTable Table;
};

// The open facade of the .xls reader: one workbook model, filled by OpenFile.
class TXLSFile {
public:
    TXLSFile();
    ~TXLSFile();
    TXLSFile(const TXLSFile&) = delete;
    TXLSFile& operator=(const TXLSFile&) = delete;

    // Reads the workbook file; every failure is raised (EXLSError, ECFileError or a plain
    // "Error: …" exception) and leaves DataFromFile false.
    void OpenFile(const QString& AFileName);
    void OpenProtectedFile(const QString& AFileName, const QString& APassword);
    // The same over the bytes of a whole file already in memory.
    void OpenBytes(const QByteArray& ABytes, const QString& APassword = QString());

    // Empties the workbook; DataFromFile becomes false.
    void Clear();

    TWorkbook& Workbook() { return *FWorkbook; }
    const TWorkbook& Workbook() const { return *FWorkbook; }
    TXLSLinkTable& LinkTable();
    bool DataFromFile() const { return FDataFromFile; }
    // What the last read could not take in although it went on (a record stream that ends
    // inside a sheet), one sentence each; empty after a whole read.
    const QStringList& Warnings() const { return FWarnings; }
    void AddWarning(const QString& AText) { FWarnings.append(AText); }
    // What the last read tells about how it read the texts (a code page it could not decode,
    // read as windows-1251), each once; empty when there is nothing to tell.
    const QStringList& Notices() const { return FNotices; }
    void AddNotice(const QString& AText) { FNotices.append(AText); }

    // Code page of 8-bit texts (names, format texts, 8-bit cell texts when shown).
    int CodePage() const { return FCodePage; }
    void SetCodePage(int ACodePage);
    // List separator of formula text.
    char ListSeparator() const { return FListSeparator; }

    TReaderOptions& ReaderOptions() { return FReaderOptions; }
    // Hears the share of the record stream read, record by record, while a file is opened.
    TProgressEvent OnProgress;

private:
    template <class F>
    void Open(F&& read);

    std::unique_ptr<TWorkbook> FWorkbook;
    TReaderOptions FReaderOptions;
    bool FDataFromFile = false;
    QStringList FWarnings;
    QStringList FNotices;
    int FCodePage = 1251;       // the ANSI code page of the systems the program is made for
    char FListSeparator = ';';  // their list separator
};

}  // namespace orv::xls
