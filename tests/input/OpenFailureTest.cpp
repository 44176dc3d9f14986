// The cause of a workbook that cannot be opened comes from the failure's code, whichever reader
// raised it; the file's first bytes settle only what no code tells.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "input/OpenFailure.h"
#include "ods/ODSError.h"
#include "package/PackageError.h"
#include "support/TestKit.h"
#include "xls/CFile.h"
#include "xls/XLSCursor.h"
#include "xls/XLSError.h"
#include "xlsx/XLSXError.h"

namespace orv {
namespace {

using test::U;

// Each case pairs a file head with a thrown failure and the cause OpenFailureCause must give. The
// same failure can give different causes depending on the file: a compound-file open error reads
// as damage on a real compound file but as "not a workbook" on a text file, and a plain
// runtime_error is settled by the head alone (zip means damaged, the short binary head means an
// old sheet, and text means not a workbook).
TEST(OpenFailure, CauseFollowsTheCodeOfEveryReader) {
    QTemporaryDir dir;
    // Writes the given head padded with 64 bytes and returns the path, so the file's first bytes
    // are the only thing the cases vary.
    const auto write = [&](const char* name, const QByteArray& head) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(test::WriteFile(path, head + QByteArray(64, 'x')));
        return path;
    };
    const QString zip = write("book.ods", QByteArray("PK\x03\x04", 4));
    const QString cfb = write("book.xls", QByteArray::fromHex("d0cf11e0a1b11ae1"));
    const QString text = write("notes.xls", "Книга покупок");
    const QString biff4 = write("sheet.xls", QByteArray("\x09\x04\x06\x00", 4));
    // Wraps a reader error as an exception_ptr so the table can hold it. The part name and detail
    // reach the cause as "part: detail" for size caps and damage, but not for a password or a file
    // that is not a spreadsheet.
    const auto ods = [](ods::TODSErrorCode code) {
        return std::make_exception_ptr(
            ods::EODSError(code, QStringLiteral("content.xml"), QStringLiteral("detail")));
    };
    const auto package = [](package::TPackageErrorCode code) {
        return std::make_exception_ptr(package::EPackageError(
            code, QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("detail")));
    };
    // This read error carries only its code; its cause text comes from the code's own message, as
    // the merged-areas and record cases show.
    const auto xlsRead = [](xls::TXLSReadErrorCode code) {
        return std::make_exception_ptr(xls::EXLSReadError(code));
    };
    const struct {
        const char* Name;
        QString Path;
        std::exception_ptr Failure;
        const char* Cause;
    } cases[] = {
        {"ods beyond a cap", zip, ods(ods::EODS_TOO_MANY_CELLS),
         "Книга слишком велика для программы: content.xml: detail"},
        {"ods with a password", zip, ods(ods::EODS_ENCRYPTED), "Файл защищен паролем."},
        {"OpenDocument text", zip, ods(ods::EODS_NOT_SPREADSHEET),
         "Файл не является книгой (.xls, .xlsx, .ods)."},
        {"ods content", zip, ods(ods::EODS_BAD_CONTENT), "Файл поврежден: content.xml: detail"},
        {"part too large", zip, package(package::EPACKAGE_PART_TOO_LARGE),
         "Книга слишком велика для программы: xl/worksheets/sheet1.xml: detail"},
        {"bad XML", zip, package(package::EPACKAGE_BAD_XML),
         "Файл поврежден: xl/worksheets/sheet1.xml: detail"},
        {"xlsx strings", zip,
         std::make_exception_ptr(xlsx::EXLSXError(xlsx::EXLSX_TOO_MANY_STRINGS,
                                                  QStringLiteral("xl/sharedStrings.xml"),
                                                  QStringLiteral("detail"))),
         "Книга слишком велика для программы: xl/sharedStrings.xml: detail"},
        {"xls password", cfb, xlsRead(xls::EXLSREAD_BADPASSWORD), "Файл защищен паролем."},
        {"xls strong encryption", cfb, xlsRead(xls::EXLSREAD_STRONGENCRYPTION),
         "Файл зашифрован способом, который программа не поддерживает."},
        {"xls merged areas", cfb, xlsRead(xls::EXLSREAD_TOOMANYMERGEDRANGES),
         "Книга слишком велика для программы: Error: more merged areas than the reader keeps."},
        {"xls record protocol", cfb, xlsRead(xls::EXLSREAD_RECORDNOTPROCESSED),
         "Файл поврежден: Error: BIFF record can not be processed"},
        {"xls damage", cfb,
         std::make_exception_ptr(xls::EXLSError::Create(xls::EXLS_INVALIDLINKTABLE)),
         "Файл поврежден: Invalid data. Error in link table."},
        {"xls without a workbook", cfb,
         std::make_exception_ptr(
             xls::EXLSError::CreateFmt(xls::EXLS_STREAMNOTFOUND, QStringLiteral("Workbook"))),
         "Файл не является книгой (.xls, .xlsx, .ods)."},
        {"xls of Excel 2.x-4.0 in a compound file", cfb,
         std::make_exception_ptr(xls::EXLSError::Create(xls::EXLS_OLDEXCEL)),
         "Книги Excel 2.x–4.0 (BIFF2–BIFF4) не поддерживаются."},
        {"broken compound file", cfb,
         std::make_exception_ptr(xls::ECFileError(xls::ECFILE_OPEN_DOCFILE, "bad FAT")),
         "Файл поврежден: bad FAT"},
        {"text read as a compound file", text,
         std::make_exception_ptr(xls::ECFileError(xls::ECFILE_OPEN_DOCFILE, "no signature")),
         "Файл не является книгой (.xls, .xlsx, .ods)."},
        {"record cut short", cfb, std::make_exception_ptr(xls::ECursorShort(4, 8, 2)),
         "Файл поврежден: not enough bytes"},
        // A message is no code: the text of the password failure thrown as a plain error is
        // told by the file, as any failure no reader named.
        {"password text without its code", zip,
         std::make_exception_ptr(std::runtime_error(xls::kMsgBadPassword)),
         "Файл поврежден: Error: file is protected, and password is invalid!"},
        // A bare BIFF stream of Excel 2.1 to 4.0, without a container, is refused by name.
        {"bare Excel 4.0 sheet", biff4, std::make_exception_ptr(std::runtime_error("x")),
         "Книги Excel 2.x–4.0 (BIFF2–BIFF4) не поддерживаются."},
        {"plain error on a text", text, std::make_exception_ptr(std::runtime_error("x")),
         "Файл не является книгой (.xls, .xlsx, .ods)."},
    };
    // Each case reports its Name when it fails, so one loop covers them all.
    for (const auto& c : cases)
        EXPECT_EQ(OpenFailureCause(c.Path, c.Failure), U(c.Cause)) << c.Name;
}

// Every reader's failure is one base type, so a caller can take any of them alike.
TEST(OpenFailure, EveryReaderErrorIsAWorkbookError) {
    // Rethrows and catches as the common base to read its fault. Any other type falls through to
    // ADD_FAILURE and returns wfUnknown, so the remaining checks still run.
    const auto fault = [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EWorkbookError& e) {
            return e.Fault();
        } catch (...) {
        }
        ADD_FAILURE() << "not a workbook error";
        return TWorkbookFault::wfUnknown;
    };
    // A file-level error given only a message maps to wfNotRegularFile.
    EXPECT_EQ(fault(std::make_exception_ptr(EWorkbookFile(U("Файл пуст.")))),
              TWorkbookFault::wfNotRegularFile);
    EXPECT_EQ(fault(std::make_exception_ptr(
                  ods::EODSError(ods::EODS_ENCRYPTED, QString(), QStringLiteral("d")))),
              TWorkbookFault::wfPassword);
    // Codes that name no specific fault, such as a zip that cannot be opened or a stream that
    // cannot be opened, map to wfUnknown, unlike the encrypted and bad-formula codes.
    EXPECT_EQ(fault(std::make_exception_ptr(package::EPackageError(
                  package::EPACKAGE_ZIP_OPEN, QString(), QStringLiteral("d")))),
              TWorkbookFault::wfUnknown);
    EXPECT_EQ(fault(std::make_exception_ptr(xls::ECFileError(xls::ECFILE_OPEN_STREAM))),
              TWorkbookFault::wfUnknown);
    EXPECT_EQ(fault(std::make_exception_ptr(xls::EXLSError::Create(xls::EXLS_BADFORMULA))),
              TWorkbookFault::wfDamaged);
}

}  // namespace
}  // namespace orv
