// What a Zav request handler may ask of its driver: the user, the device record, and the
// parameters of the file transfer it accepts.
#pragma once

#include "Quillon/protocols/ZavDeviceInfo.h"
#include "Quillon/protocols/ZavDriverUser.h"
#include "framework/core/CString.h"
#include "framework/core/Types.h"

// Implemented by CZavDriver. Called on the driver's worker thread only.
class IZavHandlerCallbacks
{
public:
    virtual ~IZavHandlerCallbacks() = default;
    // The registered user, or the driver's built-in user whose notifications do nothing.
    virtual IZavDriverUser* GetUser() = 0;
    virtual ZavDeviceInfo* GetDeviceInfo() = 0;
    // Set by a file handler that accepts a transfer, before it asks for the transfer to start:
    // the ZMODEM send of `localPath` under `remoteName`, or the receive into `directory`
    // followed by `name` (kept when `keepName`, else the device's name for the file).
    virtual void SetSendParameters(const CString& localPath, const CString& remoteName) = 0;
    virtual void SetReceiveParameters(const CString& directory, const CString& name,
                                      bool keepName) = 0;
};
