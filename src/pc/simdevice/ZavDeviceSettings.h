// The virtual Zav device's settings (its records, identity, answers and faults) and the option
// text that sets them.
#pragma once

#include "framework/core/Types.h"

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ZavVersionRecord
{
    WORD type = 0;
    BYTE major = 0;
    BYTE minor = 0;
    BYTE build = 0;
};

struct ZavDeviceSettings
{
    WORD authValue = 1;
    // The first version record; its type is the device's product type.
    ZavVersionRecord bootstrap{33, 1, 2, 3};
    // The records after it (at most two are read): software, Bluetooth module (4096 to 4098).
    std::vector<ZavVersionRecord> software{{33, 3, 4, 5}, {4097, 1, 2, 3}};
    WORD codingType = 33;
    WORD codingSystem = 0x0102;
    BYTE codingA = 0x03;
    WORD codingB = 0x0405;
    std::array<BYTE, 8> serial{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    // The value of local identifier 2: non-zero while the device is in bypass mode. Other
    // identifiers read 0.
    DWORD bypass = 0;
    BYTE resetStatus = 1;
    // Whether it accepts FlashSendFile, ConfigReceiveFile and ConfigSendFile.
    bool acceptFlash = true;
    bool acceptConfigReceive = true;
    bool acceptConfigSend = true;
    // Its configuration file: sent on ConfigReceiveFile, replaced by a received "Talvenex.ini".
    std::string configuration = "[general]\r\nvehicle=astonmartin\r\nvolume=12\r\n";
    // Commands heard and left unanswered.
    std::set<WORD> silent;
    // How long each answer takes, and the pause between two programming reports (0: the reports
    // go out at once, right behind the transfer's last bytes).
    int replyDelayMs = 0;
    int statusIntervalMs = 5;
    // Programming of a readable image ends in an error instead of success.
    bool flashFails = false;
    // A received image gets no programming reports at all: the device falls silent.
    bool flashSilent = false;
    // The line is the device's own Bluetooth module: programming a module image takes the line
    // down, so none of that update's reports reaches the program.
    bool radioLine = false;
    // Faults counted over the bytes of one transfer, both directions, from its acceptance: at
    // byte N the device falls dead (hears and says nothing more, as a pulled cable), or cancels
    // the transfer and goes back to frames. -1: never.
    long long dropAtByte = -1;
    long long cancelAtByte = -1;
    // Every Nth byte heard, or sent, is corrupted; 0: none.
    unsigned corruptEveryHeard = 0;
    unsigned corruptEverySent = 0;
};

// Parses the options after "zav" in a personality name: ":"-separated `key=value` pairs,
// silent=<request>+... and refuse=<request>+..., with the request names auth, software, coding,
// serial, local-id, reset, flash, config-receive, config-send (refuse takes the last three only);
// product=<type> (bootstrap, application and coding type), bootstrap=<M.m.b>,
// application=<M.m.b>, application-type=<type> (62: a reset puts the device into its bootloader
// console, until the console's "reset" brings the application back), module=<type>@<M.m.b> or
// module=none, coding=<system>.<a>.<b> (hexadecimal), serial=<16 hex digits>, bypass=<value>,
// flash=ok|error|silent (programming succeeds, ends in the error stage, or reports nothing),
// drop-at=<n> and cancel-at=<n> (dropAtByte, cancelAtByte), corrupt-heard=<n> and
// corrupt-sent=<n> (corruptEveryHeard, corruptEverySent), status-interval=<ms>. False for
// anything it does not understand.
bool ParseZavOptions(std::string_view options, ZavDeviceSettings& settings);
