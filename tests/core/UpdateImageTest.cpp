// Tests of the update-image reader over images written by the image maker, from files and memory.
#include "Quillon/protocols/UpdateImage.h"
#include "core/support/TempFolder.h"
#include "simdevice/ImageMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// A folder of its own for the files a test writes, removed afterwards.
class UpdateImageFiles : public testsupport::TempFolderTest
{
protected:
    // Writes `bytes` to a new file and returns its wide path.
    std::wstring Write(const Bytes& bytes, const std::wstring& name = L"")
    {
        // An unnamed file gets the next number, image1, image2 and so on, so a test that writes
        // many images in a loop never reuses a path within its folder.
        std::wstring path = PathOf(name.empty() ? L"image" + std::to_wstring(++m_count) : name);
        EXPECT_TRUE(WriteImageFile(path.c_str(), bytes));
        return path;
    }

    int m_count = 0;
};

// Builds the intact image that the cases start from and then vary. Its text has 29 bytes, then
// come its 0x00 and 3 bytes of padding, so the magic lies at 33, the records at 33 + 76 = 109 and
// the payload at 109 + 3 * 16 = 157. The fields hold differing values, so that a mixed-up field or
// byte order shows in ExpectOpened.
ImageMaker BaseMaker()
{
    ImageMaker m;
    m.leadingText = "Talvenex software update v2.5";
    m.padding = 3;
    std::array<uint8_t, 16> reserved{};
    for (uint8_t i = 0; i < 16; ++i) {
        // The cast keeps the low eight bits: i = 6 gives 301, stored as 45.
        m.key[i] = static_cast<uint8_t>(0x31 * i + 7);
        reserved[i] = static_cast<uint8_t>(0xC0 + i);
    }
    m.reserved = reserved;
    m.recordCount = 3;
    m.productType = 0x0123;
    m.versionReserved = 0x07;
    m.versionMajor = 2;
    m.versionMinor = 5;
    m.versionBuild = 17;
    m.infoValue1 = 0x11223344;
    m.infoValue2 = 0x55667788;
    for (int i = 0; i < 300; ++i) {
        m.payload.push_back(static_cast<uint8_t>(i * 7 / 3));
    }
    return m;
}

// One image and the result of opening it. `configure` runs before the image is made, so its
// settings are covered by a matching digest; `change` runs on the finished bytes, and the digest
// is not made anew.
struct ReadCase
{
    const char* name;
    std::function<void(ImageMaker&)> configure;
    // Changes the made bytes; the layout tells where the parts lie.
    std::function<void(Bytes&, const ImageLayout&)> change;
    int expected; // the file open's result; a memory open succeeds with 1 instead of 0
};

// XOR with a value other than zero is certain to change the byte, whatever it held. at() throws
// for an offset past the end, so a wrong offset in a case cannot write outside the image.
void Flip(Bytes& b, size_t at)
{
    b.at(at) ^= 0x5A;
}

const auto kAsIs = [](Bytes&, const ImageLayout&) {};
const auto kBase = [](ImageMaker&) {};
// Replaces the whole flags word. The value is captured by copy because the returned function is
// kept in the case table and runs long after this call has ended.
auto Flags(uint32_t flags)
{
    return [flags](ImageMaker& m) { m.flags = flags; };
}
// A leading text of `length` bytes without 0x00, then its 0x00 and `padding` more.
auto Leading(size_t length, size_t padding)
{
    return [length, padding](ImageMaker& m) {
        m.leadingText.assign(length, 'T');
        m.padding = padding;
    };
}
// Taken from the reader's own buffer size, so the cases at chunk borders stay at the borders when
// that size changes.
constexpr size_t kChunk = kUpdateImageScanBuffer;

