#pragma once
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

// MD5, RC4 and the RC4 password scheme of Excel 97-2003 workbooks ([MS-OFFCRYPTO], "RC4
// Encryption": a 16-byte salt, an encrypted verifier and its encrypted MD5 hash in FILEPASS,
// and a fresh RC4 key for every 1024-byte block of the "Workbook" stream).

namespace orv::xls {

using TMD5Digest = std::array<uint8_t, 16>;

// Incremental MD5 (RFC 1321).
class TMD5 {
public:
    TMD5();
    void Update(const void* data, size_t size);
    TMD5Digest Final();  // the object is reset afterwards

private:
    void Block(const uint8_t* p);
    uint32_t FState[4];
    uint64_t FLength;  // bytes hashed so far
    uint8_t FBuffer[64];
    size_t FFill;
};

TMD5Digest MD5(const void* data, size_t size);

// RC4 state.
struct TRC4Key {
    uint8_t S[256];
    uint8_t I = 0;
    uint8_t J = 0;
};

// Key schedule over a key of 1..256 bytes.
void RC4Init(TRC4Key& key, const uint8_t* keyBytes, size_t keySize);
// XORs size bytes with the key stream; in and out may be the same buffer.
void RC4Crypt(TRC4Key& key, const uint8_t* in, uint8_t* out, size_t size);

// The password that workbooks encrypted without a user password carry (Excel's "write
// protection" files). Part of the file format: a reader tries it when the given one fails.
extern const char16_t kBIFF8DefaultPassword[];

// Length of a block encrypted with one key.
constexpr int kBIFF8BlockSize = 1024;

// The digest of a password and salt: the MD5 of sixteen copies of (first 5 bytes of
// MD5(password as UTF-16LE), salt). Only its first 5 bytes make the block keys.
TMD5Digest BIFF8DigestFromPassword(const QString& password, const uint8_t salt[16]);

// The RC4 key of block blockNum: MD5(first 5 bytes of the digest, blockNum LE32), 16 bytes.
TRC4Key BIFF8BlockKey(const TMD5Digest& digest, uint32_t blockNum);

// Whether password opens a FILEPASS with this salt, encrypted verifier and encrypted verifier
// hash (both decrypted with one key stream of block 0; the hash must be MD5 of the verifier).
// On success *digest (when given) receives the password's digest.
bool BIFF8VerifyPassword(const QString& password, const uint8_t salt[16],
                         const uint8_t encryptedVerifier[16],
                         const uint8_t encryptedVerifierHash[16], TMD5Digest* digest = nullptr);

}  // namespace orv::xls
