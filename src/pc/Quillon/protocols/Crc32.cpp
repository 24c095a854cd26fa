// CRC-32 table, built at compile time.
#include "Quillon/protocols/Crc32.h"

namespace {

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            // The lowest bit leaves first: entry 128 shifts down to 1 in seven steps, and the
            // eighth gives 0xEDB88320.
            crc = (crc & 1) ? ((crc >> 1) ^ 0xEDB88320u) : (crc >> 1);
        }
        table[i] = crc;
    }
    return table;
}

} // namespace

// Filled before any dynamic initializer runs, so static objects elsewhere can use it.
constinit const std::array<uint32_t, 256> g_crc32Table = MakeTable();
static_assert(MakeTable()[1] == 0x77073096u && MakeTable()[255] == 0x2D02EF8Du);
