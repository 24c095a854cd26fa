// The FTDI cable manager: library binding, listing, opening and the event thread.
#include "Quillon/link/win32/FtdiManager.h"

#include "Quillon/link/win32/D2xxLibrary.h"

#include <cstring>

namespace {

template <class Fn>
Fn AsEntryPoint(FARPROC proc)
{
    // Through a plain function pointer type, which every function pointer converts to cleanly.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

// 8-bit text of at most the 64 bytes of a list buffer, whether or not the library ended it.
CString ListText(const char* buffer)
{
    // The search stops after 64 bytes, so a buffer without a terminator is not read past its end.
    // "AB" followed by a zero gives length 2; no zero at all gives 64.
    const void* end = std::memchr(buffer, 0, FT_LIST_TEXT_SIZE);
    const size_t length = end != nullptr
                              ? static_cast<size_t>(static_cast<const char*>(end) - buffer)
                              : static_cast<size_t>(FT_LIST_TEXT_SIZE);
    return CString::FromLatin1(buffer, length);
}

// Has the exact signature CreateThread calls; the argument is the manager that OpenDevice passed
// as `this`.
DWORD WINAPI EventThreadEntry(LPVOID manager)
{
    return CFtdiManager::EventThread(static_cast<CFtdiManager*>(manager));
}

} // namespace

CFtdiManager::CFtdiManager(IFtdiReporter& reporter) : m_reporter(reporter)
{
    m_pUser.SetGuard(&m_userLock);
    LoadFtdiLibrary();
    m_openIndex = -1;
    m_pUser = nullptr;
    m_hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CFtdiManager::~CFtdiManager()
{
    // Close comes first because the event thread waits on m_hEvent and the library signals it; the
    // handle may go only when neither uses it any more.
    Close();
    if (m_hEvent != nullptr) {
        CloseHandle(m_hEvent);
    }
}

void CFtdiManager::ReportInvalid(const wchar_t* name)
{
    m_reporter.OnEntryPointInvalid(name);
}

void CFtdiManager::LoadFtdiLibrary()
{
    m_hLibrary = LoadD2xxLibrary();
    if (m_hLibrary == nullptr) {
        return;
    }

    struct Entry
    {
        const char* name;
        const wchar_t* wideName;
        void (*assign)(CFtdiManager&, FARPROC);
    };
#define QUILLON_FT_ENTRY(member, fn)                                                               \
    Entry                                                                                          \
    {                                                                                              \
#fn, L## #fn, [](CFtdiManager & m, FARPROC p) { m.member = AsEntryPoint<PFN_##fn>(p); }    \
    }
    const Entry entries[] = {
        QUILLON_FT_ENTRY(m_pWrite, FT_Write),
        QUILLON_FT_ENTRY(m_pRead, FT_Read),
        QUILLON_FT_ENTRY(m_pOpen, FT_Open),
        QUILLON_FT_ENTRY(m_pOpenEx, FT_OpenEx),
        QUILLON_FT_ENTRY(m_pListDevices, FT_ListDevices),
        QUILLON_FT_ENTRY(m_pClose, FT_Close),
        QUILLON_FT_ENTRY(m_pResetDevice, FT_ResetDevice),
        QUILLON_FT_ENTRY(m_pSetBaudRate, FT_SetBaudRate),
        QUILLON_FT_ENTRY(m_pSetDataCharacteristics, FT_SetDataCharacteristics),
        QUILLON_FT_ENTRY(m_pSetFlowControl, FT_SetFlowControl),
        QUILLON_FT_ENTRY(m_pSetBreakOff, FT_SetBreakOff),
        QUILLON_FT_ENTRY(m_pPurge, FT_Purge),
        QUILLON_FT_ENTRY(m_pSetTimeouts, FT_SetTimeouts),
        QUILLON_FT_ENTRY(m_pGetQueueStatus, FT_GetQueueStatus),
        QUILLON_FT_ENTRY(m_pGetStatus, FT_GetStatus),
        QUILLON_FT_ENTRY(m_pSetEventNotification, FT_SetEventNotification),
    };
#undef QUILLON_FT_ENTRY
    for (const Entry& entry : entries) {
        FARPROC proc = GetProcAddress(m_hLibrary, entry.name);
        if (proc == nullptr) {
            m_reporter.OnEntryPointMissing(entry.wideName);
            return; // this entry point and all later ones stay NULL
        }
        entry.assign(*this, proc);
    }
}

int CFtdiManager::ListDevices()
{
    // Cleared before anything can fail, so a return of 0 always goes with two empty lists.
    m_descriptions.clear();
    m_serialNumbers.clear();
    if (m_pListDevices == nullptr) {
        ReportInvalid(L"FT_ListDevices");
        return 0;
    }
    DWORD count = 0;
    if (m_pListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK || count == 0) {
        return 0;
    }
    char buffer[FT_LIST_TEXT_SIZE];
    for (DWORD i = 0; i < count; ++i) {
        // The library expects the index by value in the pointer argument; ULONG_PTR widens it to
        // pointer size first.
        PVOID index = reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(i));
        std::memset(buffer, 0, sizeof buffer);
        if (m_pListDevices(index, buffer, FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION) == FT_OK) {
            m_descriptions.push_back(ListText(buffer));
        } else {
            // A placeholder keeps later cables at their own index. If the second of three cannot
            // be described, the list is first, "Unknown", third, and the third still opens as 2.
            m_descriptions.push_back(CString(L"Unknown"));
        }
        std::memset(buffer, 0, sizeof buffer);
        if (m_pListDevices(index, buffer, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) == FT_OK) {
            m_serialNumbers.push_back(ListText(buffer));
        } else {
            m_serialNumbers.push_back(CString(L""));
        }
    }
    return static_cast<int>(count);
}

// `index` must be a position in the last listing: 0 to 2 after ListDevices returned 3. The lookup
// does no range check.
CString CFtdiManager::GetDeviceDescription(int index)
{
    return m_descriptions[static_cast<size_t>(index)];
}

bool CFtdiManager::Open(int index)
{
    if (!OpenDevice(index) || m_openIndex < 0) {
        return false;
    }
    if (m_pSetBaudRate == nullptr) {
        ReportInvalid(L"FT_SetBaudRate");
        return false;
    }
    // Matters when OpenDevice found a cable already open and skipped its configuration: the line
    // then returns to 19200 from whatever rate a link had set.
    return m_pSetBaudRate(m_hDevice, 19200) == FT_OK;
}

bool CFtdiManager::OpenDevice(int index)
{
    if (m_openIndex >= 0) {
        return true;
    }
    if (m_pOpen == nullptr) {
        ReportInvalid(L"FT_Open");
        return false;
    }
    FT_HANDLE handle = nullptr;
    if (m_pOpen(index, &handle) != FT_OK) {
        return false;
    }
    // Both are set before the configuration steps, because FailOpen closes m_hDevice and resets
    // m_openIndex.
    m_hDevice = handle;
    m_openIndex = index;

    // Each step: missing entry point or a failing status closes the cable again.
#define QUILLON_FT_STEP(member, name, call)                                                        \
    if (member == nullptr) {                                                                       \
        ReportInvalid(name);                                                                       \
        return FailOpen();                                                                         \
    }                                                                                              \
    if ((call) != FT_OK) {                                                                         \
        return FailOpen();                                                                         \
    }
    // Each step below can return from OpenDevice. The event thread does not exist yet, so a
    // failure has only the handle to close.
    QUILLON_FT_STEP(m_pResetDevice, L"FT_ResetDevice", m_pResetDevice(handle));
    QUILLON_FT_STEP(m_pSetBaudRate, L"FT_SetBaudRate", m_pSetBaudRate(handle, 19200));
    QUILLON_FT_STEP(m_pSetDataCharacteristics, L"FT_SetDataCharacteristics",
                    m_pSetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE));
    QUILLON_FT_STEP(m_pSetFlowControl, L"FT_SetFlowControl",
                    m_pSetFlowControl(handle, FT_FLOW_NONE, 0, 0));
    QUILLON_FT_STEP(m_pPurge, L"FT_Purge", m_pPurge(handle, FT_PURGE_RX | FT_PURGE_TX));
    // A read waits at most 100 ms for its bytes and a write at most 1000 ms.
    QUILLON_FT_STEP(m_pSetTimeouts, L"FT_SetTimeouts", m_pSetTimeouts(handle, 100, 1000));
    // From here on the library signals m_hEvent for received characters and modem status changes,
    // which wakes the event thread.
    QUILLON_FT_STEP(
        m_pSetEventNotification, L"FT_SetEventNotification",
        m_pSetEventNotification(handle, FT_EVENT_RXCHAR | FT_EVENT_MODEM_STATUS, m_hEvent));
#undef QUILLON_FT_STEP

