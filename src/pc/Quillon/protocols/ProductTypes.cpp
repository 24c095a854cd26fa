// The product-type table: fixed look-ups and set tests over the code, no ranges beyond these.
#include "Quillon/protocols/ProductTypes.h"

#include <algorithm>
#include <initializer_list>

namespace {

struct ProductName
{
    std::uint16_t code;
    const wchar_t* name;
};

// One family word per group of models; 32 and 35 share one name.
const ProductName kNames[] = {
    {0, L"Auvo 100"},
    {2, L"Auvo 200"},
    {1, L"Sirel 100"},
    {3, L"Blenn 300"},
    {4, L"Blenn 400"},
    {8, L"Blenn 800"},
    {16, L"Blenn 1600"},
    {19, L"Blenn 1900"},
    {22, L"Blenn 2200"},
    {24, L"Blenn 2400"},
    {5, L"Ampra 50"},
    {17, L"Ampra 170"},
    {21, L"Ampra 210"},
    {23, L"Ampra 230"},
    {25, L"Ampra 250"},
    {26, L"Ampra 260"},
    {27, L"Ampra 270"},
    {8192, L"Ampra 900"},
    {6, L"Master Node"},
    {20, L"Dabel 200"},
    {32, L"Cantel 320"},
    {33, L"Cantel 330"},
    {34, L"Cantel 340"},
    {35, L"Cantel 320"},
    {36, L"Cantel 360"},
    {37, L"Cantel 370"},
    {48, L"Mostel 480"},
    {49, L"Mostel 490"},
    {50, L"Mostel 500"},
    {64, L"Cantel 640"},
    {65, L"Cantel 650"},
    {66, L"Cantel 660"},
    {67, L"Cantel 670"},
    {68, L"Cantel 680"},
    {256, L"Solvo 100"},
    {257, L"Solvo 110"},
    {258, L"Solvo 120"},
    {259, L"Solvo 130"},
    {260, L"Solvo 140"},
    {4096, L"Parrot Bluetooth"},
    {4097, L"Parrot Bluetooth (Gen2)"},
    {4098, L"Parrot Bluetooth (Gen3)"},
    {65280, L"Netlin 25"},
    {65281, L"Netlin 50"},
    {65282, L"Netlin 150"},
};

// Closed intervals of codes.
struct Span
{
    std::uint16_t first;
    std::uint16_t last;
};

bool InSpans(std::uint16_t code, std::initializer_list<Span> spans)
{
    return std::any_of(spans.begin(), spans.end(),
                       [code](const Span& s) { return code >= s.first && code <= s.last; });
}

} // namespace

const wchar_t* GetProductName(std::uint16_t code)
{
    for (const ProductName& entry : kNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return L"Unknown";
}

bool IsModuleFirmware(std::uint16_t code)
{
    return code >= 4096 && code <= 4098;
}

bool IsKnownProductType(std::uint16_t code)
{
    return InSpans(code, {{0, 6},
                          {8, 8},
                          {16, 17},
                          {19, 27},
                          {32, 37},
                          {48, 50},
                          {64, 68},
                          {256, 260},
                          {8192, 8192},
                          {65280, 65282}});
}

bool HasBluetoothModule(std::uint16_t code)
{
    return InSpans(code, {{3, 4},
                          {8, 8},
                          {16, 16},
                          {19, 19},
                          {22, 22},
                          {24, 24},
                          {32, 35},
                          {37, 37},
                          {48, 48},
                          {50, 50},
                          {257, 260}});
}

bool HasFc6000Bluetooth(std::uint16_t code)
{
    return InSpans(code, {{32, 35}, {37, 37}, {48, 48}, {50, 50}, {257, 260}});
}

bool HasClassicBluetooth(std::uint16_t code)
{
    return HasBluetoothModule(code) && !HasFc6000Bluetooth(code);
}

bool HasCdcSupport(std::uint16_t code)
{
    return InSpans(code, {{0, 0}, {2, 2}, {4, 4}, {19, 19}});
}

bool HasVehicleTab(std::uint16_t)
{
    return true;
}

bool HasVehicleDipTab(std::uint16_t code)
{
    return IsKnownProductType(code) && InSpans(code, {{48, 50}});
}