// Results: 0 is an intact image, -4 no magic where the padding ends, -5 another format version, -6
// a digest that does not match. Counted from the magic, the version is at 4, the flags at 8, the
// key at 12, the digest at 28, the reserved block at 44, the info block at 60 and the 16-byte
// records at 76. Text, plain key and payload lie outside the digest, so changing them still gives
// 0.
const ReadCase kReadCases[] = {
    {"Plain", kBase, kAsIs, 0},
    {"EmptyTextThenManyZeros",
     [](ImageMaker& m) {
         m.leadingText.clear();
         m.padding = 1000;
     },
     kAsIs, 0},
    {"EmptyTextNoPadding",
     [](ImageMaker& m) {
         // Only the text's own 0x00 is left, so the magic starts at offset 1, the earliest place
         // where it is found.
         m.leadingText.clear();
         m.padding = 0;
     },
     kAsIs, 0},
    {"NoRecords", [](ImageMaker& m) { m.recordCount = 0; }, kAsIs, 0},
    {"TwelveRecordsReadsTen", [](ImageMaker& m) { m.recordCount = 12; }, kAsIs, 0},
    // What follows the tenth record is payload to the reader, outside the digest.
    {"TwelveRecordsByteAfterTheTenthChanged", [](ImageMaker& m) { m.recordCount = 12; },
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.recordsOffset + 160); }, 0},
    {"TwelveRecordsTenthChanged", [](ImageMaker& m) { m.recordCount = 12; },
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.recordsOffset + 159); }, -6},
    {"Encrypted", Flags(0x100), kAsIs, 0},
    {"Compressed", Flags(0x1), kAsIs, 0},
    {"EncryptedAndCompressed", Flags(0x101), kAsIs, 0},
    {"OtherFlagBitsIgnored", Flags(0xFFFFFEFE), kAsIs, 0},
    {"EncryptedTwelveRecords",
     [](ImageMaker& m) {
         m.flags = 0x100;
         m.recordCount = 12;
     },
     kAsIs, 0},

    {"TextChanged", kBase, [](Bytes& b, const ImageLayout&) { Flip(b, 4); }, 0},
    {"KeyChanged", kBase, [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset + 17); }, 0},
    {"PayloadChanged", kBase, [](Bytes& b, const ImageLayout& l) { Flip(b, l.payloadOffset + 9); },
     0},
    {"EncryptedTextChanged", Flags(0x100), [](Bytes& b, const ImageLayout&) { Flip(b, 0); }, 0},
    {"EncryptedPayloadChanged", Flags(0x101),
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.payloadOffset); }, 0},

    {"DigestChanged", kBase, [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset + 28); },
     -6},
    {"ReservedChanged", kBase,
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset + 44 + 15); }, -6},
    {"InfoChanged", kBase, [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset + 60 + 9); },
     -6},
    {"RecordChanged", kBase,
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.recordsOffset + 16 * 2 + 15); }, -6},
    {"EncryptedReservedChanged", Flags(0x100),
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset + 44); }, -6},
    {"EncryptedInfoChanged", Flags(0x100),
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset + 60 + 3); }, -6},
    {"EncryptedRecordChanged", Flags(0x100),
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.recordsOffset + 20); }, -6},
    // The key decrypts the stored digest, so in an encrypted image it is covered after all.
    {"EncryptedKeyChanged", Flags(0x100),
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset + 12); }, -6},

    {"WrongMagic", kBase, [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset + 3); }, -4},
    {"FormatVersion2", kBase, [](Bytes& b, const ImageLayout& l) { b[l.magicOffset + 7] = 2; }, -5},
    {"FormatVersion0x100", kBase,
     [](Bytes& b, const ImageLayout& l) {
         // The version is stored high byte first: 00 00 01 00 is 0x100. A reader that took the
         // last two bytes in the other order would see 1 and accept the image.
         b[l.magicOffset + 6] = 1;
         b[l.magicOffset + 7] = 0;
     },
     -5},
    // Without a 0x00 before it the magic is read as leading text.
    {"NoLeadingText",
     [](ImageMaker& m) {
         // The made image has a single 0x00 before the magic, and the change erases it. The layout
         // is then one too high, which does no harm because its offsets are used again only after
         // a successful open.
         m.leadingText.clear();
         m.padding = 0;
     },
     [](Bytes& b, const ImageLayout&) { b.erase(b.begin()); }, -4},
    // An image without payload ends exactly where the header ends: still intact.
    {"NoPayload", kBase, [](Bytes& b, const ImageLayout& l) { b.resize(l.payloadOffset); }, 0},

    // The text and padding are read in chunks; the header may start anywhere against them.
    {"TextEndsAChunk", Leading(kChunk - 1, 0), kAsIs, 0},
    {"TextEndStartsAChunk", Leading(kChunk, 0), kAsIs, 0},
    {"MagicStraddlesChunks", Leading(kChunk - 2, 0), kAsIs, 0},
    {"PaddingEndsAChunk", Leading(kChunk - 2, 1), kAsIs, 0},
    {"PaddingAcrossChunks", Leading(3, 2 * kChunk + 5), kAsIs, 0},
    {"LongTextEncrypted",
     [](ImageMaker& m) {
         // Leading returns a function, which is called here at once on this maker; the flags are
         // then set on top of it.
         Leading(3 * kChunk + 7, 2)(m);
         m.flags = 0x100;
     },
     kAsIs, 0},
    {"WrongMagicAtAChunkEnd", Leading(kChunk - 2, 0),
     [](Bytes& b, const ImageLayout& l) { Flip(b, l.magicOffset); }, -4},
};

