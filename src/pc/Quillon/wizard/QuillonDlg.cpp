// CQuillonDlg: the frame's start-up, buttons, system menu, painting and busy state.
#include "Quillon/wizard/QuillonDlg.h"

#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/res/resource.h"
#include "Quillon/wizard/AboutDlg.h"
#include "Quillon/wizard/QuillonApp.h"
#include "Quillon/wizard/WizardSubDialog.h"
#include "framework/ui/WinApp.h"

CQuillonDlg::CQuillonDlg(std::span<const WizardPageEntry> pageTable)
    : CDialog(IDD_QUILLON_DIALOG, nullptr),
      m_hIcon(::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_pageTable(pageTable)
{}

CQuillonDlg::~CQuillonDlg()
{
    // After a modal run the windows are gone already; a frame created modelessly is closed here.
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    DeleteWizardPages(&m_pages);
}

void CQuillonDlg::OnDestroy()
{
    // A page is otherwise deactivated only by the next page; a closing frame must not leave a
    // driver's worker reporting into a page that is about to be deleted.
    if (m_pCurrentPage != nullptr) {
        m_pCurrentPage->OnKillActive();
        m_pCurrentPage = nullptr;
    }
    CDialog::OnDestroy();
}

BOOL CQuillonDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    HMENU systemMenu = GetSystemMenu(false);
    if (systemMenu != nullptr) {
        CString about = AfxLoadString(IDS_ABOUTBOX);
        if (!about.IsEmpty()) {
            ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about.GetString());
        }
    }
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    SetWindowText(L"Talvenex Update Wizard");
    SetDlgItemText(IDC_VERSION_TEXT, theApp.m_fileVersion.GetString());
    // COM and the kit's objects are made on this thread, whose window events the kit fires on.
    // A frame opened without InitInstance (the windowed tests) has no manager.
    if (theApp.m_pBluetooth != nullptr) {
        theApp.m_pBluetooth->Init();
    }
    CreateWizardPages(&m_pages, static_cast<CWizardController*>(this), this, m_pageTable);
    ShowPageByName("SubWelcomeDlg");
    UpdateButtons();
    m_banner.SetBitmap(::LoadBitmapW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDB_BANNER)));
    GetDlgItem(IDC_CANCEL_BUTTON)->ShowWindow(SW_HIDE);
    return TRUE;
}

void CQuillonDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BANNER, m_banner);
}

int CQuillonDlg::UpdateButtons()
{
    // Without a page (none built into this program) the buttons keep their state.
    if (m_pCurrentPage == nullptr) {
        return 0;
    }
    int result = GetDlgItem(IDC_NEXT_BUTTON)->EnableWindow(m_pCurrentPage->IsNextEnabled());
    result = GetDlgItem(IDC_PREV_BUTTON)->EnableWindow(m_pCurrentPage->IsBackEnabled());
    result = GetDlgItem(IDC_CANCEL_BUTTON)->EnableWindow(m_pCurrentPage->IsCancelEnabled());
    result = GetDlgItem(IDC_FINISH_BUTTON)->EnableWindow(m_pCurrentPage->IsFinishEnabled());
    return result;
}

void CQuillonDlg::SetBusy(bool busy)
{
    PostMessage(WM_WIZARD_SETBUSY, busy ? 1 : 0, 0);
}

bool CQuillonDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_PREV_BUTTON:
            OnPrevButton();
            return true;
        case IDC_NEXT_BUTTON:
            OnNextButton();
            return true;
        case IDC_CANCEL_BUTTON:
            OnCancelButton();
            return true;
        case IDC_FINISH_BUTTON:
            OnFinishButton();
            return true;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

bool CQuillonDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_WIZARD_SETBUSY) {
        *result = OnSetBusy(wParam, lParam);
        return true;
    }
    return CDialog::OnMessage(message, wParam, lParam, result);
}

void CQuillonDlg::OnPrevButton()
{
    if (m_pCurrentPage != nullptr) {
        m_pCurrentPage->OnWizardBack();
    }
}

void CQuillonDlg::OnNextButton()
{
    if (m_pCurrentPage != nullptr) {
        m_pCurrentPage->OnWizardNext();
    }
}

void CQuillonDlg::OnCancelButton()
{
    if (m_pCurrentPage != nullptr) {
        m_pCurrentPage->OnWizardCancel();
    }
}

void CQuillonDlg::OnFinishButton()
{
    if (m_pCurrentPage != nullptr) {
        m_pCurrentPage->OnWizardFinish();
    }
}

void CQuillonDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CQuillonDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int iconWidth = ::GetSystemMetrics(SM_CXICON);
    int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(&client);
    int x = (client.right - client.left - iconWidth + 1) / 2;
    int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &paint);
}

HCURSOR CQuillonDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

LRESULT CQuillonDlg::OnSetBusy(WPARAM wParam, LPARAM)
{
    m_bBusy = wParam != 0;
    HMENU systemMenu = GetSystemMenu(false);
    if (systemMenu != nullptr) {
        ::EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | (m_bBusy ? MF_GRAYED : MF_ENABLED));
    }
    return 0;
}

void CQuillonDlg::OnOK()
{
    // Enter would otherwise end the wizard while the device programs its flash.
    if (m_bBusy) {
        return;
    }
    CDialog::OnOK();
}

void CQuillonDlg::OnCancel()
{
    // Escape, the caption's close button and Alt+F4 end up here; none may end a programming run.
    if (m_bBusy) {
        return;
    }
    CDialog::OnCancel();
}
