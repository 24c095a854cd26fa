// CIniNameIndex: the sections or keys of a configuration document by name, compared as its names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Names are equal when they are equal with only A-Z and a-z folded, over the whole text: a NUL
// read from a file is a character like any other. Both fold as they go, so a look-up copies
// nothing.
struct CIniNameHash
{
    using is_transparent = void;
    std::size_t operator()(std::wstring_view name) const;
};
struct CIniNameEqual
{
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const;
};

// Holds one entry per name; the owner's list keeps the order and owns the items. The owner
// changes it with every change of its list or of a listed item's name.
template <class T>
class CIniNameIndex
{
public:
    T* Find(std::wstring_view name) const
    {
        const auto found = m_items.find(name);
        return found != m_items.end() ? found->second : nullptr;
    }
    // Keeps the entry already there under a name that compares equal: the first one wins.
    void Add(const std::wstring& name, T* item) { m_items.emplace(name, item); }
    // False when `to` is taken, by `item` itself too. Else true, and `item`, when it is listed
    // under `from`, is listed under `to` instead; an item not listed stays out.
    bool Rename(T* item, std::wstring_view from, const std::wstring& to)
    {
        if (Find(to) != nullptr) {
            return false;
        }
        const auto listed = m_items.find(from);
        if (listed != m_items.end() && listed->second == item) {
            m_items.erase(listed);
            Add(to, item);
        }
        return true;
    }
    void Clear() { m_items.clear(); }

private:
    std::unordered_map<std::wstring, T*, CIniNameHash, CIniNameEqual> m_items;
};
