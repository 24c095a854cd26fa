// The settings of the stand-in Bluetooth kit: its radios, the devices a search finds and what
// answers on each, and the faults it injects.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text form, from BtKitStub_Configure, else the environment variable QUILLON_BTKIT, else
// btkit.ini beside the library. Entries are separated by line ends or ';'; '#' starts a comment.
//
//   radio=<stack>,<name>                        a local radio; stack 0 to 4 (any value is kept)
//   device=<name>,<address>,<paired 0|1>,<device>[,<option>...]
//                                               a device every search finds, in that order
//   missing=<class>                             that class cannot be created (e.g. BFAPIX)
//   load-fails | load-delay=<ms>                Load fails, or takes that long
//   discovery-fails                             Discovery refuses to search
//   search-time=<ms>                            from OnDiscoveryStarted to OnDiscoveryComplete
//   complete-without-devices                    OnDiscoveryComplete carries no collection
//   devices-fail-from=<n>                       the found collection fails from item n on
//
// <device>: "none" (nothing answers) or a personality name of the virtual device ("echo").
// <option>: pin=<pin> (default 0000), open-fails, drop-after=<n> (the device drops the
//           connection once n bytes reached it: OnDisconnect), error-after=<n> (the same with
//           OnError), overreport=<n> (every read reports n bytes more than it gave).
struct KitDeviceSetting
{
    std::wstring name;
    std::wstring address;
    bool paired = false;
    std::string device = "none";
    std::wstring pin = L"0000";
    bool openFails = false;
    long long dropAfter = -1;  // never
    long long errorAfter = -1; // never
    long long overreport = 0;
};

struct KitRadioSetting
{
    long stack = 1;
    std::wstring name;
};

struct KitSettings
{
    std::vector<KitRadioSetting> radios;
    std::vector<KitDeviceSetting> devices;
    std::vector<std::string> missingClasses;
    bool loadFails = false;
    long long loadDelay = 0;
    bool discoveryFails = false;
    long long searchTime = 300;
    bool completeWithoutDevices = false;
    long long devicesFailFrom = -1; // never

    bool IsMissing(std::string_view className) const;
};

// Parses `text`; false (with `error` saying where, and `settings` empty) for an entry it does not
// understand. Names are 8-bit text, byte n standing for character n.
bool ParseKitSettings(std::string_view text, KitSettings& settings, std::string& error);
