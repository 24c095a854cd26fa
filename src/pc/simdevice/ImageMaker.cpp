// Update-image writer: lays out the header, encrypts and digests it as the reader expects.
#include "simdevice/ImageMaker.h"

#include "Quillon/protocols/Blowfish.h"
#include "Quillon/protocols/Md5.h"
#include "framework/core/WideFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace {

// Assembles an update image in memory and writes byte vectors to disk. Make() prepares the
// payload, builds the protected part of the header, encrypts and digests it, and then joins text,
// padding, clear header, protected part and payload. Header numbers are stored big-endian, while
// the cipher works on little-endian words. The order of encrypting and digesting is part of the
// format and must stay.
constexpr uint32_t kMagic = 0xD38BA62C;
constexpr uint32_t kCompressed = 0x1;
constexpr uint32_t kEncrypted = 0x100;
constexpr size_t kMaxRecordsRead = 10;

void PutBigEndian16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// The bytes are widened before shifting, so that a top byte of 0x80 or more does not run into the
// sign bit of an int.
uint32_t LittleEndian32(const uint8_t* b)
{
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void PutLittleEndian32(uint8_t* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Electronic code book over 8-byte blocks, each two little-endian words with the left half second.
void Encrypt(const BlowfishContext& context, uint8_t* data, size_t length)
{
    // A tail shorter than 8 bytes would stay plain, but the parts passed here are multiples of 16
    // bytes long.
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint32_t left = LittleEndian32(data + at + 4);
        uint32_t right = LittleEndian32(data + at);
        BlowfishEncrypt(&context, &left, &right);
        PutLittleEndian32(data + at + 4, left);
        PutLittleEndian32(data + at, right);
    }
}

bool Compress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    // The largest size the result can have; compress2 replaces it with the real one, to which the
    // buffer is then cut.
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out.resize(size);
    if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    out.resize(size);
    return true;
}

} // namespace

std::vector<uint8_t> ImageMaker::Make(ImageLayout* layout) const
{
    std::vector<uint8_t> payloadBytes = payload;
    if ((flags & kCompressed) != 0 && !Compress(payload, payloadBytes)) {
        return {};
    }

    // The protected part as plain text: digest, reserved block, info block, records read.
    std::array<uint8_t, 16> reservedBlock{};
    if (reserved) {
        reservedBlock = *reserved;
    } else {
        MD5Context payloadDigest;
        MD5Init(&payloadDigest);
        MD5Update(&payloadDigest, payloadBytes.data(), payloadBytes.size());
        MD5Final(reservedBlock.data(), &payloadDigest);
    }
    std::vector<uint8_t> protectedPart(16, 0);
    protectedPart.insert(protectedPart.end(), reservedBlock.begin(), reservedBlock.end());
    PutBigEndian16(protectedPart, recordCount);
    PutBigEndian16(protectedPart, productType);
    protectedPart.push_back(versionReserved);
    protectedPart.push_back(versionMajor);
    protectedPart.push_back(versionMinor);
    protectedPart.push_back(versionBuild);
    PutBigEndian32(protectedPart, infoValue1);
    PutBigEndian32(protectedPart, infoValue2);
    const size_t recordsRead = std::min<size_t>(recordCount, kMaxRecordsRead);
    for (size_t i = 0; i < recordsRead; ++i) {
        if (i < records.size()) {
            protectedPart.insert(protectedPart.end(), records[i].begin(), records[i].end());
        } else {
            for (size_t j = 0; j < 16; ++j) {
                protectedPart.push_back(static_cast<uint8_t>(0xA0 + i * 16 + j));
            }
        }
    }

    // The digest covers the stored (encrypted) bytes after it, and is itself stored encrypted.
    BlowfishContext blowfish;
    const bool encrypted = (flags & kEncrypted) != 0;
    if (encrypted) {
        BlowfishInit(&blowfish, key.data(), static_cast<int>(key.size()));
        Encrypt(blowfish, protectedPart.data() + 16, protectedPart.size() - 16);
    }
    MD5Context md5;
    MD5Init(&md5);
    MD5Update(&md5, protectedPart.data() + 16, protectedPart.size() - 16);
    MD5Final(protectedPart.data(), &md5);
    if (encrypted) {
        Encrypt(blowfish, protectedPart.data(), 16);
    }

    std::vector<uint8_t> image(leadingText.begin(), leadingText.end());
    image.push_back(0);
    image.insert(image.end(), padding, 0);
    const size_t magicOffset = image.size();
    PutBigEndian32(image, kMagic);
    PutBigEndian32(image, 1);
    PutBigEndian32(image, flags);
    image.insert(image.end(), key.begin(), key.end());
    image.insert(image.end(), protectedPart.begin(), protectedPart.end());
    const size_t payloadOffset = image.size();
    image.insert(image.end(), payloadBytes.begin(), payloadBytes.end());

    if (layout != nullptr) {
        layout->magicOffset = magicOffset;
        layout->recordsOffset = magicOffset + 76;
        layout->payloadOffset = payloadOffset;
    }
    return image;
}

bool WriteImageFile(const wchar_t* path, const std::vector<uint8_t>& bytes)
{
    FILE* file = WideFopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing can still fail while flushing buffered bytes, so its result counts too. It stands
    // first in the condition so that the file is closed even after a failed write.
    return std::fclose(file) == 0 && written;
}
