// CRC-16/XMODEM table, built at compile time, and the block form of the update.
#include "Quillon/protocols/Crc16.h"

namespace {

constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            // Entry 1 starts as 0x0100, reaches 0x8000 after seven plain shifts, and the eighth
            // gives 0x11021.
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
        }
        // Bits shifted past the 16th pile up in the wider crc; the cast drops them, leaving 0x1021
        // for entry 1.
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

} // namespace

constinit const std::array<uint16_t, 256> g_crc16Table = MakeTable();
static_assert(MakeTable()[1] == 0x1021 && MakeTable()[2] == 0x2042 && MakeTable()[3] == 0x3063);

// A zero length returns crc unchanged without reading data.
uint16_t Crc16(const uint8_t* data, size_t length, uint16_t crc)
{
    for (size_t i = 0; i < length; ++i) {
        crc = Crc16Update(crc, data[i]);
    }
    return crc;
}
