// Tests of the digest and the cipher behind update images: RFC 1321's suite, Blowfish vectors.
#include "Quillon/protocols/Blowfish.h"
#include "Quillon/protocols/Md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two lowercase digits per byte, so a 16-byte digest gives 32 characters that compare as text with
// the expected strings, which are lowercase too.
std::string Hex(const uint8_t* bytes, size_t n)
{
    std::string out;
    // Room for two digits and the null that snprintf appends.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        // The zero padding keeps the width fixed: 0x0A becomes "0a", not "a".
        std::snprintf(two, sizeof(two), "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// Digest of `text` fed in pieces of `piece` bytes (0: all at once).
std::string Md5Hex(const std::string& text, size_t piece = 0)
{
    MD5Context context;
    MD5Init(&context);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // Zero needs its own branch, since the loop below would never advance with a step of 0.
    if (piece == 0) {
        MD5Update(&context, bytes, text.size());
    } else {
        for (size_t at = 0; at < text.size(); at += piece) {
            // The last piece is cut to what is left: 55 bytes in pieces of 16 go in as 16, 16, 16
            // and 7.
            MD5Update(&context, bytes + at, std::min(piece, text.size() - at));
        }
    }
    uint8_t digest[16];
    MD5Final(digest, &context);
    return Hex(digest, 16);
}

struct Md5Case
{
    const char* text;
    const char* digest;
};

// RFC 1321, appendix A.5.
const Md5Case kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, MatchesTheRfc1321Suite)
{
    for (const Md5Case& c : kRfc1321Suite) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Md5Hex(c.text), c.digest);
    }
}

// Updates that straddle the 64-byte blocks and the 56-byte padding limit give the same digest.
TEST(Md5, DigestDoesNotDependOnHowTheInputIsSplit)
{
    // Padding adds one byte and an 8-byte length, so 55 is the longest text that fits one block
    // (55 + 1 + 8 = 64) and 56 spills into a second. 119 and 120 are the same limit one block
    // later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            // The alphabet's period of 26 does not divide 64, so successive blocks differ: the
            // second one starts with 'm' (64 % 26 = 12).
            text += static_cast<char>('a' + i % 26);
        }
        const std::string whole = Md5Hex(text);
        // Pieces of 1 and 16 end exactly on block boundaries, while 7 and 63 cross them: with 63,
        // the second update completes the block with one byte and carries up to 62 over.
        for (size_t piece : {1u, 7u, 16u, 63u}) {
            SCOPED_TRACE(std::to_string(length) + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(Md5Hex(text, piece), whole);
        }
    }
    // The RFC's longest message, which spans two blocks, fed a byte at a time.
    EXPECT_EQ(Md5Hex(kRfc1321Suite[6].text, 1), kRfc1321Suite[6].digest);
}

TEST(Md5, DecodeReadsLittleEndianWords)
{
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0xF0, 0xDE, 0xBC, 0x9A};
    uint32_t words[2] = {};
    // The length counts bytes, not words: 8 bytes fill both words.
    MD5Decode(words, bytes, 8);
    EXPECT_EQ(words[0], 0x04030201u);
    EXPECT_EQ(words[1], 0x9ABCDEF0u);
}

struct BlowfishCase
{
    // The length varies, 8 or 16 bytes here, and is handed to BlowfishInit along with the bytes.
    std::vector<uint8_t> key;
    uint32_t plainLeft, plainRight;
    uint32_t cipherLeft, cipherRight;
};

// Published vectors: 8-byte keys, and the 16-byte key that update images use.
const BlowfishCase kBlowfishVectors[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0}, 0x00000000, 0x00000000, 0x4EF99745, 0x6198DD78},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     0xFFFFFFFF,
     0xFFFFFFFF,
     0x51866FD5,
     0xB85ECB8A},
    {{0x30, 0, 0, 0, 0, 0, 0, 0}, 0x10000000, 0x00000001, 0x7D856F9A, 0x613063F2},
    {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     0x11111111,
     0x11111111,
     0x61F9C380,
     0x2281B096},
    {{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10},
     0x01234567,
     0x89ABCDEF,
     0x0ACEAB0F,
     0xC6A0A28D},
    {{0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E,
      0x0F},
     0xFEDCBA98,
     0x76543210,
     0x93142887,
     0xEE3BE15C},
};

TEST(Blowfish, EncryptsAndDecryptsThePublishedVectors)
{
    for (const BlowfishCase& c : kBlowfishVectors) {
        SCOPED_TRACE(Hex(c.key.data(), c.key.size()));
        BlowfishContext context;
        BlowfishInit(&context, c.key.data(), static_cast<int>(c.key.size()));
        uint32_t left = c.plainLeft;
        uint32_t right = c.plainRight;
        // Both calls work in place, so the decryption below starts from the ciphertext just
        // computed, with the same context, and must arrive back at the plain halves.
        BlowfishEncrypt(&context, &left, &right);
        EXPECT_EQ(left, c.cipherLeft);
        EXPECT_EQ(right, c.cipherRight);
        BlowfishDecrypt(&context, &left, &right);
        EXPECT_EQ(left, c.plainLeft);
        EXPECT_EQ(right, c.plainRight);
    }
}

} // namespace
