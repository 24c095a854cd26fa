// Fuzz target: arbitrary bytes opened as an update image must give one of the reader's results,
// and the payload of an intact one must read (decrypted, inflated) as the bytes it holds.
#include "FuzzCheck.h"

#include "Quillon/protocols/UpdateImage.h"

#include <cstdlib>
#include <cstring>

namespace {

// More than any input inflates to within the fuzzer's limits, so that a bomb stays quick.
constexpr size_t kInflateLimit = 1 << 20;

// Reads the rest of an opened image as a consumer would: through the reader, into the inflate
// stream when the image is compressed. The input's last byte picks the chunk length and, for an
// encrypted image, whether the chunks also go through the decrypting read.
void ReadPayload(UpdateImage& image, const uint8_t* data, size_t size)
{
    const size_t stored = size - static_cast<size_t>(image.payloadOffset);
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    // 1 to 64 bytes, so that reads end anywhere against the 8-byte blocks.
    const int length = 1 + last % 64;
    const bool decrypting = image.encrypted && (last & 0x80) == 0 && length >= 8;
    uint8_t chunk[64];
    uint8_t out[4096];
    bool inflating = (image.flags & kUpdateImageCompressed) != 0;
    size_t inflated = 0;
    size_t read = 0;
    for (;;) {
        const int got = decrypting ? UpdateImageReadDecrypted(chunk, length, &image)
                                   : UpdateImageRead(chunk, length, &image);
        Check(got >= 0 && got <= length);
        if (got == 0) {
            break;
        }
        read += static_cast<size_t>(got);
        if (!inflating) {
            continue;
        }
        z_stream& z = image.inflateStream;
        z.next_in = chunk;
        z.avail_in = static_cast<uInt>(got);
        do {
            z.next_out = out;
            z.avail_out = sizeof(out);
            const int status = inflate(&z, Z_NO_FLUSH);
            inflated += sizeof(out) - z.avail_out;
            if (status != Z_OK || inflated >= kInflateLimit) {
                inflating = false; // the stream's end, a broken stream, or enough of it
                break;
            }
        } while (z.avail_out == 0);
        Check(!inflating || z.avail_in == 0);
    }
    Check(read == stored);
    // The digest running since the open covers exactly the payload as stored.
    uint8_t running[16];
    uint8_t expected[16];
    MD5Final(running, &image.md5);
    MD5Context own;
    MD5Init(&own);
    MD5Update(&own, data + image.payloadOffset, stored);
    MD5Final(expected, &own);
    Check(std::memcmp(running, expected, 16) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UpdateImage image;
    const int result = UpdateImageOpenMemory(&image, data, size);
    switch (result) {
    case 1: // intact; a memory source reports success as 1
    case kUpdateImageNoMagic:
    case kUpdateImageBadFormat:
    case kUpdateImageBadDigest:
    case kUpdateImageNoInflate:
        break;
    default:
        std::abort();
    }
    if (result == 1) {
        Check(static_cast<size_t>(image.payloadOffset) <= size &&
              image.cursor == data + image.payloadOffset);
        ReadPayload(image, data, size);
    }
    Check(UpdateImageClose(&image) == 0 && image.sourceKind == kUpdateImageClosed);
    return 0;
}
