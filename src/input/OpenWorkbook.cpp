/*
 * Tells a workbook's container from its first eight bytes and opens it whole with the matching
 * reader. SniffContainer serves both as OpenWorkbook's dispatch and as a probe of its own.
 * OpenWorkbook fills either Sheets for a zip or Xls for a compound file, and throws for anything
 * else.
 */
#include "input/OpenWorkbook.h"

#include <QFile>

#include "common/WorkbookError.h"
#include "ods/ODSReader.h"
#include "package/ZipPackage.h"
#include "xlsx/XLSXReader.h"

namespace orv {

TContainer SniffContainer(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EWorkbookError(TWorkbookFault::wfUnknown, "cannot open " + path.toStdString() + ": " +
                                                            file.errorString().toStdString());
    const QByteArray head = file.read(8);
    // A zip package begins with a local file header, "PK" and then bytes 3 and 4; a file shorter
    // than eight bytes fails both tests and is Unknown.
    if (head.startsWith(QByteArray("PK\x03\x04", 4))) return TContainer::Zip;
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1")) return TContainer::CompoundFile;
    return TContainer::Unknown;
}

OpenedWorkbook OpenWorkbook(const QString& path, TSheetsToRead which,
                            const ReadProgress& progress) {
    OpenedWorkbook book;
    switch (SniffContainer(path)) {
        case TContainer::Zip: {
            // .xlsx and .ods are both zip packages; the package says which it is.
            const auto zip = package::TZipPackage::FromFile(path);
            const bool ods = ods::IsOpenDocument(*zip);
            if (which == TSheetsToRead::AllSheets)
                book.Sheets = ods ? ods::ReadAllTables(*zip, {}, progress)
                                  : xlsx::ReadAllSheets(*zip, {}, progress);
            else
                book.Sheets.emplace_back(QString(), ods ? ods::ReadFirstTable(*zip, {}, progress)
                                                        : xlsx::ReadFirstSheet(*zip, {}, progress));
            return book;
        }
        case TContainer::CompoundFile:
            book.Xls = std::make_unique<xls::TXLSFile>();
            book.Xls->OnProgress = progress;
            book.Xls->OpenFile(path);
            book.Xls->OnProgress = nullptr;  // the caller's listener does not outlive the open
            return book;
        case TContainer::Unknown:
            break;
    }
    // The file's first bytes tell the user what it is (an Excel 4 sheet, a text).
    throw EWorkbookError(
        TWorkbookFault::wfUnknown,
        path.toStdString() + " is neither an .xlsx or .ods package nor an .xls file");
}

}  // namespace orv
