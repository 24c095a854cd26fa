// The Zav requests: each handler is its own request frame and the code that recognises and
// decodes the device's reply.
#pragma once

#include "Quillon/protocols/ZavHandlerCallbacks.h"
#include "Quillon/protocols/ZavMessage.h"
#include "framework/core/CString.h"

#include <cstdint>

class ISerialInterface;

// Commands of the Zav protocol; a reply carries the command of its request.
constexpr uint16_t kZavAuth = 0x0000;
constexpr uint16_t kZavSoftwareVersion = 0x0001;
constexpr uint16_t kZavReset = 0x0010;
constexpr uint16_t kZavReadSerialNumber = 0x0020;
constexpr uint16_t kZavLocalIdRead = 0x0100;
constexpr uint16_t kZavFlashStatus = 0x0200; // sent by the device on its own
constexpr uint16_t kZavFlashSendFile = 0x0201;
constexpr uint16_t kZavConfigSendFile = 0x0281;
constexpr uint16_t kZavConfigReceiveFile = 0x0282;
constexpr uint16_t kZavCodingVersion = 0x0680;

// What a handler's OnReply, OnTimeout and transfer endings ask the driver to do next. Any other
// value keeps the handler pending.
constexpr int kZavRequestDone = 0;
constexpr int kZavStartSend = 2;    // ZMODEM send of the driver's send parameters
constexpr int kZavStartReceive = 3; // ZMODEM receive with the driver's receive parameters

// Created on the thread that queues the request; from then on used only by the driver's worker,
// which also deletes it. Notifications go to the driver's current user.
class CZavMessageHandler : public CZavMessage
{
public:
    // A request of `command` with room for `payloadSize` bytes, which the constructor appends.
    CZavMessageHandler(uint16_t command, int payloadSize);
    ~CZavMessageHandler() override;

    // Builds the frame and writes it in one call; true when the link took all of it.
    virtual bool Send(ISerialInterface* link);
    // The frame is the reply to this request (command first, then the minimum payload size).
    virtual bool Matches(const CZavMessage& frame) const = 0;
    // Decodes the reply (its cursor at 0), notifies, and returns what comes next.
    virtual int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) = 0;
    // No reply came in time.
    virtual int OnTimeout(IZavHandlerCallbacks* driver) = 0;
    // 500 for every handler; the driver's reply wait does not consult it.
    virtual int GetTimeout() const { return 500; }
    // The ZMODEM transfer this handler started has ended.
    virtual int OnReceiveFinished(IZavHandlerCallbacks* driver);
    virtual int OnReceiveFailed(IZavHandlerCallbacks* driver);
    virtual int OnSendFinished(IZavHandlerCallbacks* driver);
    virtual int OnSendFailed(IZavHandlerCallbacks* driver);
    virtual const char* GetName() const = 0;
};

class CZavHandlerAuth : public CZavMessageHandler
{
public:
    CZavHandlerAuth();
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "Auth"; }
};

// Up to three version records: the bootstrap (whose type is the product type), then software
// components.
class CZavHandlerSoftwareVersion : public CZavMessageHandler
{
public:
    CZavHandlerSoftwareVersion();
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "SoftwareVersion"; }
};

class CZavHandlerCodingVersion : public CZavMessageHandler
{
public:
    CZavHandlerCodingVersion();
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    // Ends without a notification.
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "CodingVersion"; }
};

class CZavHandlerReadSerialNumber : public CZavMessageHandler
{
public:
    CZavHandlerReadSerialNumber();
    bool Matches(const CZavMessage& frame) const override;
    // Only a reply of exactly 8 bytes is reported.
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    // Ends without a notification.
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "ReadSerialNum"; }
};

// Asks for local identifier 2 (the bypass mode).
class CZavHandlerLocalIdRead : public CZavMessageHandler
{
public:
    CZavHandlerLocalIdRead();
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "LocalIdRead"; }
};

class CZavHandlerReset : public CZavMessageHandler
{
public:
    CZavHandlerReset();
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "Reset"; }
};

// The update image, sent unchanged as "update.vup". It learns nothing of its transfer's end: the
// user follows it through the driver's send states and the device's status frames.
class CZavHandlerFlashSendFile : public CZavMessageHandler
{
public:
    explicit CZavHandlerFlashSendFile(const wchar_t* localPath);
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "FlashSendFile"; }

    CString m_localPath;
    CString m_remoteName;
};

// The device's configuration file, received into m_directory followed by m_localPath under that
// name.
class CZavHandlerConfigReceiveFile : public CZavMessageHandler
{
public:
    explicit CZavHandlerConfigReceiveFile(const wchar_t* localPath);
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    int OnReceiveFinished(IZavHandlerCallbacks* driver) override;
    int OnReceiveFailed(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "ConfigReceiveFile"; }

    // The path the notifications carry.
    CString FullPath() const { return m_directory + m_localPath; }

    CString m_localPath;
    CString m_directory;
    bool m_keepName = true;
};

// A configuration file, sent as "Talvenex.ini".
class CZavHandlerConfigSendFile : public CZavMessageHandler
{
public:
    explicit CZavHandlerConfigSendFile(const wchar_t* localPath);
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    int OnSendFinished(IZavHandlerCallbacks* driver) override;
    int OnSendFailed(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "ConfigSendFile"; }

    CString m_localPath;
    CString m_remoteName;
};

// The device's programming reports, which it sends on its own; never queued. The driver decodes
// each such frame with a temporary one, whether or not a request is pending.
class CZavHandlerFlashStatus : public CZavMessageHandler
{
public:
    CZavHandlerFlashStatus();
    bool Matches(const CZavMessage& frame) const override;
    int OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver) override;
    int OnTimeout(IZavHandlerCallbacks* driver) override;
    const char* GetName() const override { return "FlashStatus"; }
};
