/*
 * Opens three fixture workbooks from disk, checks that the root holds exactly the listed streams,
 * and reads the "Workbook" stream whole to compare its size and MD5 digest with the table. It then
 * walks the same stream record by record with TBIFFStream, starting from Reset, and counts all
 * records, CONTINUE records and BOF records. The walk must start with BOF, end with EOF, and its
 * headers plus data must cover every byte of the stream.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include "xls/BiffStream.h"
#include "xls/CFile.h"

using namespace orv::xls;

// Workbooks written by LibreOffice and gnumeric (tests/fixtures/cfb/make-fixtures.sh). The
// expected sizes, digests and record counts were taken with another reader (xlrd's compound
// document reader and a plain walk of the records).
TEST(CFileRealFiles, WorkbookStreamIsFoundAndWalkedToTheEnd) {
    // One row per fixture: the root's children, then the Workbook stream's size, MD5, record count
    // and CONTINUE count.
    const struct {
        const char* file;
        QList<QByteArray> streams;
        int32_t workbookSize;
        const char* workbookMD5;
        int records;
        int continues;
    } cases[] = {
        {"lo-purchase-book.xls",
         {"Workbook",
          "\x01"
          "CompObj",
          "\x01"
          "Ole",
          "\x05"
          "SummaryInformation",
          "\x05"
          "DocumentSummaryInformation"},
         2416,
         "0ce4961e34288a14f2b42fdf266a200a",
         120,
         0},
        {"gnumeric-purchase-book.xls",
         {"Workbook",
          "\x05"
          "SummaryInformation",
          "\x05"
          "DocumentSummaryInformation"},
         2822,
         "52db1726599c216bb5e3f4caf68936a0",
         146,
         0},
        // Its "Workbook" stream lives in the FAT, not the mini stream.
        {"lo-long-book.xls",
         {"Workbook",
          "\x01"
          "CompObj",
          "\x01"
          "Ole",
          "\x05"
          "SummaryInformation",
          "\x05"
          "DocumentSummaryInformation"},
         83632,
         "6b86ae2f0195a08dc0688677a74cffca",
         3705,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TCFile file(cfCreateFromFile, QString(ORVENDA_FIXTURES_DIR "/cfb/") + c.file);
        TCFileStorage* root = file.Root();
        // The count equals the list length, so the listed names are all of the root's children.
        ASSERT_EQ(root->Count(), c.streams.size());
        for (const QByteArray& name : c.streams) {
            EXPECT_NE(dynamic_cast<TCFileStream*>(root->FindItem(name)), nullptr) << name.data();
        }
        // Looked up in upper case on purpose: FindItem matches names without regard to case.
        auto* workbook = dynamic_cast<TCFileStream*>(root->FindItem("WORKBOOK"));
        ASSERT_NE(workbook, nullptr);
        ASSERT_EQ(workbook->Size(), c.workbookSize);
        QByteArray bytes(workbook->Size(), '\0');
        // A single Read must deliver the whole stream; the digest is taken over exactly those
        // bytes.
        ASSERT_EQ(workbook->Read(bytes.data(), int32_t(bytes.size())), c.workbookSize);
        const TMD5Digest md5 = MD5(bytes.constData(), size_t(bytes.size()));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(md5.data()), 16).toHex(),
                  QByteArray(c.workbookMD5));

        TBIFFStream biff(*workbook);
        biff.Reset();
        int records = 0, continues = 0, bofs = 0;
        int32_t first = -1, last = -1;
        int64_t dataBytes = 0;
        while (biff.ReadBIFFRecord()) {
            const TBIFFRecord& r = biff.BIFFRecord();
            if (first < 0) first = r.RecNum;
            last = r.RecNum;
            ++records;
            // The comparison adds 1 or 0.
            continues += r.RecNum == 0x003C;
            bofs += r.RecNum == 0x0809;
            EXPECT_EQ(r.Data().Size(), r.Size);
            // Four header bytes (identifier and length) plus the data. With no gap or tail the sum
            // equals the stream size, e.g. 2416 for lo-purchase-book.xls.
            dataBytes += 4 + r.Size;
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(continues, c.continues);
        EXPECT_EQ(bofs, 2);  // the globals and the one sheet
        EXPECT_EQ(first, 0x0809);
        EXPECT_EQ(last, 0x000A);
        EXPECT_EQ(dataBytes, c.workbookSize);  // every byte of the stream was a record
    }
}
