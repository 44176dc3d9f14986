#include "xls/XLSFile.h"

#include "xls/XLSReader.h"

namespace orv::xls {

TXLSFile::TXLSFile() : FWorkbook(std::make_unique<TWorkbook>(1)) {
    FWorkbook->SetLinkTable(std::make_unique<TXLSLinkTablePart>());
    FWorkbook->SetCodePage(FCodePage);
}

TXLSFile::~TXLSFile() = default;

TXLSLinkTable& TXLSFile::LinkTable() {
    return static_cast<TXLSLinkTablePart*>(FWorkbook->LinkTable())->Table;
}

void TXLSFile::SetCodePage(int ACodePage) {
    FCodePage = ACodePage;
    FWorkbook->SetCodePage(ACodePage);
}

void TXLSFile::Clear() {
    FWorkbook->Clear();
    FDataFromFile = false;
    FWarnings.clear();
    FNotices.clear();
}

// One read: a reader bound to this facade, freed whether or not the read raised; the data
// count as read from the file only when the read returned normally.
template <class F>
void TXLSFile::Open(F&& read) {
    FDataFromFile = false;
    TXLSReader reader(*this);
    reader.OnProgress = OnProgress;
    read(reader);
    FDataFromFile = true;
}

void TXLSFile::OpenFile(const QString& AFileName) { OpenProtectedFile(AFileName, QString()); }

void TXLSFile::OpenProtectedFile(const QString& AFileName, const QString& APassword) {
    Open([&](TXLSReader& r) { r.ReadFromFile(AFileName, APassword, FReaderOptions); });
}

void TXLSFile::OpenBytes(const QByteArray& ABytes, const QString& APassword) {
    Open([&](TXLSReader& r) { r.ReadFromBytes(ABytes, APassword, FReaderOptions); });
}

}  // namespace orv::xls
