// MD5 as RFC 1321 defines it: 64-byte blocks of little-endian words, four rounds of 16 steps.
#include "Quillon/protocols/Md5.h"

#include <cstring>

namespace {

// Per-step left rotations, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The sine table: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// `n` must lie between 1 and 31, since a shift by 32 is undefined; the table holds 4 to 23.
// Rotating 0x80000001 by 4 gives 0x00000018.
constexpr uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// `length` counts bytes and must be a multiple of 4. Low byte first: 0x67452301 becomes 01 23 45
// 67.
void Encode(uint8_t* output, const uint32_t* input, size_t length)
{
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
        output[j] = static_cast<uint8_t>(input[i]);
        output[j + 1] = static_cast<uint8_t>(input[i] >> 8);
        output[j + 2] = static_cast<uint8_t>(input[i] >> 16);
        output[j + 3] = static_cast<uint8_t>(input[i] >> 24);
    }
}

} // namespace

void MD5Init(MD5Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    // A zero count also makes the first MD5Update store at the start of the block.
    context->bitCount = 0;
    std::memset(context->block, 0, sizeof(context->block));
}

void MD5Update(MD5Context* context, const uint8_t* input, size_t length)
{
    // Bytes waiting in the block, taken before the count moves on. After 70 bytes the count is 560
    // bits, and 70 modulo 64 leaves 6.
    size_t used = static_cast<size_t>((context->bitCount >> 3) & 0x3F);
    context->bitCount += static_cast<uint64_t>(length) << 3;

    size_t i = 0;
    const size_t room = 64 - used;
    // With 60 bytes waiting and 200 arriving, 4 complete the block, three blocks are transformed
    // straight from the input at offsets 4, 68 and 132, and the last 4 bytes wait at the start of
    // the block.
    if (length >= room) {
        std::memcpy(&context->block[used], input, room);
        MD5Transform(context->state, context->block);
        for (i = room; i + 63 < length; i += 64) {
            MD5Transform(context->state, &input[i]);
        }
        used = 0;
    }
    if (i < length) {
        std::memcpy(&context->block[used], &input[i], length - i);
    }
}

void MD5Final(uint8_t digest[16], MD5Context* context)
{
    static const uint8_t kPadding[64] = {0x80};

    uint8_t bits[8];
    // Saved before the padding goes through MD5Update, which would count it as message. The low
    // byte comes first.
    for (int i = 0; i < 8; ++i) {
        bits[i] = static_cast<uint8_t>(context->bitCount >> (8 * i));
    }
    // Pad to 56 bytes modulo 64, then append the length as it was before padding.
    const size_t used = static_cast<size_t>((context->bitCount >> 3) & 0x3F);
    // Between 1 and 64 bytes, so the 80 marker always fits: 55 waiting bytes need 1, while 56 need
    // 64 and spill into another block.
    const size_t padLength = (used < 56) ? (56 - used) : (120 - used);
    MD5Update(context, kPadding, padLength);
    // The block holds 56 bytes now, so these 8 fill it and trigger the last transform; the state
    // is final only after this call.
    MD5Update(context, bits, 8);

    Encode(digest, context->state, 16);
    std::memset(context, 0, sizeof(*context));
}

void MD5Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    MD5Decode(x, block, 64);

    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t f = 0;
        int k = 0;
        // Each round mixes b, c and d its own way and visits the 16 words in its own order. Round
        // 1 starts with words 1, 6, 11, round 2 with 5, 8, 11 and round 3 with 0, 7, 14.
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            k = (5 * step + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * step + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * step) & 15;
            break;
        }
        // Computed from the old four values before they shift along below. The additions wrap
        // modulo 2^32, as the algorithm requires.
        const uint32_t rotated =
            b + RotateLeft(a + f + x[k] + kSine[step], kShift[round][step & 3]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    // Adding to the previous state, not replacing it, chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Decode(uint32_t* output, const uint8_t* input, size_t length)
{
    for (size_t i = 0, j = 0; j < length; ++i, j += 4) {
        // Each byte is widened before its shift, because a plain byte promotes to signed int and
        // 0x80 or more shifted by 24 would reach the sign bit. Assembling bytes also works for
        // unaligned input.
        output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8) |
                    (static_cast<uint32_t>(input[j + 2]) << 16) |
                    (static_cast<uint32_t>(input[j + 3]) << 24);
    }
}
