// The settings of the stand-in cable library: virtual cables, their devices and faults.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text form, from the environment variable QUILLON_D2XX or else ftd2xx.ini beside the library.
// Entries are separated by line ends or ';'; '#' starts a comment line.
//
//   cable=<description>,<serial number>,<device>[,<fault>...]   one virtual cable, in index order
//   missing=<entry point>                                       the library lacks that export
//
// <device>: "none" (nothing answers) or a personality name ("echo", "echo@19200", "legacy",
//           "legacy:software=3.1.9:silent=switch"; see MakePersonality).
// <fault>:  no-description | no-serial (listing that text fails), open-fails (FT_Open fails),
//           fail=<entry point> (that call fails on this cable), write-limit=<n> (each FT_Write
//           takes at most n bytes), pull-after=<n> (the cable is pulled once n bytes went out),
//           modem-events (every received-character event carries the modem-status bit too),
//           status-delay=<ms> (each FT_GetStatus takes that long before it answers),
//           paced=<ms> (the line carries ten bits a byte at the baud rate set, each byte arriving
//           that many milliseconds after its last bit).
struct CableSetting
{
    std::string description;
    std::string serialNumber;
    std::string device = "none";
    bool noDescription = false;
    bool noSerial = false;
    bool openFails = false;
    std::vector<std::string> failingCalls;
    long long writeLimit = -1; // no limit
    long long pullAfter = -1;  // never pulled
    bool modemEvents = false;
    long long statusDelay = 0;   // milliseconds
    long long pacedLatency = -1; // milliseconds; -1: bytes arrive at once

    bool Fails(std::string_view entryPoint) const;
};

struct StubSettings
{
    std::vector<CableSetting> cables;
    std::string missingEntryPoint;
};

// Parses `text`; false (with `error` saying where) for an entry it does not understand.
// `checkDevices` makes each named device once to see that it is known; an unknown one then gives a
// cable with no device.
bool ParseStubSettings(std::string_view text, StubSettings& settings, std::string& error,
                       bool checkDevices = true);
