// The simulated Bluetooth world behind the stand-in kit: its settings and the devices' pairing.
#pragma once

#include "stubs/btkit/KitSettings.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One world lives while any kit object does; the first object made after all were gone makes a
// new one from the settings in force, so that each use of the kit starts afresh.
class CKitWorld
{
public:
    // The living world, or a new one.
    static std::shared_ptr<CKitWorld> Acquire();
    // The module beside which btkit.ini lies.
    static void SetModule(HMODULE module);
    // Settings for the next world: `text`, or (null) QUILLON_BTKIT or btkit.ini. Clears the
    // journal. False for settings it cannot read (checked at once).
    static bool Configure(const char* text);

    const KitSettings& Settings() const { return m_settings; }
    bool IsPaired(size_t device) const;
    void SetPaired(size_t device);
    // The device with `address` (compared without regard to case); -1 when none.
    int FindDevice(const std::wstring& address) const;

    CKitWorld(const CKitWorld&) = delete;
    CKitWorld& operator=(const CKitWorld&) = delete;

private:
    explicit CKitWorld(const KitSettings& settings);
    static std::string SettingsText();

    const KitSettings m_settings;
    mutable std::mutex m_mutex;
    std::vector<bool> m_paired;
};
