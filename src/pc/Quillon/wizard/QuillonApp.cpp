// CQuillonApp: start-up and shut-down of the program.
#include "Quillon/wizard/QuillonApp.h"

#include <windows.h>

#include <commctrl.h>
#include <mmsystem.h>

#include "Quillon/link/win32/BTFramework6a.h"
#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/wizard/ModuleVersionInfo.h"
#include "Quillon/wizard/QuillonDlg.h"

CQuillonApp theApp;

CQuillonApp::CQuillonApp() = default;

CQuillonApp::~CQuillonApp()
{
    // A cable link leaves the FTDI manager; the cable itself stays open until the manager goes.
    ReplaceLink(nullptr);
    // Releases the kit's objects and COM.
    delete m_pBluetooth;
    m_pBluetooth = nullptr;
    // Then the strings and, last by member order but for its prompts, m_ftdiManager, which closes
    // a cable still open.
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
    // Initialised by the frame when it opens, on this thread.
    m_pBluetooth = new CBTFramework6a;
    {
        CQuillonDlg frame;
        m_pMainWnd = &frame;
        frame.DoModal();
        m_pMainWnd = nullptr;
        // Its worker ends before the pages it may have been reporting to are deleted.
        DeleteZavDriver();
    } // destroying the frame deletes every page
    return FALSE;
}

bool CQuillonApp::OnCmdMsg(UINT id)
{
    if (id == ID_HELP) {
        OnHelp();
        return true;
    }
    return false;
}

CZavDriver* CQuillonApp::GetZavDriver()
{
    if (m_pZavDriver == nullptr) {
        m_pZavDriver = new CZavDriver(m_pLink);
    }
    return m_pZavDriver;
}

void CQuillonApp::DeleteZavDriver()
{
    delete m_pZavDriver;
    m_pZavDriver = nullptr;
}

void CQuillonApp::ReplaceLink(ISerialInterface* link)
{
    DeleteZavDriver();
    delete m_pLink;
    m_pLink = link;
}

void CQuillonApp::PlayWaveResource(int id)
{
    if (m_onPlayWave != nullptr) {
        m_onPlayWave(id);
    }
    ::PlaySoundW(MAKEINTRESOURCEW(id), AfxGetInstanceHandle(), SND_RESOURCE | SND_ASYNC);
}
