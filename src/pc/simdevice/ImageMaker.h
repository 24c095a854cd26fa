// Writer of update images (vup) for tests, the virtual device's checks and the demo.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where the parts of a made image lie, in bytes from its start.
struct ImageLayout
{
    size_t magicOffset = 0;   // the magic number
    size_t recordsOffset = 0; // the first record (the end of the info block)
    size_t payloadOffset = 0; // the payload, after the records the reader reads
};

// Describes one image; Make() writes it with the digest the reader checks. Header fields not
// given here (magic, format version 1) are always the valid ones: tests that need a broken image
// change the bytes afterwards, at the offsets of the layout.
struct ImageMaker
{
    std::string leadingText = "Talvenex software update"; // written as is, then one 0x00
    size_t padding = 0;                                   // 0x00 bytes before the magic
    uint32_t flags = 0; // 0x1: the payload is zlib-compressed here; 0x100: the header is encrypted
    std::array<uint8_t, 16> key{};
    // Unset: the MD5 of the payload as stored, by which the virtual device checks that the whole
    // image arrived (the program does not interpret the block).
    std::optional<std::array<uint8_t, 16>> reserved;
    uint16_t recordCount = 0;
    uint16_t productType = 0;
    uint8_t versionReserved = 0;
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    uint8_t versionBuild = 0;
    uint32_t infoValue1 = 0;
    uint32_t infoValue2 = 0;
    // The records written (at most 10, the ones the reader reads); missing ones are filled with a
    // pattern of their index.
    std::vector<std::array<uint8_t, 16>> records;
    std::vector<uint8_t> payload; // compressed (zlib stream) before writing when flags bit 0 is set

    // The image bytes; `layout`, when given, receives where its parts lie. Empty when the payload
    // cannot be compressed.
    std::vector<uint8_t> Make(ImageLayout* layout = nullptr) const;
};

// Writes `bytes` to a file opened by wide path; false when it cannot be written completely.
bool WriteImageFile(const wchar_t* path, const std::vector<uint8_t>& bytes);
