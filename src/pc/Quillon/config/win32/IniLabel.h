// CIniLabel: a caption beside a control of the form; not bound to the file.
#pragma once

#include "framework/ui/Static.h"

class CIniLabel : public CStatic
{
public:
    // Sized to the text as the parent's device context measures it with its own font.
    CIniLabel(CWnd* parent, const wchar_t* text, UINT id);
};
