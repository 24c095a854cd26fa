// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection), table-driven.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

extern const std::array<uint16_t, 256> g_crc16Table;

// Folds one byte into a running CRC. Kept inline: the ZMODEM parser calls it once per data byte.
inline uint16_t Crc16Update(uint16_t crc, uint8_t byte)
{
    return static_cast<uint16_t>((crc << 8) ^ g_crc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

// The CRC of `length` bytes, continuing from `crc`.
uint16_t Crc16(const uint8_t* data, size_t length, uint16_t crc = 0);
