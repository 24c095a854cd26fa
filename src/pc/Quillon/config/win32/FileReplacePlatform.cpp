// Sibling files and replacing a file on Windows: CREATE_NEW and MoveFileExW, written through.
#include "Quillon/config/FileReplace.h"

#include <windows.h>

// Supplies the Win32 steps behind a save: find the target's folder, claim an unused name in it,
// move the finished file over the target, or delete it after a failure. Errors travel back as
// GetLastError codes in osError.
CString PlatformFolderOf(const wchar_t* path)
{
    const std::wstring text = path != nullptr ? path : L"";
    const std::size_t slash = text.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        return CString(text.substr(0, slash + 1));
    }
    // "E:talvenex.ini" lies in drive E's current folder, not in the process's.
    if (text.size() >= 2 && text[1] == L':') {
        // Keeps just "E:", so a sibling becomes "E:~ini0123.tmp" and lands in the same folder as
        // the target.
        return CString(text.substr(0, 2));
    }
    return CString();
}

bool PlatformCreateNewFile(const wchar_t* path, long& osError, bool& exists)
{
    // CREATE_NEW tests for the name and creates the file in one step, so two processes cannot both
    // claim it.
    HANDLE handle =
        ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        osError = static_cast<long>(error);
        // Only a taken name sets this, which makes CreateSiblingFile try the next one; any other
        // error ends its search.
        exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return false;
    }
    ::CloseHandle(handle);
    return true;
}

bool PlatformReplaceFile(const wchar_t* source, const wchar_t* target, long& osError)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy
    // and delete.
    if (!::MoveFileExW(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        osError = static_cast<long>(::GetLastError());
        return false;
    }
    return true;
}

void PlatformRemoveFile(const wchar_t* path)
{
    ::DeleteFileW(path);
}

unsigned PlatformNameSeed()
{
    return static_cast<unsigned>(::GetCurrentProcessId()) * 2654435761u ^ ::GetTickCount();
}