    // Started last: m_openIndex is already 0 or more, so the loop does not end at once, and no
    // later step can fail while the thread runs.
    m_hThread = CreateThread(nullptr, 0, EventThreadEntry, this, 0, nullptr);
    return true;
}

// Returns false in every case so that a failed step can return its result directly. Unlike Close,
// it has no thread to end.
bool CFtdiManager::FailOpen()
{
    if (m_pClose != nullptr) {
        m_pClose(m_hDevice);
    } else {
        ReportInvalid(L"FT_Close");
    }
    m_openIndex = -1;
    return false;
}

void CFtdiManager::Close()
{
    if (m_openIndex < 0) {
        return;
    }
    // Set before the thread is woken, since a negative index is what ends its loop; otherwise the
    // wait in EndEventThread would not finish.
    m_openIndex = -1;
    // The thread ends before the handle does: it must not ask the library about a closed handle.
    EndEventThread();
    if (m_pClose != nullptr) {
        m_pClose(m_hDevice);
    } else {
        ReportInvalid(L"FT_Close");
    }
}

void CFtdiManager::EndEventThread()
{
    // Wakes a waiting thread at once instead of after up to 2000 ms.
    SetEvent(m_hEvent);
    if (m_hThread == nullptr) {
        return;
    }
    // No time limit: a thread let go could still be calling the library, or through m_pUser, when
    // the cable is closed or the manager is gone. It sees m_openIndex < 0 as soon as its call under
    // way (if any) has returned.
    WaitForSingleObject(m_hThread, INFINITE);
    // Waiting does not free the thread handle. Clearing the member keeps a later call from waiting
    // on a closed one.
    CloseHandle(m_hThread);
    m_hThread = nullptr;
}

