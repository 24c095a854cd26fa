// CRC-32 as ZMODEM's 32-bit frames use it (reflected polynomial 0xEDB88320), table-driven.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint32_t, 256> g_crc32Table;

// Folds one byte into a running CRC; a CRC starts at 0xFFFFFFFF and is complemented when done.
inline uint32_t Crc32Update(uint32_t crc, uint8_t byte)
{
    return (crc >> 8) ^ g_crc32Table[(crc ^ byte) & 0xFF];
}
