// CModuleVersionInfo: the version resource of a module file, held while it is read.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/core/CString.h"

class CModuleVersionInfo
{
public:
    // Reads the version resource of the module file at `path` and its translation table; false
    // when the file has no version resource or it cannot be read.
    bool Load(const wchar_t* path);
    // "FileVersion" of the first translation; empty when there is no such value (or nothing was
    // loaded).
    CString GetFileVersion() const;

private:
    struct Translation
    {
        WORD language;
        WORD codePage;
    };

    std::vector<BYTE> m_block;
    const Translation* m_pTranslation = nullptr;
};

// The running program's own file version text ("1.0.0"), read from its file by full path; empty
// when it cannot be read.
CString GetProgramFileVersion();