UINT CFtdiManager::EventThread(CFtdiManager* manager)
{
    while (manager->m_openIndex >= 0) {
        // The result is ignored: signalled or timed out, the pass asks for the status, so an event
        // whose signal was missed is still noticed within about two seconds.
        WaitForSingleObject(manager->m_hEvent, 2000);
        // Close may have run during the wait, so the index is checked again before the library is
        // called.
        if (manager->m_openIndex < 0) {
            break;
        }
        // The status is asked inside the notification, so the user cannot be replaced between the
        // query and the calls that depend on it.
        manager->m_pUser.Notify([manager](IFtdiUser* user) {
            if (manager->m_pGetStatus == nullptr) {
                return; // the open sequence needs a later entry point, so this cannot be
            }
            DWORD received = 0;
            DWORD toSend = 0;
            DWORD events = 0;
            if (manager->m_pGetStatus(manager->m_hDevice, &received, &toSend, &events) != FT_OK) {
                return;
            }
            // The bits are tested separately: a word of 3 calls both, modem status first, and 0,
            // as after a quiet time-out, calls neither.
            if ((events & FT_EVENT_MODEM_STATUS) != 0) {
                user->OnModemStatus();
            }
            if ((events & FT_EVENT_RXCHAR) != 0) {
                user->OnRxChar();
            }
        });
    }
    return 0;
}
