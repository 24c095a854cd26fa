// CEvaLayoutSet: the named layouts of a form, found by name or by index.
#pragma once

#include "Quillon/config/EvaNamedLayout.h"

#include <vector>

class CEvaLayoutSet
{
public:
    // Index of the first layout with exactly that name; -1 when none.
    int Find(const char* name) const;
    void Add(EvaNamedLayout layout) { m_layouts.push_back(std::move(layout)); }
    void Clear() { m_layouts.clear(); }
    int GetCount() const { return static_cast<int>(m_layouts.size()); }
    // That layout, or the shared empty layout when `index` is out of range.
    const EvaNamedLayout& GetAt(int index) const;
    // The layout named "empty", or the shared empty layout when there is none.
    const EvaNamedLayout& GetEmpty() const;

private:
    std::vector<EvaNamedLayout> m_layouts;
};
