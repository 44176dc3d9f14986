#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CFileTestWriter.h"
#include "xls/BiffStream.h"

using namespace orv::xls;
using orv::xls::testing::CfbWriter;

namespace {

// One record as it stands in the stream: identifier, length, data.
QByteArray Rec(uint16_t id, const QByteArray& data) {
    QByteArray r;
    r.append(char(id & 0xFF)).append(char(id >> 8));
    r.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return r + data;
}

QByteArray Fill(int size, char c) { return QByteArray(size, c); }

struct ReadRecord {
    int32_t id;
    int32_t size;
    QByteArray data;
};

// A container whose "Workbook" stream holds the given bytes, and a record stream over it.
class BiffFixture : public ::testing::Test {
protected:
    TBIFFStream& Open(const QByteArray& workbook) {
        CfbWriter w;
        w.AddStream(CfbWriter::kRoot, "Workbook", workbook);
        file = TCFile::CreateFromBytes(w.Build());
        stream = dynamic_cast<TCFileStream*>(file->Root()->FindItem("Workbook"));
        biff = std::make_unique<TBIFFStream>(*stream);
        biff->Reset();
        return *biff;
    }

    // Every record up to the end of the records.
    std::vector<ReadRecord> ReadToEnd() {
        std::vector<ReadRecord> out;
        while (biff->ReadBIFFRecord()) {
            TBIFFRecord& r = biff->BIFFRecord();
            EXPECT_EQ(r.Data().Position(), 0);
            out.push_back({r.RecNum, r.Size, r.Data().Bytes()});
        }
        return out;
    }

    std::unique_ptr<TCFile> file;
    TCFileStream* stream = nullptr;
    std::unique_ptr<TBIFFStream> biff;
};

}  // namespace

// Records cross block boundaries as if the stream were flat: a header split 1+3 bytes across
// the first boundary, data spanning three boundaries, records longer than the format's 8224
// bytes, an empty record, and a CONTINUE that stays a record of its own.
TEST_F(BiffFixture, RecordsAcrossBlocksReadAsAFlatStream) {
    const QByteArray first = Fill(1019, 'a');     // its record ends at offset 1023
    const QByteArray spanning = Fill(3000, 'b');  // header at 1023..1026, data to 4026
    const QByteArray huge = Fill(10000, 'c');
    QByteArray bytes = Rec(0x0809, first) + Rec(0x00FC, spanning) + Rec(0x003C, "cont") +
                       Rec(0x0022, {}) + Rec(0x0204, huge) + Rec(0x000A, {});
    ASSERT_EQ(Rec(0x0809, first).size(), 1023);
    Open(bytes);
    const std::vector<ReadRecord> records = ReadToEnd();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].data, first);
    EXPECT_EQ(records[1].id, 0x00FC);
    EXPECT_EQ(records[1].size, 3000);
    EXPECT_EQ(records[1].data, spanning);
    EXPECT_EQ(records[2].id, 0x003C);
    EXPECT_EQ(records[2].data, QByteArray("cont"));
    EXPECT_EQ(records[3].id, 0x0022);
    EXPECT_EQ(records[3].size, 0);
    EXPECT_TRUE(records[3].data.isEmpty());
    EXPECT_EQ(records[4].data, huge);
    EXPECT_EQ(records[5].id, 0x000A);
    // The stream is read in whole blocks; at the end the position is the stream's size.
    EXPECT_EQ(biff->Size(), bytes.size());
    EXPECT_EQ(biff->Position(), bytes.size());
    EXPECT_FALSE(biff->ReadBIFFRecord());
}

// The stream's length is not a multiple of 1024 and the read ends cleanly at its end. Records of
// identifier 0 (zero-length ones written among a sheet's records, or zero padding) are records
// like any other, and the records after them are read.
TEST_F(BiffFixture, ShortLastBlockAndZeroIdentifier) {
    const QByteArray records = Rec(0x0809, Fill(1500, 'x')) + Rec(0x000A, {});
    Open(records);
    EXPECT_EQ(ReadToEnd().size(), 2u);

    Open(records + Rec(0x0000, {}) + Rec(0x0000, "zz") + Rec(0x0203, "after"));
    const auto read = ReadToEnd();
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[2].id, 0x0000);
    EXPECT_EQ(read[3].data, QByteArray("zz"));
    EXPECT_EQ(read[4].id, 0x0203);
    EXPECT_EQ(read[4].data, QByteArray("after"));
}

