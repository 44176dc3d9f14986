#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "xls/XLSCrypto.h"

using namespace orv::xls;

namespace {

std::string Hex(const uint8_t* p, size_t n) {
    return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)).toHex().toStdString();
}
std::string Hex(const TMD5Digest& d) { return Hex(d.data(), d.size()); }
QByteArray Unhex(const char* hex) { return QByteArray::fromHex(hex); }
const uint8_t* U8(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

}  // namespace

// The test suite of RFC 1321, appendix A.5.
TEST(CryptoMD5, Rfc1321Suite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890"
         "123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(MD5(c.text, strlen(c.text))), c.digest) << '"' << c.text << '"';
    }
}

// Feeding the data in pieces that cross the 64-byte block boundary gives the same digest, and
// Final starts the object afresh.
TEST(CryptoMD5, IncrementalUpdatesAndReuse) {
    const std::string text(200, 'x');
    const TMD5Digest whole = MD5(text.data(), text.size());
    TMD5 md5;
    for (size_t at = 0; at < text.size(); at += 7)
        md5.Update(text.data() + at, std::min<size_t>(7, text.size() - at));
    EXPECT_EQ(md5.Final(), whole);
    md5.Update("abc", 3);
    EXPECT_EQ(Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
}

// Known answers: the classic vectors and the first output bytes of RFC 6229 for key 0102030405.
TEST(CryptoRC4, KnownAnswers) {
    const struct {
        QByteArray key, plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
        {Unhex("0102030405"), QByteArray(16, '\0'), "b2396305f03dc027ccc3524a0a1118a8"},
    };
    for (const auto& c : cases) {
        TRC4Key key;
        RC4Init(key, U8(c.key), size_t(c.key.size()));
        QByteArray out(c.plain.size(), '\0');
        RC4Crypt(key, U8(c.plain), reinterpret_cast<uint8_t*>(out.data()), size_t(c.plain.size()));
        EXPECT_EQ(out.toHex().toStdString(), c.cipher) << c.key.toStdString();
    }
}

// The key stream continues across calls, and decrypting in place restores the text.
TEST(CryptoRC4, StreamContinuesAcrossCallsAndInPlace) {
    const QByteArray key = "Secret";
    QByteArray text = "Attack at dawn";
    TRC4Key k;
    RC4Init(k, U8(key), size_t(key.size()));
    uint8_t* p = reinterpret_cast<uint8_t*>(text.data());
    RC4Crypt(k, p, p, 5);
    RC4Crypt(k, p + 5, p + 5, size_t(text.size() - 5));
    EXPECT_EQ(text.toHex().toStdString(), "45a01f645fc35b383552544b9bf5");
    RC4Init(k, U8(key), size_t(key.size()));
    RC4Crypt(k, p, p, size_t(text.size()));
    EXPECT_EQ(text, QByteArray("Attack at dawn"));
}

// Values computed independently (Python hashlib MD5 and a separate RC4) for the default
// password and salt 00..0F.
TEST(CryptoBIFF8, DigestAndBlockKeysOfThePasswordScheme) {
    const QByteArray salt = Unhex("000102030405060708090a0b0c0d0e0f");
    const TMD5Digest digest =
        BIFF8DigestFromPassword(QString::fromUtf16(kBIFF8DefaultPassword), U8(salt));
    EXPECT_EQ(Hex(digest), "0a77b27c0a0cf12c6f767265c68fe290");
    EXPECT_EQ(QString::fromUtf16(kBIFF8DefaultPassword), QString("VelvetSweatshop"));

    // Block keys: RC4 over zeros with the key of block n equals RC4 keyed with the published
    // MD5(digest[0..4] + n) key.
    for (uint32_t block : {0u, 7u}) {
        TRC4Key fromScheme = BIFF8BlockKey(digest, block);
        const QByteArray expectedKey = Unhex(block == 0 ? "e0f0f3ab5b2c55a6fff6d99ae30691fb"
                                                        : "598ce95e7b36e6708bf7a4e349d8c0e6");
        TRC4Key reference;
        RC4Init(reference, U8(expectedKey), 16);
        uint8_t a[32] = {}, b[32] = {};
        RC4Crypt(fromScheme, a, a, sizeof a);
        RC4Crypt(reference, b, b, sizeof b);
        EXPECT_EQ(Hex(a, 32), Hex(b, 32)) << "block " << block;
    }
}

TEST(CryptoBIFF8, VerifierCheck) {
    const QByteArray salt = Unhex("000102030405060708090a0b0c0d0e0f");
    // Verifier A0..AF and its MD5, encrypted with the default password's block-0 key.
    const QByteArray verifier = Unhex("c5398ac110a2c2be380073e5a9b4b45f");
    const QByteArray verifierHash = Unhex("1839984cbf63e8d82fab9164bc3cc9fb");
    const QString velvet = QString::fromUtf16(kBIFF8DefaultPassword);

    TMD5Digest digest{};
    EXPECT_TRUE(BIFF8VerifyPassword(velvet, U8(salt), U8(verifier), U8(verifierHash), &digest));
    EXPECT_EQ(digest, BIFF8DigestFromPassword(velvet, U8(salt)));

    TMD5Digest untouched{};
    EXPECT_FALSE(BIFF8VerifyPassword("", U8(salt), U8(verifier), U8(verifierHash), &untouched));
    EXPECT_EQ(untouched, TMD5Digest{});
    EXPECT_FALSE(BIFF8VerifyPassword("velvetsweatshop", U8(salt), U8(verifier), U8(verifierHash)));
    QByteArray otherSalt = salt;
    otherSalt[15] = 0x10;
    EXPECT_FALSE(BIFF8VerifyPassword(velvet, U8(otherSalt), U8(verifier), U8(verifierHash)));
}
