// CModuleVersionInfo: the version block and "FileVersion" of its first translation.
#include "Quillon/wizard/ModuleVersionInfo.h"

#include "framework/ui/WinApp.h"

bool CModuleVersionInfo::Load(const wchar_t* path)
{
    m_block.clear();
    m_pTranslation = nullptr;
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        return false;
    }
    m_block.assign(size, 0);
    if (!::GetFileVersionInfoW(path, 0, size, m_block.data())) {
        m_block.clear();
        return false;
    }
    void* table = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(m_block.data(), L"\\VarFileInfo\\Translation", &table, &length) &&
        length >= sizeof(Translation)) {
        m_pTranslation = static_cast<const Translation*>(table);
    }
    return true;
}

CString CModuleVersionInfo::GetFileVersion() const
{
    if (m_block.empty() || m_pTranslation == nullptr) {
        return CString();
    }
    CString key;
    key.Format(L"\\StringFileInfo\\%04x%04x\\%s", m_pTranslation->language,
               m_pTranslation->codePage, L"FileVersion");
    void* value = nullptr;
    UINT length = 0;
    // VerQueryValue reads only; the block is not changed.
    if (!::VerQueryValueW(const_cast<BYTE*>(m_block.data()), key.GetString(), &value, &length) ||
        value == nullptr || length == 0) {
        return CString();
    }
    // The length counts the terminating NUL when there is one.
    const wchar_t* text = static_cast<const wchar_t*>(value);
    int count = 0;
    while (count < static_cast<int>(length) && text[count] != L'\0') {
        ++count;
    }
    return CString(text, count);
}

CString GetProgramFileVersion()
{
    // The full path of the program's own file, whatever the current directory is.
    const std::wstring path = ModuleFilePath(nullptr);
    if (path.empty()) {
        return CString();
    }
    CModuleVersionInfo info;
    if (!info.Load(path.c_str())) {
        return CString();
    }
    return info.GetFileVersion();
}
