// CQuillonApp: the application object, the wizard's shared state for the whole run.
#pragma once

#include <cstdint>

#include "Quillon/link/SerialInterface.h"
#include "framework/core/CString.h"
#include "framework/ui/WinApp.h"

class CBluetooth;
class CZavDriver;

// The parts marked "SEAM(...)" wait for the objects that the device-link layer is building; the
// comment at each says what goes there.
class CQuillonApp : public CWinApp
{
public:
    CQuillonApp();
    // Deletes the Zav driver, the link and the Bluetooth manager, in that order; the FTDI manager
    // goes last (it closes a cable still open).
    ~CQuillonApp() override;

    // Start-up: common controls, registry key, own version, Bluetooth manager, then the wizard
    // frame, run modally. Returns FALSE: the program ends when the frame has closed.
    BOOL InitInstance() override;

    // SEAM(zav driver): CZavDriver* GetZavDriver();
    //     if (m_pZavDriver == nullptr) m_pZavDriver = new CZavDriver(m_pLink);
    //     return m_pZavDriver;
    // (the driver's constructor takes the link and starts the driver; the link is not checked)

    // Plays WAVE resource `id` of the program asynchronously; the result is ignored.
    void PlayWaveResource(int id);

    // Fields in this order (the destructor relies on it: the FTDI manager is destroyed last).
    // SEAM(ftdi manager): CFtdiManager m_ftdiManager;  (first: constructed with the application,
    //     when it loads the D2XX library; "Quillon/link/win32/FtdiManager.h")
    // SEAM(identifier): IdentificationResult m_identification;  (cleared at construction)
    ISerialInterface* m_pLink = nullptr; // owned: the current link
    CZavDriver* m_pZavDriver = nullptr;  // owned, on m_pLink; see GetZavDriver
    CString m_sdCardRoot;                // "X:\" of the chosen memory card
    std::uint16_t m_sdCardProductType = 0;
    CString m_imagePath;
    bool m_isModuleImage = false;
    CBluetooth* m_pBluetooth = nullptr; // owned, a CBTFramework6a made by InitInstance
    CString m_fileVersion;              // the program's own file version, shown by the frame
};

extern CQuillonApp theApp;
