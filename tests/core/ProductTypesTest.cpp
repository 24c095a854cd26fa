// Tests of the product-type table: every code of the table, its neighbours and strangers, against
// the display name and all seven predicates.
#include "Quillon/protocols/ProductTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <set>
#include <string>

namespace {

// One row of expectations for a product code. Rows are filled by position and the six flags are
// all bool, so swapping two members would compile and quietly change what every row means.
// HasVehicleTab has no column because the test expects it to be true for each row, known or not.
struct CodeCase
{
    // The width matches the 0 to 0xFFFF range that the last test walks through.
    std::uint16_t code;
    const wchar_t* name; // nullptr: a model name of ours, neither "Unknown" nor a fixed one
    bool known, module, fc6000, classic, cdc, dip;
};

// A typed null gives the rows a readable mark for "some model name", which is then checked by its
// shape and not by its exact text.
constexpr const wchar_t* kModel = nullptr;

// known, module, fc6000, classic, cdc, dip
const CodeCase kCases[] = {
    {0, kModel, true, false, false, false, true, false},
    {1, kModel, true, false, false, false, false, false},
    {2, kModel, true, false, false, false, true, false},
    {3, kModel, true, true, false, true, false, false},
    {4, kModel, true, true, false, true, true, false},
    {5, kModel, true, false, false, false, false, false},
    {6, L"Master Node", true, false, false, false, false, false},
    {7, L"Unknown", false, false, false, false, false, false},
    {8, kModel, true, true, false, true, false, false},
    {9, L"Unknown", false, false, false, false, false, false},
    {15, L"Unknown", false, false, false, false, false, false},
    {16, kModel, true, true, false, true, false, false},
    {17, kModel, true, false, false, false, false, false},
    {18, L"Unknown", false, false, false, false, false, false},
    {19, kModel, true, true, false, true, true, false},
    {20, kModel, true, false, false, false, false, false},
    {21, kModel, true, false, false, false, false, false},
    {22, kModel, true, true, false, true, false, false},
    {23, kModel, true, false, false, false, false, false},
    {24, kModel, true, true, false, true, false, false},
    {25, kModel, true, false, false, false, false, false},
    {26, kModel, true, false, false, false, false, false},
    {27, kModel, true, false, false, false, false, false},
    {28, L"Unknown", false, false, false, false, false, false},
    {31, L"Unknown", false, false, false, false, false, false},
    {32, kModel, true, true, true, false, false, false},
    {33, kModel, true, true, true, false, false, false},
    {34, kModel, true, true, true, false, false, false},
    {35, kModel, true, true, true, false, false, false},
    {36, kModel, true, false, false, false, false, false},
    {37, kModel, true, true, true, false, false, false},
    {38, L"Unknown", false, false, false, false, false, false},
    {47, L"Unknown", false, false, false, false, false, false},
    {48, kModel, true, true, true, false, false, true},
    {49, kModel, true, false, false, false, false, true},
    {50, kModel, true, true, true, false, false, true},
    {51, L"Unknown", false, false, false, false, false, false},
    {62, L"Unknown", false, false, false, false, false, false},
    {63, L"Unknown", false, false, false, false, false, false},
    {64, kModel, true, false, false, false, false, false},
    {66, kModel, true, false, false, false, false, false},
    {68, kModel, true, false, false, false, false, false},
    {69, L"Unknown", false, false, false, false, false, false},
    {255, L"Unknown", false, false, false, false, false, false},
    {256, kModel, true, false, false, false, false, false},
    {257, kModel, true, true, true, false, false, false},
    {258, kModel, true, true, true, false, false, false},
    {259, kModel, true, true, true, false, false, false},
    {260, kModel, true, true, true, false, false, false},
    {261, L"Unknown", false, false, false, false, false, false},
    {4095, L"Unknown", false, false, false, false, false, false},
    {4096, L"Parrot Bluetooth", false, false, false, false, false, false},
    {4097, L"Parrot Bluetooth (Gen2)", false, false, false, false, false, false},
    {4098, L"Parrot Bluetooth (Gen3)", false, false, false, false, false, false},
    {4099, L"Unknown", false, false, false, false, false, false},
    {8191, L"Unknown", false, false, false, false, false, false},
    {8192, kModel, true, false, false, false, false, false},
    {8193, L"Unknown", false, false, false, false, false, false},
    {65279, L"Unknown", false, false, false, false, false, false},
    {65280, kModel, true, false, false, false, false, false},
    {65281, kModel, true, false, false, false, false, false},
    {65282, kModel, true, false, false, false, false, false},
    {65283, L"Unknown", false, false, false, false, false, false},
    {65535, L"Unknown", false, false, false, false, false, false},
};

// Rows sit on both sides of the edges of the known ranges, for example 27 and 28 or 31 and 32, so
// a range that grows or shrinks by one code fails here.
TEST(ProductTypesTest, EveryCodeAgainstTheNameAndEveryPredicate)
{
    for (const CodeCase& c : kCases) {
        // Adds the code to each failure below, since the checks themselves print only the two
        // values.
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        const wchar_t* name = GetProductName(c.code);
        // Stops before a null pointer reaches the wstring constructor, which must not be given
        // one.
        ASSERT_NE(name, nullptr);
        if (c.name != nullptr) {
            EXPECT_STREQ(name, c.name);
        } else {
            // A name of ours: short, a family word and a number, none of the fixed texts.
            std::wstring text(name);
            EXPECT_NE(text, L"Unknown");
            EXPECT_NE(text, L"Master Node");
            EXPECT_EQ(text.find(L"Parrot"), std::wstring::npos);
            EXPECT_LE(text.size(), 16u);
            // The space and the final digit stand for the "family word and number" shape, so a new
            // model name must keep both and stay within 16 characters.
            EXPECT_NE(text.find(L' '), std::wstring::npos);
            EXPECT_TRUE(std::iswdigit(text.back()));
        }
        // Being known is separate from having a name: 4096 to 4098 return their own texts, yet the
        // expected value is false.
        EXPECT_EQ(IsKnownProductType(c.code), c.known);
        EXPECT_EQ(HasBluetoothModule(c.code), c.module);
        EXPECT_EQ(HasFc6000Bluetooth(c.code), c.fc6000);
        EXPECT_EQ(HasClassicBluetooth(c.code), c.classic);
        // CDC support does not depend on the module: code 0 has CDC without a module, 3 has a
        // module without CDC, and 4 has both.
        EXPECT_EQ(HasCdcSupport(c.code), c.cdc);
        // The DIP tab is independent of the module too: 49 has the tab but no module, while 48 and
        // 50 have both.
        EXPECT_EQ(HasVehicleDipTab(c.code), c.dip);
        // This holds even for codes without a product, such as 7 or 65535.
        EXPECT_TRUE(HasVehicleTab(c.code));
        // The two derived predicates follow from their bases for every code.
        EXPECT_EQ(HasClassicBluetooth(c.code),
                  HasBluetoothModule(c.code) && !HasFc6000Bluetooth(c.code));
        // This is an implication written with "or": FC6000 Bluetooth requires a module. Code 32
        // passes because it has both, code 0 because it has neither.
        EXPECT_TRUE(!HasFc6000Bluetooth(c.code) || HasBluetoothModule(c.code));
    }
}

// Collects the model names in a set and fails on the first repeat of each. Codes 32 and 35 share
// one name on purpose, so that pair is compared directly and 35 is kept out of the set.
TEST(ProductTypesTest, ModelNamesAreDistinctExceptThirtyTwoAndThirtyFive)
{
    EXPECT_STREQ(GetProductName(32), GetProductName(35));
    std::set<std::wstring> seen;
    for (const CodeCase& c : kCases) {
        // Rows with a fixed text are skipped as well, because "Unknown" is the right answer for
        // many codes.
        if (c.name == nullptr && c.code != 35) {
            // The second member of insert's result is false when the name was already in the set.
            EXPECT_TRUE(seen.insert(GetProductName(c.code)).second)
                << "code " << c.code << " repeats a name";
        }
    }
}

// Walks all 65536 codes and counts the known and the named ones, which catches a code that became
// known without a row in the table above. The totals do not tell which code is wrong.
TEST(ProductTypesTest, NoCodeOutsideTheTableIsKnownOrNamed)
{
    std::set<std::uint16_t> listed;
    for (const CodeCase& c : kCases) {
        listed.insert(c.code);
    }
    int known = 0;
    int named = 0;
    // The counter is wider than the code, because a 16-bit counter would wrap from 65535 to 0 and
    // the loop would never end.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        auto value = static_cast<std::uint16_t>(code);
        known += IsKnownProductType(value) ? 1 : 0;
        // A code counts as named when its text differs from "Unknown"; that includes "Master Node"
        // and the texts for 4096 to 4098.
        named += std::wcscmp(GetProductName(value), L"Unknown") != 0 ? 1 : 0;
        // A feature on an unknown code is an error. The FC6000 and classic predicates are left out
        // here; the row test ties both to the module.
        if (HasBluetoothModule(value) || HasCdcSupport(value) || HasVehicleDipTab(value)) {
            EXPECT_TRUE(IsKnownProductType(value)) << "code " << code;
        }
    }
    // 0-6, 8, 16, 17, 19-27, 32-37, 48-50, 64-68, 256-260, 8192, 65280-65282.
    EXPECT_EQ(known, 7 + 1 + 2 + 9 + 6 + 3 + 5 + 5 + 1 + 3);
    // The known codes and the three Bluetooth-module firmware codes.
    EXPECT_EQ(named, known + 3);
}

} // namespace
