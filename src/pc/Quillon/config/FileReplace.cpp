// Free sibling names for files that are written first and moved over their target afterwards.
#include "Quillon/config/FileReplace.h"

#include <atomic>

namespace {

constexpr unsigned kAttempts = 256;

std::atomic<unsigned> g_nextName{0};

} // namespace

bool CreateSiblingFile(const wchar_t* target, CString& created, long& osError)
{
    const CString folder = PlatformFolderOf(target);
    const unsigned start = g_nextName.fetch_add(1) + PlatformNameSeed();
    osError = -1;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        // An 8.3 name, which a memory card without long names takes too; the odd step visits
        // every one of the 65536 names before any repeats.
        CString candidate;
        candidate.Format(L"%s~ini%04x.tmp", folder, (start + attempt * 0x9E37u) & 0xFFFFu);
        bool exists = false;
        if (PlatformCreateNewFile(candidate, osError, exists)) {
            created = candidate;
            return true;
        }
        if (!exists) {
            return false;
        }
    }
    return false;
}
