// The application's side of the FTDI cable manager: what the manager has to tell the user.
#pragma once

// The manager shows nothing itself; the application decides how each report reaches the user.
// Calls come from any thread that uses the manager or a cable link over it.
class IFtdiReporter
{
public:
    // The loaded library lacks entry point `name`; it and all later ones stay unresolved.
    virtual void OnEntryPointMissing(const wchar_t* name) = 0;
    // Entry point `name`, unresolved at load, was needed; the call it was for fails.
    virtual void OnEntryPointInvalid(const wchar_t* name) = 0;

protected:
    ~IFtdiReporter() = default; // never deleted through this interface
};
