// CDialog: template dialogs run by our own modal loop, so that PreTranslateMessage sees every
// message, as the class library's loop lets it.
#include "framework/ui/Dialog.h"

#include "framework/ui/Prompt.h"
#include "framework/ui/WinApp.h"

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal()
{
    return Prompts().DoModal(*this);
}

HWND CDialog::GetSafeOwner() const
{
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (owner == nullptr) {
        CWnd* main = AfxGetMainWnd();
        if (main != nullptr && main != this) {
            owner = main->m_hWnd;
        }
    }
    // A popup is owned by a top-level window, never by a child.
    return owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}

INT_PTR CDialog::RunModal()
{
    if (m_hWnd != nullptr) {
        return -1;
    }
    HWND owner = GetSafeOwner();
    bool ownerDisabled = false;
    if (owner != nullptr && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }
    m_nModalResult = -1;
    m_bEndModal = false;
    m_bInModalLoop = true;
    if (CreateWindowFor(owner) && !m_bEndModal) {
        if (!::IsWindowVisible(m_hWnd)) {
            ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        }
        MSG msg;
        while (!m_bEndModal && m_hWnd != nullptr) {
            BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                // Leave the quit request for the loop outside this one.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (got == -1) {
                break;
            }
            if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    m_bInModalLoop = false;
    // Hide first and give the owner back its input, so that activation returns to it.
    if (m_hWnd != nullptr) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    if (ownerDisabled) {
        ::EnableWindow(owner, TRUE);
    }
    if (owner != nullptr && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd) {
        ::SetActiveWindow(owner);
    }
    DestroyWindow();
    return m_nModalResult;
}

bool CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd != nullptr) {
        return false;
    }
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    m_nModalResult = -1;
    return CreateWindowFor(parent != nullptr ? parent->m_hWnd : nullptr);
}

bool CDialog::CreateWindowFor(HWND parent)
{
    HWND window =
        ::CreateDialogParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), parent,
                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    return window != nullptr && m_hWnd == window;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    // Only WM_INITDIALOG comes here with our own handling: from then on the window procedure is
    // CWnd's, which passes what it does not take to the dialog manager, which calls this
    // procedure again and gets FALSE.
    if (message == WM_INITDIALOG) {
        CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
        if (dialog == nullptr || !dialog->SubclassWindow(window)) {
            return FALSE;
        }
        return dialog->OnInitDialog();
    }
    return FALSE;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    if (m_bInModalLoop) {
        m_bEndModal = true;
        if (m_hWnd != nullptr) {
            ::PostMessageW(m_hWnd, WM_NULL, 0, 0); // wakes the loop
        }
    } else if (m_hWnd != nullptr) {
        ::EndDialog(m_hWnd, result);
    }
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return true;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(false);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    if (!UpdateData(true)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam)) {
        return true;
    }
    // Buttons send BN_CLICKED; the dialog manager's Enter and Escape send code 0, the same value.
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return true;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return true;
        }
    }
    // Commands (a menu or accelerator: no control; or a button), not other notifications.
    CWinApp* app = AfxGetApp();
    const bool command = lParam == 0 || HIWORD(wParam) == BN_CLICKED;
    if (command && app != nullptr && (GetStyle() & WS_CHILD) == 0) {
        return app->OnCmdMsg(LOWORD(wParam));
    }
    return false;
}

bool CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_HELP && (GetStyle() & WS_CHILD) == 0) {
        SendMessage(WM_COMMAND, ID_HELP, 0);
        *result = TRUE;
        return true;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

bool CDialog::PreTranslateMessage(MSG* msg)
{
    bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                 (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    return input && m_hWnd != nullptr && ::IsDialogMessageW(m_hWnd, msg) != FALSE;
}
