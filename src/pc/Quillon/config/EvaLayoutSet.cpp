// CEvaLayoutSet: look-ups by name and index.
#include "Quillon/config/EvaLayoutSet.h"

// Looks layouts up by exact name or by index, where a failed search gives -1 and the index look-up
// turns that into the shared empty layout, so the two can be chained without a check between.
int CEvaLayoutSet::Find(const char* name) const
{
    const std::string wanted = name != nullptr ? name : "";
    for (std::size_t i = 0; i < m_layouts.size(); ++i) {
        if (m_layouts[i].GetName() == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const EvaNamedLayout& CEvaLayoutSet::GetAt(int index) const
{
    if (index < 0 || index >= GetCount()) {
        return ResetSharedEmptyLayout();
    }
    return m_layouts[static_cast<std::size_t>(index)];
}

const EvaNamedLayout& CEvaLayoutSet::GetEmpty() const
{
    return GetAt(Find("empty"));
}
