// IIniControl: a control loads only non-empty values, saves what it shows, and drops its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quillon/config/IniControl.h"
#include "Quillon/config/IniFile.h"
#include "Quillon/config/IniValueTables.h"
#include "framework/core/MessageException.h"

namespace {

// Drives the control base class through a fake that keeps its value in a string. Load looks up the
// control's section and key in an ini document and passes a non-empty value to SetValue, while
// Save writes whatever GetValue returns. Exceptions from SetValue must stay inside Load, so that
// one bad control doesn't stop the next. A last test checks the sizes and end records of the value
// tables.
class CFakeControl final : public IIniControl
{
public:
    CFakeControl(const wchar_t* section, const wchar_t* key) : IIniControl(section, key) {}

    void SetValue(const CString& value) override
    {
        // Throws before the value is touched, so "before" must survive. The exception is thrown as
        // a pointer, as MFC does, and whoever catches it has to delete it.
        if (throwOnSet) {
            throw new CMessageException(L"set failed");
        }
        shown = value;
        ++sets;
    }
    CString GetValue() override { return shown; }
    void Reset() override { shown.Empty(); }

    CString shown = L"before";
    int sets = 0;
    bool throwOnSet = false;
};

// An empty value is treated like a missing key: the control keeps what it showed, "before", and is
// not blanked.
TEST(IniControlTest, LoadSetsOnlyANonEmptyValue)
{
    CIniFile ini;
    ini.SetValue(L"vehicle", L"type", L"mb");
    ini.SetValue(L"vehicle", L"variant", L"");
    struct Case
    {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* shown;
    } cases[] = {
        {L"vehicle", L"type", L"mb"},
        {L"VEHICLE", L" Type ", L"mb"},      // names without regard to case
        {L"vehicle", L"variant", L"before"}, // empty value
        {L"vehicle", L"missing", L"before"},
        {L"missing", L"type", L"before"},
    };
    for (const Case& c : cases) {
        CFakeControl control(c.section, c.key);
        control.Load(ini);
        EXPECT_STREQ(control.shown.GetString(), c.shown) << c.section << L"/" << c.key;
    }
}

// Saving is not the mirror of loading. An empty value is written and creates its section and key,
// and " -3 " keeps its blanks.
TEST(IniControlTest, SaveWritesTheShownValueEvenWhenEmptyAndAddsMissingNames)
{
    CIniFile ini;
    CFakeControl named(L"bluetooth", L"name");
    named.shown = L"";
    named.Save(ini);
    CFakeControl gain(L"re6000devid", L"micgain");
    gain.shown = L" -3 ";
    gain.Save(ini);

    ASSERT_EQ(ini.m_sections.size(), 2u);
    ASSERT_NE(ini.FindSection(L"bluetooth")->FindKey(L"name"), nullptr);
    EXPECT_STREQ(ini.GetValue(L"bluetooth", L"name").GetString(), L"");
    EXPECT_STREQ(ini.GetValue(L"re6000devid", L"micgain").GetString(), L" -3 ");
    EXPECT_STREQ(named.GetSection().GetString(), L"bluetooth");
    EXPECT_STREQ(gain.GetKey().GetString(), L"micgain");
}

// Both controls read the same key, so the differing outcomes come from the exception alone.
TEST(IniControlTest, AFailingControlKeepsItsContentsAndTheOthersStillLoad)
{
    CIniFile ini;
    ini.SetValue(L"a", L"k", L"v");
    CFakeControl failing(L"a", L"k");
    failing.throwOnSet = true;
    CFakeControl next(L"a", L"k");
    EXPECT_NO_THROW(failing.Load(ini));
    next.Load(ini);
    EXPECT_STREQ(failing.shown.GetString(), L"before");
    EXPECT_STREQ(next.shown.GetString(), L"v");
}

// TableCount leaves out the closing null record, so the count is also the index of that record: 22
// and 5 below.
TEST(IniControlTest, TheTablesHaveTheirSizesAndEndWithNullRecords)
{
    EXPECT_EQ(TableCount(VehicleTypeTable), 22);
    EXPECT_EQ(TableCount(VehicleDisplayNameTable), 22);
    EXPECT_EQ(TableCount(VariantTable), 5);
    EXPECT_EQ(TableCount(BrowsingModeTable), 3);
    EXPECT_EQ(TableCount(MicrophoneAlgorithmTable), 2);
    // Both vehicle tables hold the same values in the same order.
    for (int i = 0; i < 22; ++i) {
        EXPECT_STREQ(VehicleTypeTable[i].value, VehicleDisplayNameTable[i].value) << i;
    }
    EXPECT_EQ(VehicleTypeTable[22].text, nullptr);
    EXPECT_EQ(VariantTable[5].vehicleFilter, nullptr);
}

} // namespace