// A record whose length runs past the end of the stream ends the records; those before stand.
// The zero tail of a short last block is not taken as record bytes.
TEST_F(BiffFixture, RecordRunningPastTheEnd) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"within the last block", Rec(0x0809, "bof") + Rec(0x0203, "12345").left(8)},
        {"past the last block",
         Rec(0x0809, Fill(1000, 'x')) + Rec(0x0203, Fill(100, 'y')).left(50)},
        {"header cut", Rec(0x0809, "bof") + QByteArray("\x03\x02\x08", 3)},
        {"identifier cut", Rec(0x0809, "bof") + QByteArray("\x03", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.bytes);
        const auto read = ReadToEnd();
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].id, 0x0809);
    }
}

TEST_F(BiffFixture, EmptyStreamHasNoRecords) {
    Open({});
    EXPECT_FALSE(biff->ReadBIFFRecord());
    EXPECT_EQ(biff->Size(), 0);
}

namespace {

// Encrypts a stream the way Excel does after FILEPASS: every 1024-byte block is XORed with the
// key stream of its own block key; the record headers stay plain but use up key stream.
QByteArray EncryptAfter(const QByteArray& plain, int encryptFrom, const TMD5Digest& digest) {
    QByteArray out = plain;
    // Mark the header positions of the records from encryptFrom on.
    std::vector<bool> header(size_t(plain.size()), false);
    for (int at = 0; at + 4 <= plain.size();) {
        const int len = uint8_t(plain[at + 2]) | (uint8_t(plain[at + 3]) << 8);
        for (int k = 0; k < 4; ++k) header[size_t(at + k)] = true;
        at += 4 + len;
    }
    for (int block = 0; block * 1024 < plain.size(); ++block) {
        TRC4Key key = BIFF8BlockKey(digest, uint32_t(block));
        uint8_t stream[1024] = {};
        RC4Crypt(key, stream, stream, sizeof stream);
        for (int i = 0; i < 1024 && block * 1024 + i < plain.size(); ++i) {
            const int at = block * 1024 + i;
            if (at >= encryptFrom && !header[size_t(at)]) out[at] = char(out[at] ^ stream[i]);
        }
    }
    return out;
}

}  // namespace

// Decryption switched on in the middle of the first block: the rest of that block and every
// later block are decrypted with their own keys, headers taken raw.
TEST_F(BiffFixture, DecryptionSwitchedOnMidBlock) {
    const uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const TMD5Digest digest =
        BIFF8DigestFromPassword(QString::fromUtf16(kBIFF8DefaultPassword), salt);
    const QByteArray head = Rec(0x0809, Fill(16, 'h')) + Rec(0x002F, Fill(54, 'p'));
    const QByteArray sst = Fill(2500, 's');  // spans blocks 0, 1 and 2
    const QByteArray plain = head + Rec(0x0085, "sheet") + Rec(0x00FC, sst) +
                             Rec(0x003C, "continued") + Rec(0x0022, {}) + Rec(0x000A, {});
    const QByteArray encrypted = EncryptAfter(plain, int(head.size()), digest);
    ASSERT_NE(encrypted, plain);

    Open(encrypted);
    ASSERT_TRUE(biff->ReadBIFFRecord());
    ASSERT_TRUE(biff->ReadBIFFRecord());
    EXPECT_EQ(biff->BIFFRecord().RecNum, 0x002F);
    EXPECT_FALSE(biff->BIFF8Encryption());
    biff->SetBIFF8Encryption(digest);
    EXPECT_TRUE(biff->BIFF8Encryption());
    const auto read = ReadToEnd();
    ASSERT_EQ(read.size(), 5u);
    EXPECT_EQ(read[0].id, 0x0085);
    EXPECT_EQ(read[0].data, QByteArray("sheet"));
    EXPECT_EQ(read[1].id, 0x00FC);
    EXPECT_EQ(read[1].data, sst);
    EXPECT_EQ(read[2].data, QByteArray("continued"));
    EXPECT_EQ(read[3].size, 0);
    EXPECT_EQ(read[4].id, 0x000A);

    // Without the switch the same bytes come out scrambled.
    Open(encrypted);
    const auto raw = ReadToEnd();
    ASSERT_GE(raw.size(), 3u);
    EXPECT_NE(raw[2].data, QByteArray("sheet"));
}

