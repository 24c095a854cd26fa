// The stand-in Bluetooth kit as tests use it: registered in this prefix, configured, its journal
// read, and waiting for its threads while its events stay queued (PumpUntil in WinTestHarness.h
// dispatches them).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace BtKit {

// Loads btkit.dll from beside the test program (kept loaded for the process) and registers its
// classes machine-wide, as the program finds them. False when either fails.
bool Register();
// The settings of the kit's next use, and an empty journal; false when it does not understand them.
bool Configure(const char* settings);
// What the program asked of the kit since Configure, one entry a line.
std::string Journal();
// How many journal lines are `entry` exactly, or start with `entry` followed by a blank.
int Count(const std::string& entry);
// The journal lines that start with `prefix`, each ended by '\n'.
std::string Lines(const std::string& prefix);

} // namespace BtKit

// Waits until `condition` holds or `timeout` (ms) has passed, dispatching nothing: the kit's
// events stay queued. Whether it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeout = 5000);
