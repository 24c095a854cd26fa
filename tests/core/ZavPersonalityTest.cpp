// The virtual Zav device's options (its records, identity and programming faults) and the
// older-version test the update page checks images with.
#include "simdevice/ZavPersonality.h"
#include "Quillon/protocols/VersionRecord.h"
#include "Quillon/protocols/ZavMessageHandler.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ZavOptions, SetTheDevicesRecordsAndIdentity)
{
    ZavDeviceSettings s;
    ASSERT_TRUE(ParseZavOptions("product=20:bootstrap=1.0.2:application=4.5.6:module=4096@7.8.9:"
                                "coding=1a2b.0c.ffff:serial=0123456789ABCDEF:bypass=1:"
                                "flash=error:status-interval=40:cancel-at=100",
                                s));
    EXPECT_EQ(s.bootstrap.type, 20);
    EXPECT_EQ(s.bootstrap.build, 2);
    ASSERT_EQ(s.software.size(), 2u);
    EXPECT_EQ(s.software[0].type, 20);
    EXPECT_EQ(s.software[0].major, 4);
    EXPECT_EQ(s.software[1].type, 4096);
    EXPECT_EQ(s.software[1].build, 9);
    EXPECT_EQ(s.codingType, 20);
    EXPECT_EQ(s.codingSystem, 0x1a2b);
    EXPECT_EQ(s.codingA, 0x0c);
    EXPECT_EQ(s.codingB, 0xffff);
    EXPECT_EQ(s.serial[0], 0x01);
    EXPECT_EQ(s.serial[7], 0xEF);
    EXPECT_EQ(s.bypass, 1u);
    EXPECT_TRUE(s.flashFails);
    EXPECT_EQ(s.statusIntervalMs, 40);
    EXPECT_EQ(s.cancelAtByte, 100);

    ZavDeviceSettings t;
    ASSERT_TRUE(ParseZavOptions("module=none:application-type=62:flash=silent", t));
    EXPECT_EQ(t.software.size(), 1u);
    EXPECT_EQ(t.software[0].type, 62);
    EXPECT_TRUE(t.flashSilent);

    ZavDeviceSettings u;
    ASSERT_TRUE(ParseZavOptions("flash=error:flash=ok:silent=auth+reset:silent=serial:"
                                "refuse=flash+config-send:drop-at=7:corrupt-heard=3:corrupt-sent=4",
                                u));
    EXPECT_FALSE(u.flashFails);
    EXPECT_FALSE(u.flashSilent);
    EXPECT_EQ(u.silent, (std::set<WORD>{kZavAuth, kZavReset, kZavReadSerialNumber}));
    EXPECT_FALSE(u.acceptFlash);
    EXPECT_TRUE(u.acceptConfigReceive);
    EXPECT_FALSE(u.acceptConfigSend);
    EXPECT_EQ(u.dropAtByte, 7);
    EXPECT_EQ(u.corruptEveryHeard, 3u);
    EXPECT_EQ(u.corruptEverySent, 4u);
}

TEST(ZavOptions, RefuseWhatTheyCannotRead)
{
    for (const char* bad : {"product=65536", "bootstrap=1.2", "application=1.2.256", "module=4096",
                            "module=x@1.2.3", "coding=1.2", "coding=10000.0.0", "serial=0123",
                            "serial=0123456789abcdeg", "bypass=-1", "flash=maybe", "drop-at=x",
                            "colour=blue", "silent=auth+nothing", "refuse=auth", "silent"}) {
        ZavDeviceSettings s;
        EXPECT_FALSE(ParseZavOptions(bad, s)) << bad;
    }
}

// The record's fields are product, reserved byte, major, minor and build. Major outranks the rest,
// so 2.9.9 is older than 3.0.0, and a record differing in either of the first two fields is not
// called older.
TEST(IsOlderVersion, ComparesMajorMinorBuildOfTheSameProductOnly)
{
    struct Case
    {
        const char* name;
        VersionRecord a;
        VersionRecord b;
        bool older;
    };
    const Case cases[] = {
        {"build older", {20, 0, 3, 4, 4}, {20, 0, 3, 4, 5}, true},
        {"equal", {20, 0, 3, 4, 5}, {20, 0, 3, 4, 5}, false},
        {"newer", {20, 0, 3, 4, 6}, {20, 0, 3, 4, 5}, false},
        {"major decides", {20, 0, 2, 9, 9}, {20, 0, 3, 0, 0}, true},
        {"minor decides", {20, 0, 3, 5, 0}, {20, 0, 3, 4, 9}, false},
        {"other product", {21, 0, 1, 0, 0}, {20, 0, 3, 4, 5}, false},
        {"other reserved byte", {20, 1, 1, 0, 0}, {20, 0, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOlderVersion(c.a, c.b), c.older) << c.name;
    }
}

} // namespace