// ---- TEasyStream ----

TEST(BiffEasyStream, FixedSizeReadsNeedAllTheirBytes) {
    TEasyStream s;
    s.Assign(QByteArray::fromHex("0102030405060708090a"));
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t d = 0;
    int32_t i = 0;
    EXPECT_TRUE(s.ReadByte(b));
    EXPECT_EQ(b, 0x01);
    EXPECT_TRUE(s.ReadWord(w));
    EXPECT_EQ(w, 0x0302);
    EXPECT_TRUE(s.ReadDWord(d));
    EXPECT_EQ(d, 0x07060504u);
    EXPECT_EQ(s.ReadableSize(), 3);
    // Three bytes left for a four-byte read: the low three bytes change, the read fails.
    i = int32_t(0xAABBCCDD);
    EXPECT_FALSE(s.ReadInt(i));
    EXPECT_EQ(uint32_t(i), 0xAA0A0908u);
    EXPECT_EQ(s.ReadableSize(), 0);
    EXPECT_FALSE(s.ReadByte(b));
    EXPECT_EQ(b, 0x01);

    s.SetPosition(9);
    w = 0xFFFF;
    EXPECT_FALSE(s.ReadWord(w));
    EXPECT_EQ(w, 0xFF0A);

    s.SetPosition(0);
    int32_t negative = 0;
    s.Assign(QByteArray::fromHex("feffffff"));
    EXPECT_TRUE(s.ReadInt(negative));
    EXPECT_EQ(negative, -2);
}

TEST(BiffEasyStream, StringsBytesAndSkipping) {
    TEasyStream s;
    s.Assign("abcdef");
    QByteArray text = "keep";
    EXPECT_FALSE(s.ReadString(text, 7));  // too long: nothing changes
    EXPECT_EQ(text, QByteArray("keep"));
    EXPECT_EQ(s.Position(), 0);
    EXPECT_TRUE(s.ReadString(text, 2));
    EXPECT_EQ(text, QByteArray("ab"));
    EXPECT_TRUE(s.ReadString(text, 0));
    EXPECT_TRUE(text.isEmpty());

    char buf[8] = {};
    EXPECT_FALSE(s.ReadBytes(buf, 8));  // only four left: they are read, the call fails
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("cdef"));
    EXPECT_EQ(s.ReadableSize(), 0);

    s.SetPosition(1);
    s.SkipBytes(10);  // past the end
    EXPECT_EQ(s.Position(), 11);
    EXPECT_EQ(s.ReadableSize(), -5);
    EXPECT_FALSE(s.ReadBytes(buf, 1));
    EXPECT_FALSE(s.ReadString(text, 0));  // past the end not even nothing can be read
    EXPECT_EQ(s.Position(), 11);
}

TEST(BiffEasyStream, WritesGrowTheStream) {
    TEasyStream s;
    s.WriteByte(0x01);
    s.WriteWord(0x0302);
    s.WriteDWord(0x07060504);
    s.WriteBytes("xy", 2);
    EXPECT_EQ(s.Bytes(), QByteArray::fromHex("01020304050607") + "xy");
    EXPECT_EQ(s.Position(), 9);
    s.SetPosition(1);
    s.WriteWord(0xFFFF);  // overwrites in place
    EXPECT_EQ(s.Size(), 9);
    EXPECT_EQ(s.Bytes().toHex(), QByteArray("01ffff04050607") + QByteArray("xy").toHex());
}

// ---- Real encrypted workbooks ----

