// CQuillonApp: the application object, the wizard's shared state for the whole run.
#pragma once

#include <cstdint>

#include "Quillon/link/SerialInterface.h"
#include "Quillon/link/win32/FtdiManager.h"
#include "Quillon/protocols/IdentificationResult.h"
#include "Quillon/wizard/FtdiPrompts.h"
#include "framework/core/CString.h"
#include "framework/ui/WinApp.h"

class CBluetooth;
class CZavDriver;

class CQuillonApp : public CWinApp
{
public:
    CQuillonApp();
    // Deletes the Zav driver, the link and the Bluetooth manager, in that order; the FTDI manager
    // goes last but for its prompts (it closes a cable still open).
    ~CQuillonApp() override;

    // Start-up: common controls, registry key, own version, Bluetooth manager, then the wizard
    // frame, run modally. Returns FALSE: the program ends when the frame has closed.
    BOOL InitInstance() override;

    // The Zav driver, made on the current link at the first call after none existed; the caller
    // does not own it. The Zav pages call it only while a link exists.
    CZavDriver* GetZavDriver();
    // Deletes the Zav driver (it leaves the link and waits for its worker); none is left.
    void DeleteZavDriver();
    // Makes `link` (owned from now on; null for none) the current link. The Zav driver listens to
    // the link it was made on, so it is deleted first, then the link it used.
    void ReplaceLink(ISerialInterface* link);

    // Plays WAVE resource `id` of the program asynchronously; the result is ignored.
    void PlayWaveResource(int id);
    // Told of each sound before it plays, when set: the windowed tests listen here.
    void (*m_onPlayWave)(int id) = nullptr;

    // The command map: the help command (ID_HELP) goes to the framework's help handler; nothing
    // else is handled.
    bool OnCmdMsg(UINT id) override;

    // Fields in this order (the destructor relies on it: the FTDI manager is destroyed last but
    // for the prompts it reports through, which it needs from its construction to its end).
    CFtdiPrompts m_ftdiPrompts;
    // Loads the D2XX library as the application is constructed.
    CFtdiManager m_ftdiManager{m_ftdiPrompts};
    IdentificationResult m_identification;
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
