// Blowfish block cipher (64-bit blocks, 16 rounds): decrypts the protected part of update images.
#pragma once

#include <cstdint>

// Key-dependent state: the P-array and the four S-boxes.
struct BlowfishContext
{
    uint32_t P[18];
    uint32_t S[4][256];
};

// The standard key schedule. Key bytes are taken big-endian four at a time, cyclically, so any
// length from 1 to 56 bytes works; update images use 16.
void BlowfishInit(BlowfishContext* context, const uint8_t* key, int keyLength);
// One block as its two 32-bit halves; how the halves sit in bytes is the caller's format.
void BlowfishEncrypt(const BlowfishContext* context, uint32_t* left, uint32_t* right);
void BlowfishDecrypt(const BlowfishContext* context, uint32_t* left, uint32_t* right);
