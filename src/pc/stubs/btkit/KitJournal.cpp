// The stand-in Bluetooth kit's journal: what the program asked of it, in order, for tests.
#include "stubs/btkit/KitJournal.h"

#include <mutex>

namespace {

std::mutex& Guard()
{
    static std::mutex guard;
    return guard;
}

std::string& Entries()
{
    static std::string* entries = new std::string(); // never destroyed: threads may log late
    return *entries;
}

} // namespace

namespace KitJournal {

void Add(const std::string& entry)
{
    std::lock_guard<std::mutex> lock(Guard());
    Entries() += entry;
    Entries() += '\n';
}

void Add(const std::string& what, const std::wstring& value)
{
    Add(what + " " + Narrow(value));
}

std::string Text()
{
    std::lock_guard<std::mutex> lock(Guard());
    return Entries();
}

void Clear()
{
    std::lock_guard<std::mutex> lock(Guard());
    Entries().clear();
}

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text) {
        narrow += static_cast<unsigned>(c) < 256 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

} // namespace KitJournal
