// Update-image header reader over a file or a memory block.
#include "Quillon/protocols/UpdateImage.h"

#include "framework/core/WideFile.h"

#include <climits>
#include <cstring>

namespace {

int DefaultInflateInit(z_stream* stream)
{
    return inflateInit2(stream, 15);
}

UpdateImageInflateInit g_inflateInit = DefaultInflateInit;

void ZeroRecord(UpdateImage* image)
{
    std::memset(image, 0, sizeof(*image));
    image->sourceKind = kUpdateImageClosed;
    image->inflateStream.zalloc = Z_NULL;
    image->inflateStream.zfree = Z_NULL;
    image->inflateStream.opaque = Z_NULL;
}

uint16_t ReadBigEndian16(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// One header field through the decrypting or the plain read; false when the source ended first.
bool ReadField(uint8_t* buffer, int length, UpdateImage* image)
{
    const int got = image->encrypted ? UpdateImageReadDecrypted(buffer, length, image)
                                     : UpdateImageRead(buffer, length, image);
    return got == length;
}

// Moves the read position of a file or memory source to `offset` bytes from its start.
bool PositionSource(UpdateImage* image, long long offset)
{
    switch (image->sourceKind) {
    case kUpdateImageFile:
        return std::fseek(image->file, static_cast<long>(offset), SEEK_SET) == 0;
    case kUpdateImageMemory:
        image->cursor = image->block + offset;
        return true;
    default:
        return false;
    }
}

// The rest of an open once the source is set: header, inflate stream, payload position.
int OpenSource(UpdateImage* image)
{
    const int header = UpdateImageReadHeader(image);
    if (header < 0) {
        return header;
    }

    if ((image->flags & kUpdateImageCompressed) != 0 &&
        g_inflateInit(&image->inflateStream) != Z_OK) {
        if (image->sourceKind == kUpdateImageFile) {
            std::fclose(image->file);
            image->file = nullptr;
        }
        image->sourceKind = kUpdateImageClosed;
        return kUpdateImageNoInflate;
    }

    MD5Init(&image->md5);
    image->hashing = true;

    if (!PositionSource(image, image->payloadOffset)) {
        return kUpdateImageSeekFailed;
    }
    return image->sourceKind == kUpdateImageMemory ? 1 : kUpdateImageOk;
}

// The leading text up to its 0x00, then the padding up to the magic's first byte, which is
// returned in `first`; `consumed` counts every byte up to and with it. Read through a buffer: a
// large file that is no image must not cost a read call per byte. The source is left just after
// `first`. kUpdateImageNoMagic when the source ends first or the count would pass INT_MAX.
int FindMagicStart(UpdateImage* image, long long& consumed, uint8_t& first)
{
    uint8_t chunk[kUpdateImageScanBuffer];
    bool inText = true;
    long long before = 0; // bytes of the source ahead of the chunk
    for (;;) {
        const int got = UpdateImageRead(chunk, kUpdateImageScanBuffer, image);
        if (got <= 0) {
            return kUpdateImageNoMagic;
        }
        const long long room = INT_MAX - before;
        const int usable = got < room ? got : static_cast<int>(room);
        int at = 0;
        if (inText) {
            const void* end = std::memchr(chunk, 0, static_cast<size_t>(usable));
            at = end == nullptr ? usable
                                : static_cast<int>(static_cast<const uint8_t*>(end) - chunk) + 1;
            inText = end == nullptr;
        }
        if (!inText) {
            while (at < usable && chunk[at] == 0) {
                ++at;
            }
            if (at < usable) {
                first = chunk[at];
                consumed = before + at + 1;
                return PositionSource(image, consumed) ? 0 : kUpdateImageSeekFailed;
            }
        }
        if (usable < got) {
            return kUpdateImageNoMagic;
        }
        before += got;
    }
}

} // namespace

void SetUpdateImageInflateInit(UpdateImageInflateInit init)
{
    g_inflateInit = init != nullptr ? init : DefaultInflateInit;
}

uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

int UpdateImageOpen(UpdateImage* image, const wchar_t* path)
{
    ZeroRecord(image);
    image->file = WideFopen(path, "rb");
    if (image->file == nullptr) {
        return kUpdateImageCannotOpen;
    }
    image->sourceKind = kUpdateImageFile;
    return OpenSource(image);
}

int UpdateImageOpenMemory(UpdateImage* image, const uint8_t* data, size_t size)
{
    ZeroRecord(image);
    if (data == nullptr && size != 0) {
        return kUpdateImageCannotOpen;
    }
    image->block = data;
    image->cursor = data;
    image->blockEnd = data + size;
    image->sourceKind = kUpdateImageMemory;
    return OpenSource(image);
}

int UpdateImageClose(UpdateImage* image)
{
    // inflateEnd clears the state pointer, so a second close does nothing either.
    if (image->inflateStream.state != Z_NULL) {
        inflateEnd(&image->inflateStream);
    }
    if (image->sourceKind == kUpdateImageFile && image->file != nullptr) {
        std::fclose(image->file);
        image->file = nullptr;
    }
    image->sourceKind = kUpdateImageClosed;
    return 0;
}

int UpdateImageRead(uint8_t* buffer, int length, UpdateImage* image)
{
    if (length < 0) {
        return -1;
    }
    int got = 0;
    switch (image->sourceKind) {
    case kUpdateImageFile:
        got = static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), image->file));
        break;
    case kUpdateImageMemory: {
        const size_t left = static_cast<size_t>(image->blockEnd - image->cursor);
        const size_t count =
            left < static_cast<size_t>(length) ? left : static_cast<size_t>(length);
        if (count != 0) {
            std::memcpy(buffer, image->cursor, count);
        }
        image->cursor += count;
        got = static_cast<int>(count);
        break;
    }
    default:
        return -1;
    }
    // Only bytes the source held go into the digest.
    if (got > 0 && image->hashing) {
        MD5Update(&image->md5, buffer, static_cast<size_t>(got));
    }
    return got;
}

