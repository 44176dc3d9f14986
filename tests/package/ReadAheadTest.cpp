// A large part is inflated on a thread of its own while it is parsed: what the reader gets,
// byte for byte and failure for failure, is what it gets reading on its own thread.
#include <gtest/gtest.h>

#include <random>

#include "package/ZipPackage.h"
#include "support/TestPackage.h"
#include "xlsx/XLSXReader.h"

namespace orv::package {
namespace {

using xlsx::ReadFirstSheetFromBuffer;
using xlsx::test::MakeBook;
using xlsx::test::TBook;
using xlsx::test::ZipParts;

// Text that deflates poorly, so that the package's bytes are mostly this part's.
std::string NoisyText(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, ' ');
    for (char& c : s) c = char('a' + rng() % 26);
    return s;
}

struct TRead {
    std::string Bytes;
    int Last = 0;  // what the last Read returned: 0 at the end, -1 on failure
    QString Failure;
};

// Reads the whole part in chunks of varying size, with or without reading ahead.
TRead ReadPart(const QByteArray& zip, const char* part, bool ahead) {
    auto package = TZipPackage::FromBuffer(zip);
    auto stream = package->OpenPart(QString::fromUtf8(part), int64_t(1) << 30);
    if (ahead) stream->StartReadAhead();
    TRead r;
    std::mt19937 rng(7);
    std::vector<char> buf(1 << 17);
    for (;;) {
        const int n = stream->Read(buf.data(), int(1 + rng() % buf.size()));
        if (n <= 0) {
            r.Last = n;
            if (n < 0) r.Failure = QString::fromUtf8(stream->Failure().what());
            // Asking again after the end or a failure gives the same answer.
            EXPECT_EQ(stream->Read(buf.data(), 10), n);
            break;
        }
        r.Bytes.append(buf.data(), size_t(n));
    }
    return r;
}

TEST(PartReadAhead, SameBytesAndSameFailures) {
    const std::string big = NoisyText(9 << 20, 1);
    const QByteArray zip = ZipParts({{"a.xml", big}, {"small.xml", "<x/>"}});
    ASSERT_FALSE(zip.isEmpty());
    for (const char* part : {"a.xml", "small.xml"}) {
        const TRead direct = ReadPart(zip, part, false);
        const TRead ahead = ReadPart(zip, part, true);
        EXPECT_EQ(direct.Last, 0) << part;
        EXPECT_EQ(ahead.Last, 0) << part;
        EXPECT_TRUE(ahead.Bytes == direct.Bytes) << part;
    }
    EXPECT_TRUE(ReadPart(zip, "a.xml", true).Bytes == big);

    // Damaged deflate data halfway through the large part: the same bytes up to the damage,
    // then the same failure.
    QByteArray damaged = zip;
    for (int i = 0; i < 64; ++i)
        damaged[damaged.size() / 2 + i] = char(damaged[damaged.size() / 2 + i] ^ 0x5A);
    const TRead direct = ReadPart(damaged, "a.xml", false);
    const TRead ahead = ReadPart(damaged, "a.xml", true);
    EXPECT_EQ(direct.Last, -1);
    EXPECT_EQ(ahead.Last, -1);
    EXPECT_EQ(ahead.Failure, direct.Failure);
    EXPECT_TRUE(ahead.Bytes == direct.Bytes);
}

TEST(PartReadAhead, PartLeftHalfReadIsClosedCleanly) {
    const QByteArray zip = ZipParts({{"a.xml", NoisyText(12 << 20, 2)}});
    auto package = TZipPackage::FromBuffer(zip);
    for (int reads : {0, 1, 5}) {
        auto stream = package->OpenPart(QStringLiteral("a.xml"), int64_t(1) << 30);
        stream->StartReadAhead();
        char buf[4096];
        for (int i = 0; i < reads; ++i) ASSERT_GT(stream->Read(buf, sizeof buf), 0);
        // The stream goes out of scope with the worker blocked on full blocks or still busy.
    }
}

TEST(PartReadAhead, LargeSheetReadsWhole) {
    // Some 8 MiB of sheet: a number and an inline text in every row.
    constexpr int kRows = 90000;
    TBook b;
    for (int r = 1; r <= kRows; ++r)
        b.SheetData += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                       "\"><v>" + std::to_string(r * 3) + "</v></c><c r=\"B" + std::to_string(r) +
                       "\" t=\"inlineStr\"><is><t>строка " + std::to_string(r) +
                       "</t></is></c></row>";
    ASSERT_GT(b.SheetData.size(), size_t(6) << 20);
    const TSheetStore sheet = ReadFirstSheetFromBuffer(MakeBook(b));
    ASSERT_EQ(sheet.RowCount(), size_t(kRows));
    int checked = 0;
    sheet.ForEachCell([&](int row, int col, const CellValue& v) {
        if (col == 1)
            EXPECT_EQ(v.AsDouble(), row * 3.0) << row;
        else
            EXPECT_EQ(v.AsWide(), QStringLiteral("строка %1").arg(row)) << row;
        ++checked;
    });
    EXPECT_EQ(checked, 2 * kRows);
}

}  // namespace
}  // namespace orv::package
