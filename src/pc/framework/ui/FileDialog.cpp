// CFileDialog: the OPENFILENAME set-up and the real dialogs.
#include "framework/ui/FileDialog.h"

#include "framework/ui/Prompt.h"
#include "framework/ui/WinApp.h"
#include "framework/ui/Wnd.h"

CFileDialog::CFileDialog(bool openFileDialog, const wchar_t* defaultExt, const wchar_t* fileName,
                         DWORD flags, const wchar_t* filter, CWnd* parent, DWORD size, bool)
    : m_ofn(), m_bOpenFileDialog(openFileDialog), m_fileName(MAX_PATH, L'\0'), m_pParentWnd(parent)
{
    // The explorer-style dialog is the newer style; without a hook or template the system shows
    // its current dialog for it, so the Vista-style flag needs nothing further.
    m_ofn.lStructSize = size != 0 ? size : sizeof(m_ofn);
    m_ofn.hInstance = AfxGetInstanceHandle();
    m_ofn.Flags = flags | OFN_EXPLORER;
    if (filter != nullptr) {
        m_filter = filter;
        for (wchar_t& ch : m_filter) {
            if (ch == L'|') {
                ch = L'\0';
            }
        }
        m_filter.push_back(L'\0'); // a filter list ends with two NULs
        m_ofn.lpstrFilter = m_filter.c_str();
    }
    if (defaultExt != nullptr) {
        m_defaultExt = defaultExt;
        m_ofn.lpstrDefExt = m_defaultExt.c_str();
    }
    if (fileName != nullptr) {
        lstrcpynW(m_fileName.data(), fileName, static_cast<int>(m_fileName.size()));
    }
    m_ofn.lpstrFile = m_fileName.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileName.size());
}

INT_PTR CFileDialog::DoModal()
{
    return Prompts().DoFileDialog(*this);
}

INT_PTR CFileDialog::RunModal()
{
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (owner == nullptr && AfxGetMainWnd() != nullptr) {
        owner = AfxGetMainWnd()->m_hWnd;
    }
    m_ofn.hwndOwner = owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return m_ofn.lpstrFile != nullptr ? CString(m_ofn.lpstrFile) : CString();
}
