// The notifications of the Zav driver: replies, time-outs, link state, transfers, flash status.
#pragma once

#include "Quillon/protocols/ZmodemEvents.h"
#include "framework/core/CString.h"
#include "framework/core/Types.h"

// Every notification has an empty default; a user overrides those it needs. All of them run on
// the driver's worker thread except OnLinkConnected and OnLinkDisconnected, which run on the
// thread of the link's connection reports. A notification must not wait for the thread that may
// be stopping the driver (the pages store values and post themselves a message).
class IZavDriverUser
{
public:
    virtual ~IZavDriverUser() = default;

    virtual void OnAuthenticated(WORD /*value*/) {}
    virtual void OnAuthenticateTimeout() {}
    // From the first software-version record: the device's product and its bootstrap.
    virtual void OnProductType(WORD /*productType*/) {}
    virtual void OnBootstrapVersion(WORD /*type*/, BYTE /*major*/, BYTE /*minor*/, BYTE /*build*/)
    {}
    // The second and third records: software components (types 4096 to 4098: Bluetooth module).
    virtual void OnSoftwareVersion(WORD /*type*/, BYTE /*major*/, BYTE /*minor*/, BYTE /*build*/) {}
    virtual void OnSoftwareVersionTimeout() {}
    virtual void OnReset(bool /*ok*/) {}
    virtual void OnResetTimeout() {}
    virtual void OnLinkConnected() {}
    // The link dropped or failed.
    virtual void OnLinkDisconnected() {}
    virtual void OnFlashSendFileReply(bool /*accepted*/, const CString& /*localPath*/,
                                      const CString& /*remoteName*/)
    {}
    virtual void OnFlashSendFileTimeout(const CString& /*localPath*/, const CString& /*remoteName*/)
    {}
    // The device's programming reports: size, position and stage 0 to 10.
    virtual void OnFlashSize(int /*value*/) {}
    virtual void OnFlashPosition(int /*value*/) {}
    virtual void OnFlashStage(int /*stage*/) {}
    // ZMODEM send: the file's size, the position after each block, and the state
    // (kZmodemSendStarted to kZmodemSendTimeout).
    virtual void OnSendSize(int /*bytes*/) {}
    virtual void OnSendPosition(int /*bytes*/) {}
    virtual void OnSendState(int /*state*/) {}
    // ZMODEM receive: the announced size, the position after each write, and the state
    // (kZmodemReceiveStarted to kZmodemReceiveStopped).
    virtual void OnReceiveSize(int /*bytes*/) {}
    virtual void OnReceivePosition(int /*bytes*/) {}
    virtual void OnReceiveState(int /*state*/) {}
    virtual void OnConfigReceiveStarted(const CString& /*localPath*/) {}
    virtual void OnConfigReceived(const CString& /*localPath*/) {}
    // ConfigReceiveFile refused or not answered, or its transfer failed.
    virtual void OnConfigReceiveFailed(const CString& /*localPath*/) {}
    virtual void OnConfigSendStarted(const CString& /*localPath*/) {}
    virtual void OnConfigSent(const CString& /*localPath*/) {}
    // ConfigSendFile refused or not answered, or its transfer failed.
    virtual void OnConfigSendFailed(const CString& /*localPath*/) {}
    virtual void OnLocalId(DWORD /*id*/, DWORD /*value*/) {}
    virtual void OnLocalIdTimeout() {}
    virtual void OnCodingVersion(WORD /*type*/, WORD /*system*/, BYTE /*a*/, WORD /*b*/) {}
    virtual void OnSerialNumber(const BYTE /*serial*/[8]) {}
};