class UpdateImageReader : public UpdateImageFiles
{
protected:
    // Checks what a successful open leaves in the record.
    static void ExpectOpened(const UpdateImage& image, const ImageMaker& m, const ImageLayout& l,
                             const Bytes& bytes)
    {
        EXPECT_EQ(image.formatVersion, 1u);
        EXPECT_EQ(image.flags, m.flags);
        // The count is kept as stored: it is 12 in the cases with twelve records, although only
        // ten of them are read.
        EXPECT_EQ(image.recordCount, m.recordCount);
        EXPECT_EQ(image.productType, m.productType);
        EXPECT_EQ(image.versionReserved, m.versionReserved);
        EXPECT_EQ(image.versionMajor, m.versionMajor);
        EXPECT_EQ(image.versionMinor, m.versionMinor);
        EXPECT_EQ(image.versionBuild, m.versionBuild);
        EXPECT_EQ(image.infoValue1, m.infoValue1);
        EXPECT_EQ(image.infoValue2, m.infoValue2);
        // Compared with the file's bytes and not with the maker's key, since KeyChanged alters the
        // stored key and still opens.
        EXPECT_EQ(std::memcmp(image.key, bytes.data() + l.magicOffset + 12, 16), 0); // as stored
        // The maker's plain value is right for encrypted images too, so this also shows that the
        // block was decrypted. BaseMaker must have set `reserved`, which is dereferenced here.
        EXPECT_EQ(std::memcmp(image.reserved, m.reserved->data(), 16), 0);
        EXPECT_EQ(image.encrypted, (m.flags & 0x100) != 0);
        EXPECT_EQ(static_cast<size_t>(image.payloadOffset), l.payloadOffset);
        EXPECT_TRUE(image.hashing);
        // The inflate stream exists exactly for compressed images.
        EXPECT_EQ(image.inflateStream.state != nullptr, (m.flags & 0x1) != 0);
    }
};

// Opens each case from a file and from memory and expects the same outcome, apart from the
// differing success values. Close is called after failed opens as well, and must return 0 there
// too.
TEST_F(UpdateImageReader, OpensImagesFromFilesAndMemory)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        // A new maker for each case, so that no setting carries over to the next one.
        ImageMaker maker = BaseMaker();
        c.configure(maker);
        ImageLayout layout;
        Bytes bytes = maker.Make(&layout);
        ASSERT_FALSE(bytes.empty());
        // The offsets in the case table rely on this header size: 4 + 4 + 4 + 16 + 16 + 16 + 16 =
        // 76. The test stops here if it differs, because the changes would hit other fields.
        ASSERT_EQ(layout.recordsOffset, layout.magicOffset + 76);
        c.change(bytes, layout);

        UpdateImage fromFile;
        const int fileResult = UpdateImageOpen(&fromFile, Write(bytes).c_str());
        EXPECT_EQ(fileResult, c.expected);
        if (fileResult == 0) {
            ExpectOpened(fromFile, maker, layout, bytes);
            EXPECT_EQ(fromFile.sourceKind, kUpdateImageFile);
            // Wherever the chunked search for the header ended, the stream must stand on the first
            // payload byte, from which the next read goes on.
            EXPECT_EQ(std::ftell(fromFile.file), static_cast<long>(layout.payloadOffset));
        }
        EXPECT_EQ(UpdateImageClose(&fromFile), 0);
        EXPECT_EQ(fromFile.sourceKind, kUpdateImageClosed);
        EXPECT_EQ(fromFile.inflateStream.state, nullptr);

        UpdateImage fromMemory;
        const int memoryResult = UpdateImageOpenMemory(&fromMemory, bytes.data(), bytes.size());
        EXPECT_EQ(memoryResult, c.expected == 0 ? 1 : c.expected);
        if (memoryResult == 1) {
            ExpectOpened(fromMemory, maker, layout, bytes);
            // The cursor points into the caller's buffer, so `bytes` has to outlive the opened
            // image.
            EXPECT_EQ(fromMemory.cursor, bytes.data() + layout.payloadOffset);
        }
        EXPECT_EQ(UpdateImageClose(&fromMemory), 0);
    }
}

