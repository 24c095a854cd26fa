// CZavLineFaults: the corruption of bytes and the fault at byte N of a transfer.
#include "simdevice/ZavLineFaults.h"

#include <utility>

namespace {

constexpr BYTE kCorruption = 0x04; // one flipped bit

// `counted` carries on from call to call, so the spacing does not depend on how bytes are grouped:
// with `every` 3 and 4 bytes counted before, a block of 5 gets its 2nd and 5th bytes flipped
// (counts 6 and 9).
void Corrupt(std::vector<BYTE>& bytes, unsigned every, unsigned long long& counted)
{
    if (every == 0) {
        return;
    }
    for (BYTE& b : bytes) {
        if (++counted % every == 0) {
            b ^= kCorruption;
        }
    }
}

} // namespace

void CZavLineFaults::CorruptHeard(std::vector<BYTE>& bytes)
{
    Corrupt(bytes, m_settings.corruptEveryHeard, m_heardCount);
}

void CZavLineFaults::CorruptSent(std::vector<BYTE>& bytes)
{
    Corrupt(bytes, m_settings.corruptEverySent, m_sentCount);
}

bool CZavLineFaults::Count(long long count)
{
    long long limit = -1;
    Fault fault = Fault::None;
    for (const auto& [at, kind] : {std::pair{m_settings.dropAtByte, Fault::Drop},
                                   std::pair{m_settings.cancelAtByte, Fault::Cancel}}) {
        // The comparison is strict, so when both faults are set to the same byte, the drop, listed
        // first, is taken.
        if (at >= 0 && (limit < 0 || at < limit)) {
            limit = at;
            fault = kind;
        }
    }
    if (limit < 0 || m_transferBytes + count < limit || m_pending != Fault::None) {
        m_transferBytes += count;
        return m_pending == Fault::None;
    }
    // The count stops at the fault's byte, which CountPassing relies on: with 90 bytes counted, a
    // limit of 100 and 20 more, it returns 100 - 90 = 10.
    m_transferBytes = limit;
    m_pending = fault;
    return false;
}

long long CZavLineFaults::CountPassing(long long count)
{
    const long long before = m_transferBytes;
    return Count(count) ? count : m_transferBytes - before;
}