namespace {

struct FilePass {
    uint8_t salt[16], verifier[16], verifierHash[16];
};

// The records of a fixture's "Workbook" stream; at FILEPASS the password that verifies (the
// given one, else the default one) switches decryption on.
struct Walk {
    bool verified = false;
    bool defaultPasswordUsed = false;
    std::vector<int32_t> ids;
    QByteArray sheetRecord, sst;
};

Walk WalkFixture(const char* name, const QString& password) {
    Walk walk;
    TCFile file(cfCreateFromFile, QString(ORVENDA_FIXTURES_DIR "/cfb/") + name);
    auto* workbook = dynamic_cast<TCFileStream*>(file.Root()->FindItem("Workbook"));
    EXPECT_NE(workbook, nullptr);
    if (!workbook) return walk;
    TBIFFStream biff(*workbook);
    biff.Reset();
    while (biff.ReadBIFFRecord()) {
        TBIFFRecord& r = biff.BIFFRecord();
        if (r.RecNum == 0x0085) walk.sheetRecord = r.Data().Bytes();
        if (r.RecNum == 0x00FC) walk.sst = r.Data().Bytes();
        if (r.RecNum != 0x002F) {
            walk.ids.push_back(r.RecNum);
            continue;
        }
        uint16_t type = 0, major = 0, minor = 0;
        FilePass fp;
        EXPECT_TRUE(r.Data().ReadWord(type) && r.Data().ReadWord(major) &&
                    r.Data().ReadWord(minor) && r.Data().ReadBytes(fp.salt, 16) &&
                    r.Data().ReadBytes(fp.verifier, 16) && r.Data().ReadBytes(fp.verifierHash, 16));
        EXPECT_EQ(type, 1);   // RC4
        EXPECT_EQ(minor, 1);  // the standard (not CryptoAPI) header
        TMD5Digest digest{};
        const QString fallback = QString::fromUtf16(kBIFF8DefaultPassword);
        if (BIFF8VerifyPassword(password, fp.salt, fp.verifier, fp.verifierHash, &digest)) {
            walk.verified = true;
        } else if (BIFF8VerifyPassword(fallback, fp.salt, fp.verifier, fp.verifierHash, &digest)) {
            walk.verified = walk.defaultPasswordUsed = true;
        } else {
            return walk;
        }
        biff.SetBIFF8Encryption(digest);
    }
    return walk;
}

}  // namespace

// LibreOffice's RC4-encrypted copies of lo-purchase-book.xls decrypt to the same records.
TEST(BiffRealFiles, EncryptedWorkbooksDecryptToThePlainRecords) {
    const Walk plain = WalkFixture("lo-purchase-book.xls", "");
    ASSERT_EQ(plain.ids.size(), 120u);
    const QByteArray romashka(reinterpret_cast<const char*>(u"Ромашка"), 14);
    ASSERT_TRUE(plain.sst.contains(romashka));

    const Walk byDefault = WalkFixture("lo-encrypted-default.xls", "");
    EXPECT_TRUE(byDefault.defaultPasswordUsed);
    const Walk byPassword = WalkFixture("lo-encrypted-password.xls", QString::fromUtf8("пароль"));
    EXPECT_TRUE(byPassword.verified);
    EXPECT_FALSE(byPassword.defaultPasswordUsed);
    for (const Walk* w : {&byDefault, &byPassword}) {
        EXPECT_EQ(w->ids, plain.ids);
        EXPECT_TRUE(w->sst.contains(romashka));
        // The stream offset at the start of BOUNDSHEET is stored unencrypted by writers and so
        // comes out scrambled; the reader does not use it. The rest is plain.
        EXPECT_TRUE(w->sheetRecord.endsWith("purchase-book"));
        EXPECT_EQ(w->sheetRecord.mid(4), plain.sheetRecord.mid(4));
    }

    const Walk wrong = WalkFixture("lo-encrypted-password.xls", "");
    EXPECT_FALSE(wrong.verified);
    EXPECT_EQ(wrong.ids.size(), 1u);  // BOF, then FILEPASS refused
}
