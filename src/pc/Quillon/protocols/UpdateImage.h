// Update-image (vup) header reader: finds, decrypts and verifies the header and reads what it
// holds.
#pragma once

#include "Quillon/protocols/Blowfish.h"
#include "Quillon/protocols/Md5.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Results of UpdateImageOpen. Callers treat every negative one alike: not a usable image.
constexpr int kUpdateImageOk = 0;
constexpr int kUpdateImageSeekFailed = -1;
constexpr int kUpdateImageNoMagic = -4; // also: the file ends inside its leading text or header
constexpr int kUpdateImageBadFormat = -5;
constexpr int kUpdateImageBadDigest = -6;
constexpr int kUpdateImageCannotOpen = -7;
constexpr int kUpdateImageNoInflate = -10;

constexpr uint32_t kUpdateImageMagic = 0xD38BA62C;
constexpr uint32_t kUpdateImageCompressed = 0x1;
constexpr uint32_t kUpdateImageEncrypted = 0x100;
// At most this many 16-byte records after the info block are read (and digested).
constexpr int kUpdateImageMaxRecords = 10;
// The leading text and padding are read in chunks of this many bytes (on the stack).
constexpr int kUpdateImageScanBuffer = 16384;

// Where the reader takes its bytes from.
constexpr int kUpdateImageClosed = 0;
constexpr int kUpdateImageFile = 1;
constexpr int kUpdateImageMemory = 3;

// Caller-owned reader state; UpdateImageOpen zeroes it. The header fields are defined once an open
// returned 0 or more, until UpdateImageClose.
struct UpdateImage
{
    uint8_t key[16];
    uint32_t flags;
    uint32_t formatVersion;

    // The info block.
    uint16_t recordCount;
    uint16_t productType;
    uint8_t versionReserved;
    uint8_t versionMajor;
    uint8_t versionMinor;
    uint8_t versionBuild;
    uint32_t infoValue1;
    uint32_t infoValue2;

    // Bytes from the start of the source to the payload.
    int payloadOffset;
    uint8_t digest[16]; // as stored, decrypted
    uint8_t reserved[16];

    z_stream inflateStream; // set up at open for compressed images only

    bool encrypted;
    BlowfishContext blowfish;
    bool hashing;
    MD5Context md5;

    int sourceKind;
    FILE* file;           // kind 1
    const uint8_t* block; // kind 3: the block, the read position and the end
    const uint8_t* cursor;
    const uint8_t* blockEnd;
};

// Zeroes the record, opens the file (wide path) and reads and verifies the header. On 0 the file
// is positioned at the payload with a fresh digest running. Call UpdateImageClose afterwards
// whatever the result.
int UpdateImageOpen(UpdateImage* image, const wchar_t* path);
// The same over `size` bytes in memory, which must outlive the record; success is 1 here.
int UpdateImageOpenMemory(UpdateImage* image, const uint8_t* data, size_t size);
// Releases the inflate stream and the source. Always 0; harmless on a closed record.
int UpdateImageClose(UpdateImage* image);

// Steps of the open, exposed for tests.
// Reads the header from the start of the source: 16 when intact, else a negative result.
int UpdateImageReadHeader(UpdateImage* image);
// Reads up to `length` bytes; the count read, or -1 when no source is open. Bytes read are added
// to the digest while hashing is on.
int UpdateImageRead(uint8_t* buffer, int length, UpdateImage* image);
// UpdateImageRead, then Blowfish decryption of each whole 8-byte block in place (each block is two
// little-endian words, the left half in bytes 4 to 7). -1 for a length below 8.
int UpdateImageReadDecrypted(uint8_t* buffer, int length, UpdateImage* image);
uint32_t ReadBigEndian32(const uint8_t* bytes);

// Test seam: how the inflate stream is set up (zlib's inflateInit2 with 15 window bits by
// default). Returns zlib's result code.
using UpdateImageInflateInit = int (*)(z_stream* stream);
void SetUpdateImageInflateInit(UpdateImageInflateInit init);
