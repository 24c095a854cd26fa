// CFileDialog: the system's file-open and file-save dialogs.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <vector>

#include "framework/core/CString.h"

class CWnd;

// The filter is the class library's form, "Text (*.txt)|*.txt||". After construction the caller
// may change m_ofn, for instance to give it a larger file-name buffer of its own.
class CFileDialog
{
public:
    CFileDialog(bool openFileDialog, const wchar_t* defaultExt = nullptr,
                const wchar_t* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const wchar_t* filter = nullptr, CWnd* parent = nullptr, DWORD size = 0,
                bool vistaStyle = true);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    virtual ~CFileDialog() = default;

    // Shows the dialog through the prompt service (tests answer it there); IDOK when the user
    // chose a file, else IDCANCEL. UI thread.
    virtual INT_PTR DoModal();
    // The real dialog; the prompt service calls it.
    INT_PTR RunModal();

    // The chosen file's full path (the file-name buffer's text).
    CString GetPathName() const;

    OPENFILENAMEW m_ofn;

private:
    bool m_bOpenFileDialog;
    std::wstring m_filter; // the filter with its separators turned into NULs
    std::wstring m_defaultExt;
    std::vector<wchar_t> m_fileName;
    CWnd* m_pParentWnd;
};
