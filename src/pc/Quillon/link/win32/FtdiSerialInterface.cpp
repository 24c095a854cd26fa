// The device link over the open FTDI cable.
#include "Quillon/link/win32/FtdiSerialInterface.h"

#include "Quillon/link/win32/FtdiManager.h"

#include <climits>

namespace {

// Calls in a row that fail or write nothing before Write gives up: a pulled cable fails every
// call, a stalled one accepts nothing, and callers treat the short count as a failed write.
constexpr int kWriteAttempts = 3;

} // namespace

CFtdiSerialInterface::CFtdiSerialInterface(CFtdiManager* manager) : m_pManager(manager)
{
    m_pUser.SetGuard(&manager->m_userLock);
    m_pUser = nullptr;
    manager->m_pUser = static_cast<IFtdiUser*>(this);
}

CFtdiSerialInterface::~CFtdiSerialInterface()
{
    std::lock_guard<std::recursive_mutex> lock(m_pManager->m_userLock);
    if (m_pManager->m_pUser == static_cast<IFtdiUser*>(this)) {
        m_pManager->m_pUser = nullptr;
    }
}

int CFtdiSerialInterface::Read(BYTE* buffer, int size)
{
    if (m_pManager->m_pRead == nullptr) {
        m_pManager->ReportInvalid(L"FT_Read");
        return 0;
    }
    if (size <= 0) {
        return 0;
    }
    DWORD received = 0;
    if (m_pManager->m_pRead(m_pManager->m_hDevice, buffer, static_cast<DWORD>(size), &received) !=
        FT_OK) {
        return 0;
    }
    return received < static_cast<DWORD>(size) ? static_cast<int>(received) : size;
}

int CFtdiSerialInterface::BytesAvailable()
{
    if (m_pManager->m_pGetQueueStatus == nullptr) {
        m_pManager->ReportInvalid(L"FT_GetQueueStatus");
        return 0;
    }
    DWORD count = 0;
    if (m_pManager->m_pGetQueueStatus(m_pManager->m_hDevice, &count) != FT_OK) {
        return 0;
    }
    return count < static_cast<DWORD>(INT_MAX) ? static_cast<int>(count) : INT_MAX;
}

int CFtdiSerialInterface::Write(const BYTE* buffer, int size)
{
    if (m_pManager->m_pWrite == nullptr) {
        m_pManager->ReportInvalid(L"FT_Write");
        return 0;
    }
    int total = 0;
    int misses = 0;
    while (total < size && misses < kWriteAttempts) {
        const DWORD rest = static_cast<DWORD>(size - total);
        DWORD written = 0;
        // The library's signature takes a non-const buffer; it does not write to it.
        if (m_pManager->m_pWrite(m_pManager->m_hDevice, const_cast<BYTE*>(buffer + total), rest,
                                 &written) != FT_OK) {
            written = 0;
        }
        if (written == 0) {
            ++misses;
            continue;
        }
        misses = 0;
        total += static_cast<int>(written < rest ? written : rest);
    }
    return total;
}

int CFtdiSerialInterface::SetBaudRate(int baud)
{
    if (m_pManager->m_openIndex < 0 || baud <= 0) {
        return 0;
    }
    if (m_pManager->m_pSetBaudRate == nullptr) {
        m_pManager->ReportInvalid(L"FT_SetBaudRate");
        return 0;
    }
    return m_pManager->m_pSetBaudRate(m_pManager->m_hDevice, static_cast<ULONG>(baud)) == FT_OK
               ? baud
               : 0;
}

void CFtdiSerialInterface::OnRxChar()
{
    m_pUser.Notify([](ISerialInterfaceUser* user) { user->OnDataAvailable(); });
}