int UpdateImageReadDecrypted(uint8_t* buffer, int length, UpdateImage* image)
{
    if (length < 8) {
        return -1;
    }
    const int got = UpdateImageRead(buffer, length, image);
    for (int at = 0; at + 8 <= got; at += 8) {
        uint8_t* b = buffer + at;
        // Two little-endian words; the one in bytes 4 to 7 is the left half.
        uint32_t right = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        uint32_t left = static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 8) |
                        (static_cast<uint32_t>(b[6]) << 16) | (static_cast<uint32_t>(b[7]) << 24);
        BlowfishDecrypt(&image->blowfish, &left, &right);
        for (int i = 0; i < 4; ++i) {
            b[i] = static_cast<uint8_t>(right >> (8 * i));
            b[4 + i] = static_cast<uint8_t>(left >> (8 * i));
        }
    }
    return got;
}

int UpdateImageReadHeader(UpdateImage* image)
{
    switch (image->sourceKind) {
    case kUpdateImageFile:
        std::rewind(image->file);
        break;
    case kUpdateImageMemory:
        image->cursor = image->block;
        break;
    default:
        return kUpdateImageSeekFailed;
    }
    image->hashing = false;
    image->encrypted = false;

    long long consumed = 0;
    uint8_t byte = 0;
    const int found = FindMagicStart(image, consumed, byte);
    if (found < 0) {
        return found;
    }

    uint8_t fixed[12] = {byte};
    if (UpdateImageRead(fixed + 1, 11, image) != 11) {
        return kUpdateImageNoMagic;
    }
    if (ReadBigEndian32(fixed) != kUpdateImageMagic) {
        return kUpdateImageNoMagic;
    }
    image->formatVersion = ReadBigEndian32(fixed + 4);
    if (image->formatVersion != 1) {
        return kUpdateImageBadFormat;
    }
    image->flags = ReadBigEndian32(fixed + 8);

    if (UpdateImageRead(image->key, 16, image) != 16) {
        return kUpdateImageNoMagic;
    }
    if ((image->flags & kUpdateImageEncrypted) != 0) {
        BlowfishInit(&image->blowfish, image->key, 16);
        image->encrypted = true;
    }
    if (!ReadField(image->digest, 16, image)) {
        return kUpdateImageNoMagic;
    }

    // The digest covers the stored bytes from the reserved block to the last record read.
    MD5Init(&image->md5);
    image->hashing = true;

    uint8_t info[16] = {};
    if (!ReadField(image->reserved, 16, image) || !ReadField(info, 16, image)) {
        return kUpdateImageNoMagic;
    }
    image->recordCount = ReadBigEndian16(info);
    image->productType = ReadBigEndian16(info + 2);
    image->versionReserved = info[4];
    image->versionMajor = info[5];
    image->versionMinor = info[6];
    image->versionBuild = info[7];
    image->infoValue1 = ReadBigEndian32(info + 8);
    image->infoValue2 = ReadBigEndian32(info + 12);

    int recordsRead = 0;
    uint8_t record[16] = {};
    while (recordsRead < image->recordCount && recordsRead < kUpdateImageMaxRecords) {
        if (!ReadField(record, 16, image)) {
            return kUpdateImageNoMagic;
        }
        ++recordsRead;
    }

    uint8_t computed[16];
    MD5Final(computed, &image->md5);
    image->hashing = false;
    consumed += 11 + 16 + 16 + 16 + 16 + 16LL * recordsRead;
    if (consumed > INT_MAX) {
        return kUpdateImageNoMagic;
    }
    image->payloadOffset = static_cast<int>(consumed);

    if (std::memcmp(computed, image->digest, 16) != 0) {
        return kUpdateImageBadDigest;
    }
    return 16;
}
