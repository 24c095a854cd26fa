// CQuillonApp: start-up and shut-down of the program.
#include "Quillon/wizard/QuillonApp.h"

#include <windows.h>

#include <commctrl.h>
#include <mmsystem.h>

#include "Quillon/wizard/ModuleVersionInfo.h"
#include "Quillon/wizard/QuillonDlg.h"

CQuillonApp theApp;

CQuillonApp::CQuillonApp() = default;

CQuillonApp::~CQuillonApp()
{
    // 1. SEAM(zav driver): delete m_pZavDriver (it leaves the link and waits for its worker).
    m_pZavDriver = nullptr;
    // 2. The link, through its virtual destructor (a cable link leaves the FTDI manager).
    delete m_pLink;
    m_pLink = nullptr;
    // 3. SEAM(bluetooth): delete m_pBluetooth (it releases the kit's objects and COM).
    m_pBluetooth = nullptr;
    // 4.-6. The strings, then m_ftdiManager, then the CWinApp base, by member order.
}

BOOL CQuillonApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    // Recorded only: the program reads and writes nothing under it.
    SetRegistryKey(L"Talvenex");
    m_fileVersion = GetProgramFileVersion();
    // SEAM(bluetooth): m_pBluetooth = new CBTFramework6a; (not initialised here: the frame calls
    //     CBluetooth::Init when it opens)
    {
        CQuillonDlg frame;
        m_pMainWnd = &frame;
        frame.DoModal();
        m_pMainWnd = nullptr;
    } // destroying the frame deletes every page
    return FALSE;
}

void CQuillonApp::PlayWaveResource(int id)
{
    ::PlaySoundW(MAKEINTRESOURCEW(id), AfxGetInstanceHandle(), SND_RESOURCE | SND_ASYNC);
}