// A file that ends before its header does gets -4, wherever it ends.
TEST_F(UpdateImageReader, FilesEndingInsideTheHeaderAreNotImages)
{
    struct Cut
    {
        const char* where;
        std::function<size_t(const ImageLayout&)> length;
    };
    // Lengths in the base image, whose magic is at 33: 30 is just past the text's 0x00, 32 lacks
    // one byte of padding, and 156 lacks the last byte of the last record. One byte more would be
    // an intact image without payload.
    const Cut cuts[] = {
        {"empty file", [](const ImageLayout&) { return size_t{0}; }},
        {"in the leading text", [](const ImageLayout&) { return size_t{5}; }},
        {"after the text's 0x00", [](const ImageLayout& l) { return l.magicOffset - 3; }},
        {"in the padding", [](const ImageLayout& l) { return l.magicOffset - 1; }},
        {"in the magic", [](const ImageLayout& l) { return l.magicOffset + 2; }},
        {"in the format version", [](const ImageLayout& l) { return l.magicOffset + 6; }},
        {"in the flags", [](const ImageLayout& l) { return l.magicOffset + 11; }},
        {"in the key", [](const ImageLayout& l) { return l.magicOffset + 20; }},
        {"in the digest", [](const ImageLayout& l) { return l.magicOffset + 30; }},
        {"in the reserved block", [](const ImageLayout& l) { return l.magicOffset + 52; }},
        {"in the info block", [](const ImageLayout& l) { return l.magicOffset + 75; }},
        {"in a record", [](const ImageLayout& l) { return l.recordsOffset + 20; }},
        {"in the last record", [](const ImageLayout& l) { return l.payloadOffset - 1; }},
    };
    // Both kinds are cut, since an encrypted header has to be decrypted on the way and must fail
    // with the same result.
    for (uint32_t flags : {0u, 0x100u}) {
        ImageMaker maker = BaseMaker();
        maker.flags = flags;
        ImageLayout layout;
        const Bytes whole = maker.Make(&layout);
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(std::string(cut.where) + (flags != 0 ? ", encrypted" : ""));
            const Bytes bytes(whole.begin(), whole.begin() + cut.length(layout));
            UpdateImage image;
            EXPECT_EQ(UpdateImageOpen(&image, Write(bytes).c_str()), -4);
            EXPECT_EQ(UpdateImageClose(&image), 0);
            // For the empty cut data() may be null with a size of 0, and that must give -4 as
            // well. The record is used again right after its close, without being set up anew.
            EXPECT_EQ(UpdateImageOpenMemory(&image, bytes.data(), bytes.size()), -4);
            EXPECT_EQ(UpdateImageClose(&image), 0);
        }
    }
}

