/*
 * Implements MD5 and RC4 and, on them, the RC4 password scheme of Excel 97-2003 workbooks. TMD5
 * gathers input into a 64-byte buffer and compresses each block as it fills; Final pads, appends
 * the bit length and resets the object. The BIFF8 functions chain these: password and salt give a
 * digest, the digest and a block number give an RC4 key, and BIFF8VerifyPassword checks a verifier
 * with the key of block 0.
 */
#include "xls/XLSCrypto.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orv::xls {

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n is always taken from kShift (4 to 23), never 0 or 32, so both shifts stay within the width of
// uint32_t.
uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

TMD5::TMD5() : FState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, FLength(0), FFill(0) {}

void TMD5::Block(const uint8_t* p) {
    uint32_t m[16];
    // Message words are read little-endian as MD5 requires, whatever the host's byte order.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(p[4 * i]) | (uint32_t(p[4 * i + 1]) << 8) | (uint32_t(p[4 * i + 2]) << 16) |
               (uint32_t(p[4 * i + 3]) << 24);
    uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each 16-step round has its own boolean function and order of message words; e.g. step 17
        // of the second round takes word (5*17+1)%16 = 6.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        // The registers move one place each step (a takes d, d takes c, c takes b), and only b
        // receives the newly mixed value.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding the block's result into the running state is what chains one block to the next.
    FState[0] += a;
    FState[1] += b;
    FState[2] += c;
    FState[3] += d;
}

void TMD5::Update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    FLength += size;
    while (size > 0) {
        // take stops at the end of the 64-byte buffer; e.g. with 60 bytes buffered and 10 given, 4
        // complete a block and 6 start the next.
        const size_t take = std::min(size, sizeof FBuffer - FFill);
        std::memcpy(FBuffer + FFill, p, take);
        FFill += take;
        p += take;
        size -= take;
        if (FFill == sizeof FBuffer) {
            Block(FBuffer);
            FFill = 0;
        }
    }
}

TMD5Digest TMD5::Final() {
    // The length is taken before padding, because the padding goes through Update and raises
    // FLength.
    const uint64_t bits = FLength * 8;
    const uint8_t pad = 0x80;
    Update(&pad, 1);
    // Padding with 0x80 then zeros until 56 bytes are buffered leaves room for the 8-byte length;
    // e.g. a 60-byte message gets 0x80 at 60 and then 59 zeros, spilling into a second block.
    const uint8_t zero = 0;
    while (FFill != 56) Update(&zero, 1);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) lengthBytes[i] = uint8_t(bits >> (8 * i));
    // The length goes low byte first, and this Update fills the buffer to exactly 64, so the last
    // block is compressed inside it.
    Update(lengthBytes, 8);
    TMD5Digest out;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) out[size_t(4 * i + k)] = uint8_t(FState[i] >> (8 * k));
    *this = TMD5();
    return out;
}

TMD5Digest MD5(const void* data, size_t size) {
    TMD5 md5;
    md5.Update(data, size);
    return md5.Final();
}

void RC4Init(TRC4Key& key, const uint8_t* keyBytes, size_t keySize) {
    for (int i = 0; i < 256; ++i) key.S[i] = uint8_t(i);
    key.I = 0;
    key.J = 0;
    // A zero-length key leaves the identity permutation and skips the modulo by zero below.
    if (keySize == 0) return;
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // j wraps modulo 256 through uint8_t and key bytes repeat cyclically; e.g. a 16-byte key
        // uses byte i%16 at step i.
        j = uint8_t(j + key.S[i] + keyBytes[size_t(i) % keySize]);
        std::swap(key.S[i], key.S[j]);
    }
}

void RC4Crypt(TRC4Key& key, const uint8_t* in, uint8_t* out, size_t size) {
    uint8_t i = key.I, j = key.J;
    for (size_t n = 0; n < size; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + key.S[i]);
        std::swap(key.S[i], key.S[j]);
        out[n] = in[n] ^ key.S[uint8_t(key.S[i] + key.S[j])];
    }
    key.I = i;
    key.J = j;
}

const char16_t kBIFF8DefaultPassword[] = u"VelvetSweatshop";

TMD5Digest BIFF8DigestFromPassword(const QString& password, const uint8_t salt[16]) {
    TMD5 md5;
    for (const QChar ch : password) {
        // Each QChar is hashed as two bytes, low first, so the password enters MD5 as UTF-16LE
        // with no terminator.
        const uint8_t unit[2] = {uint8_t(ch.unicode()), uint8_t(ch.unicode() >> 8)};
        md5.Update(unit, 2);
    }
    const TMD5Digest h0 = md5.Final();
    // Sixteen passes of 5 digest bytes plus the 16-byte salt make one 336-byte message.
    for (int n = 0; n < 16; ++n) {
        md5.Update(h0.data(), 5);
        md5.Update(salt, 16);
    }
    return md5.Final();
}

TRC4Key BIFF8BlockKey(const TMD5Digest& digest, uint32_t blockNum) {
    uint8_t input[9];
    std::memcpy(input, digest.data(), 5);
    // The block number follows the 5 digest bytes little-endian; e.g. block 1 adds 01 00 00 00.
    for (int i = 0; i < 4; ++i) input[5 + i] = uint8_t(blockNum >> (8 * i));
    const TMD5Digest hash = MD5(input, sizeof input);
    TRC4Key key;
    RC4Init(key, hash.data(), hash.size());
    return key;
}

bool BIFF8VerifyPassword(const QString& password, const uint8_t salt[16],
                         const uint8_t encryptedVerifier[16],
                         const uint8_t encryptedVerifierHash[16], TMD5Digest* digest) {
    const TMD5Digest passwordDigest = BIFF8DigestFromPassword(password, salt);
    TRC4Key key = BIFF8BlockKey(passwordDigest, 0);
    uint8_t verifier[16];
    uint8_t verifierHash[16];
    RC4Crypt(key, encryptedVerifier, verifier, 16);
    // The hash is decrypted with the continuing key stream, bytes 16 to 31, not a restarted key.
    RC4Crypt(key, encryptedVerifierHash, verifierHash, 16);
    const TMD5Digest expected = MD5(verifier, 16);
    if (std::memcmp(expected.data(), verifierHash, 16) != 0) return false;
    // The digest is written only on success, so a wrong password leaves the caller's value
    // untouched.
    if (digest) *digest = passwordDigest;
    return true;
}

}  // namespace orv::xls
