// The set-up of the page text and busy animation controls, the same on every page that has them.
#pragma once

class CPictureEx;
class CXHTMLStatic;

// In OnInitDialog: the button-face background, the control's defaults, the HTML text, then an
// immediate redraw.
void InitPageText(CXHTMLStatic& control, const wchar_t* html);
// Draws the control again at once: update now, erase, invalidate.
void RedrawPageText(CXHTMLStatic& control);
// In OnInitDialog: loads the busy animation (GIF resource 134) and runs it when it loaded.
void StartBusyAnimation(CPictureEx& control);
