// The set-up of the page text, busy animation and configuration form controls, the same on every
// page that has them.
#pragma once

#include <cstdint>

#include "framework/core/CString.h"

class CIniTabCtrl;
class CPictureEx;
class CXHTMLStatic;

// The page texts' link to the maker's web site (string IDS_WEBSITE_URL), underlined `caption`.
CString WebsiteLink(const wchar_t* caption);
// In OnInitDialog: the button-face background, the control's defaults, the HTML text, then an
// immediate redraw.
void InitPageText(CXHTMLStatic& control, const wchar_t* html);
// A new HTML text: the control's defaults, the text, then an immediate redraw.
void SetPageText(CXHTMLStatic& control, const wchar_t* html);
// Draws the control again at once: update now, erase, invalidate.
void RedrawPageText(CXHTMLStatic& control);
// In OnInitDialog: loads the busy animation (GIF resource 134) and runs it when it loaded.
void StartBusyAnimation(CPictureEx& control);
// In OnInitDialog: the configuration form for no product (type 0, enabled, no tab current), its
// tabs and windows, and its first tab.
void InitConfigForm(CIniTabCtrl& form);
// On activation: the form's windows and tabs for `deviceType`, and its first tab.
void RebuildConfigForm(CIniTabCtrl& form, std::uint16_t deviceType);
