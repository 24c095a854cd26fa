// The FTDI cable manager: library binding, listing, opening and the event thread.
#pragma once

#include "Quillon/link/ListenerSlot.h"
#include "Quillon/link/win32/D2xx.h"
#include "Quillon/link/win32/FtdiReporter.h"
#include "Quillon/link/win32/FtdiUser.h"
#include "framework/core/CString.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

// A member of the application object for the whole run; at most one cable is open at a time.
// Listing, opening and closing happen on the user-interface thread; the event thread only reads
// the status and notifies m_pUser. Every change of m_pUser, and of the listener of a cable link
// over this manager, takes m_userLock, which the event thread holds from reading m_pUser until
// its calls have returned. What the user is to be told goes to the application's reporter.
class CFtdiManager
{
public:
    // `reporter` must outlive the manager; it hears of a missing entry point already here.
    explicit CFtdiManager(IFtdiReporter& reporter);
    // Closes an open cable as Close does.
    ~CFtdiManager();

    CFtdiManager(const CFtdiManager&) = delete;
    CFtdiManager& operator=(const CFtdiManager&) = delete;

    // Loads "ftd2xx.dll" from the program's folder or the system folder and resolves the entry
    // points; silent when the library is missing, a report of the first missing entry point.
    void LoadFtdiLibrary();
    // Lists the attached cables into m_descriptions and m_serialNumbers; the count, 0 when none or
    // on failure. Position i is the index Open takes.
    int ListDevices();
    // The description of cable `index` of the last listing.
    CString GetDeviceDescription(int index);
    // OpenDevice, then 19200 baud once more; true when that succeeded.
    bool Open(int index);
    // True when a cable is open afterwards (at once when one already is, whatever `index`).
    bool OpenDevice(int index);
    // Ends the event thread (waiting for it, however long its last pass takes) and then closes
    // the open cable; nothing when none is open. Not from inside a notification of the thread.
    void Close();
    // The event thread's body for one open cable; returns 0.
    static UINT EventThread(CFtdiManager* manager);

    std::atomic<int> m_openIndex{-1};
    std::vector<CString> m_descriptions;
    std::vector<CString> m_serialNumbers; // filled, not read by the program
    CListenerSlot<IFtdiUser> m_pUser;
    HANDLE m_hEvent = nullptr;    // auto-reset; the library signals it, Close does too
    HMODULE m_hLibrary = nullptr; // never unloaded
    std::atomic<FT_HANDLE> m_hDevice{nullptr};

    PFN_FT_Open m_pOpen = nullptr;
    PFN_FT_OpenEx m_pOpenEx = nullptr; // resolved, never called
    PFN_FT_ListDevices m_pListDevices = nullptr;
    PFN_FT_Close m_pClose = nullptr;
    PFN_FT_Read m_pRead = nullptr;
    PFN_FT_Write m_pWrite = nullptr;
    PFN_FT_ResetDevice m_pResetDevice = nullptr;
    PFN_FT_SetBaudRate m_pSetBaudRate = nullptr;
    PFN_FT_SetDataCharacteristics m_pSetDataCharacteristics = nullptr;
    PFN_FT_SetFlowControl m_pSetFlowControl = nullptr;
    PFN_FT_SetBreakOff m_pSetBreakOff = nullptr; // resolved, never called
    PFN_FT_Purge m_pPurge = nullptr;
    PFN_FT_SetTimeouts m_pSetTimeouts = nullptr;
    PFN_FT_GetQueueStatus m_pGetQueueStatus = nullptr;
    PFN_FT_GetStatus m_pGetStatus = nullptr;
    PFN_FT_SetEventNotification m_pSetEventNotification = nullptr;

    // Guards the listeners against a notification under way (see the class comment).
    std::recursive_mutex m_userLock;

    // Reports the use of an entry point the library lacks.
    void ReportInvalid(const wchar_t* name);

private:
    // Closes the handle after a failed configuration step; the manager is closed afterwards.
    bool FailOpen();
    // Signals the event thread and waits for its end.
    void EndEventThread();

    IFtdiReporter& m_reporter;
    HANDLE m_hThread = nullptr;
};
