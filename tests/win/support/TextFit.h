// Whether the texts of a dialog's statics, plain and HTML, fit their controls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The texts of the plain (left, centred or right-aligned) statics of `dialog` that their controls
// cut off: a word wider than the control, or more lines than fit in its height, measured in each
// control's own font (the dialog's) as the static draws it. With `shownOnly`, only the statics
// that are visible.
std::vector<std::wstring> CutTexts(HWND dialog, bool shownOnly = false);
// The pieces of text that the visible HTML statics (CXHTMLStatic) of `dialog` lay out beyond
// their controls' edges.
std::vector<std::wstring> CutHtmlTexts(HWND dialog);
