// The stand-in Bluetooth kit's journal: what the program asked of it, in order, for tests.
#pragma once

#include <string>

// Process-wide and thread-safe; it outlives the kit's objects, so that a test can read it after
// the program has let them go.
namespace KitJournal {

void Add(const std::string& entry);
void Add(const std::string& what, const std::wstring& value);
// Every entry since the last Clear, each ended by '\n'.
std::string Text();
void Clear();

// 8-bit form of a kit text (characters above 255 become '?').
std::string Narrow(const std::wstring& text);

} // namespace KitJournal
