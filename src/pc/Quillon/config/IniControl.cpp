// IIniControl: loading and saving one key.
#include "Quillon/config/IniControl.h"

#include "Quillon/config/IniFile.h"
#include "framework/core/Exception.h"

// Carries one key's value between a control and the document; an exception thrown on the way ends
// here, so neither direction reports a failure to its caller.
void IIniControl::Load(CIniFile& ini)
{
    try {
        CString value = ini.GetValue(m_section, m_key);
        // A missing key and an empty value both arrive as "", and either leaves the control's
        // present contents alone.
        if (!value.IsEmpty()) {
            SetValue(value);
        }
    } catch (CException* error) {
        // The exceptions are thrown by pointer, so whoever catches one without passing it on must
        // free it.
        error->Delete();
    } catch (...) {
    }
}

void IIniControl::Save(CIniFile& ini)
{
    try {
        ini.SetValue(m_section, m_key, GetValue());
    } catch (CException* error) {
        error->Delete();
    } catch (...) {
    }
}
