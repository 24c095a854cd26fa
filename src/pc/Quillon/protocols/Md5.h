// MD5 message digest (RFC 1321): the integrity check of update-image headers.
#pragma once

#include <cstddef>
#include <cstdint>

// Running state of one digest: four state words, the message length in bits so far, and the bytes
// of the block not yet transformed.
struct MD5Context
{
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t block[64];
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const uint8_t* input, size_t length);
// Pads the message, writes the 16-byte digest (state words little-endian, in state order) and
// clears the context.
void MD5Final(uint8_t digest[16], MD5Context* context);
// One round of the compression function over a 64-byte block.
void MD5Transform(uint32_t state[4], const uint8_t block[64]);
// Reads `length` bytes (a multiple of 4) as little-endian words.
void MD5Decode(uint32_t* output, const uint8_t* input, size_t length);