// A large file that is no image (a video, say) gets -4 however its bytes fall.
TEST_F(UpdateImageReader, LargeFilesWithoutAHeaderAreNotImages)
{
    constexpr size_t kSize = 4 << 20;
    Bytes noZero(kSize);
    for (size_t i = 0; i < kSize; ++i) {
        // Runs through 1 to 251 and starts over (i = 250 gives 251, i = 251 gives 1), so no byte
        // is 0x00 and the text never ends.
        noZero[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    Bytes zerosAfterText = noZero;
    std::fill(zerosAfterText.begin() + 1000, zerosAfterText.end(), 0);
    Bytes noMagicAfterPadding = noZero;
    // The run of 40 zeros begins three bytes before a chunk border, so the padding crosses it; the
    // bytes after the run are not the magic.
    std::fill_n(noMagicAfterPadding.begin() + 3 * kChunk - 3, 40, 0);
    // The cases refer to the vectors above instead of copying 4 MiB each, so those must live as
    // long as the table.
    struct Case
    {
        const char* what;
        const Bytes& bytes;
    };
    const Case cases[] = {{"no 0x00 anywhere", noZero},
                          {"only 0x00 after the text", zerosAfterText},
                          {"no magic after the padding", noMagicAfterPadding}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateImage image;
        EXPECT_EQ(UpdateImageOpen(&image, Write(c.bytes).c_str()), -4);
        // After -4 the record still counts as an open file, unlike after -7 or -10, so the caller
        // has to close it.
        EXPECT_EQ(image.sourceKind, kUpdateImageFile);
        EXPECT_EQ(UpdateImageClose(&image), 0);
        EXPECT_EQ(UpdateImageOpenMemory(&image, c.bytes.data(), c.bytes.size()), -4);
        EXPECT_EQ(UpdateImageClose(&image), 0);
    }
}

// The first byte already ends an empty text, and all the rest is padding that runs to the end of
// the file.
TEST_F(UpdateImageReader, AllZeroFileIsNotAnImage)
{
    const Bytes zeros(64 * 1024, 0);
    UpdateImage image;
    EXPECT_EQ(UpdateImageOpen(&image, Write(zeros).c_str()), -4);
    EXPECT_EQ(image.sourceKind, kUpdateImageFile);
    EXPECT_EQ(UpdateImageClose(&image), 0);
    EXPECT_EQ(image.sourceKind, kUpdateImageClosed);
}

// The name mixes German letters, the euro sign and Japanese, so converting it to a single-byte
// code page on the way would lose characters and the file would not be found.
TEST_F(UpdateImageReader, OpensByWidePath)
{
    ImageMaker maker = BaseMaker();
    const std::wstring path = Write(maker.Make(), L"Bild \u00e4\u00df\u20ac \u65e5\u672c.vup");
    UpdateImage image;
    EXPECT_EQ(UpdateImageOpen(&image, path.c_str()), 0);
    EXPECT_EQ(image.productType, 0x0123);
    EXPECT_EQ(UpdateImageClose(&image), 0);
}

// The inflate stream set up at open takes the payload as the maker compressed it (zlib wrapper).
TEST_F(UpdateImageReader, CompressedPayloadInflatesThroughTheOpenedStream)
{
    ImageMaker maker = BaseMaker();
    maker.flags = 0x101;
    UpdateImage image;
    ASSERT_EQ(UpdateImageOpen(&image, Write(maker.Make()).c_str()), 0);

    uint8_t stored[4096];
    // One read must return the whole compressed payload, because inflate is called only once. The
    // 300 payload bytes leave ample room in the buffer. No decryption step is needed here,
    // although flag 0x100 is set.
    const int got = UpdateImageRead(stored, sizeof(stored), &image);
    ASSERT_GT(got, 0);
    // The 16 spare bytes let output that is too long show up in total_out and fail the comparison,
    // instead of being cut to the right size.
    Bytes inflated(maker.payload.size() + 16);
    image.inflateStream.next_in = stored;
    image.inflateStream.avail_in = static_cast<uInt>(got);
    image.inflateStream.next_out = inflated.data();
    image.inflateStream.avail_out = static_cast<uInt>(inflated.size());
    // With Z_FINISH, Z_STREAM_END means that the whole stream was there and its zlib checksum
    // matched.
    EXPECT_EQ(inflate(&image.inflateStream, Z_FINISH), Z_STREAM_END);
    inflated.resize(image.inflateStream.total_out);
    EXPECT_EQ(inflated, maker.payload);

    EXPECT_EQ(UpdateImageClose(&image), 0);
    EXPECT_EQ(image.inflateStream.state, nullptr);
    EXPECT_EQ(UpdateImageClose(&image), 0); // a second close is harmless
}

// Restores the default inflate set-up when a test ends.
struct InflateInitOverride
{
    explicit InflateInitOverride(UpdateImageInflateInit init) { SetUpdateImageInflateInit(init); }
    // Also runs when a failed ASSERT leaves the test early, so later tests do not inherit the
    // override.
    ~InflateInitOverride() { SetUpdateImageInflateInit(nullptr); }
};

TEST_F(UpdateImageReader, CloseAfterAFailedOpenChangesNothing)
{
    UpdateImage image;
    // Fills the record with garbage, so the open itself must set what Close looks at, even when it
    // fails.
    std::memset(&image, 0xEE, sizeof(image));
    EXPECT_EQ(UpdateImageOpen(&image, (m_dir.wstring() + L"/missing.vup").c_str()), -7);
    EXPECT_EQ(image.sourceKind, kUpdateImageClosed);
    UpdateImage before;
    // Copies the raw bytes, padding included; a plain assignment need not copy padding, and the
    // memcmp below could then differ for no reason.
    std::memcpy(&before, &image, sizeof(image));
    EXPECT_EQ(UpdateImageClose(&image), 0);
    EXPECT_EQ(std::memcmp(&before, &image, sizeof(image)), 0);

    InflateInitOverride failing([](z_stream*) { return Z_MEM_ERROR; });
    ImageMaker maker = BaseMaker();
    // Only a compressed image sets up an inflate stream, so without this flag the failing set-up
    // would not be reached.
    maker.flags = 0x1;
    const std::wstring path = Write(maker.Make());
    EXPECT_EQ(UpdateImageOpen(&image, path.c_str()), -10);
    EXPECT_EQ(image.sourceKind, kUpdateImageClosed);
    EXPECT_EQ(image.file, nullptr);
    std::memcpy(&before, &image, sizeof(image));
    EXPECT_EQ(UpdateImageClose(&image), 0);
    EXPECT_EQ(std::memcmp(&before, &image, sizeof(image)), 0);

    // The file was closed at the failure: it can be replaced at once (Windows would refuse while
    // a handle is open).
    EXPECT_TRUE(fs::remove(fs::path(path)));
}

// The format's block byte order, checked with a published vector for a 16-byte key: the block
// is two little-endian words, the left half in bytes 4 to 7.
TEST(UpdateImageDecrypt, BlocksAreTwoLittleEndianWordsWithTheLeftHalfSecond)
{
    const uint8_t key[16] = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87,
                             0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F};
    // Cipher halves 93142887 (left) and EE3BE15C (right), twice: blocks are independent.
    const uint8_t stored[16] = {0x5C, 0xE1, 0x3B, 0xEE, 0x87, 0x28, 0x14, 0x93,
                                0x5C, 0xE1, 0x3B, 0xEE, 0x87, 0x28, 0x14, 0x93};
    // Plain halves FEDCBA98 (left) and 76543210 (right), in the same places.
    const uint8_t plain[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

    UpdateImage image;
    // This open is meant to fail, as the bytes hold no header; it gives the record its source. The
    // lines below then set by hand what a decrypting read needs: the key schedule, the cursor back
    // at the first byte, and the source kind.
    ASSERT_EQ(UpdateImageOpenMemory(&image, stored, sizeof(stored)), -4);
    BlowfishInit(&image.blowfish, key, 16);
    image.cursor = image.block;
    image.sourceKind = kUpdateImageMemory;

    uint8_t buffer[16];
    // The refused read must not use up input: the next one still gets both blocks.
    EXPECT_EQ(UpdateImageReadDecrypted(buffer, 4, &image), -1); // below one block
    EXPECT_EQ(UpdateImageReadDecrypted(buffer, 16, &image), 16);
    EXPECT_EQ(std::memcmp(buffer, plain, 8), 0);
    EXPECT_EQ(std::memcmp(buffer + 8, plain, 8), 0);
    UpdateImageClose(&image);
}

// The digest covers the bytes as stored: a read adds them before it decrypts them.
TEST(UpdateImageDecrypt, HashesTheStoredBytes)
{
    const uint8_t stored[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t key[16] = {};
    UpdateImage image;
    ASSERT_EQ(UpdateImageOpenMemory(&image, stored, sizeof(stored)), -4);
    BlowfishInit(&image.blowfish, key, 16);
    image.cursor = image.block;
    image.sourceKind = kUpdateImageMemory;
    // Starts a fresh digest, so that only the bytes of the read below are counted.
    MD5Init(&image.md5);
    image.hashing = true;

    uint8_t buffer[8];
    ASSERT_EQ(UpdateImageReadDecrypted(buffer, 8, &image), 8);
    // Shows that decryption did change the bytes; otherwise the digest could not tell stored bytes
    // from decrypted ones.
    EXPECT_NE(std::memcmp(buffer, stored, 8), 0);
    uint8_t got[16];
    uint8_t want[16];
    MD5Final(got, &image.md5);
    MD5Context plain;
    MD5Init(&plain);
    MD5Update(&plain, stored, 8);
    MD5Final(want, &plain);
    EXPECT_EQ(std::memcmp(got, want, 16), 0);
    UpdateImageClose(&image);
}

} // namespace
