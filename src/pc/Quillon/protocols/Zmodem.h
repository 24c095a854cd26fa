// One ZMODEM file-transfer session behind a re-entrant mutex, reporting to its owner.
#pragma once

#include "Quillon/protocols/ZmodemEvents.h"
#include "Quillon/protocols/ZmodemSession.h"
#include "framework/core/Sync.h"
#include "framework/core/Types.h"

#include <memory>

class CZmodem;

// The owner of a ZMODEM session. Every call comes with the session's mutex held, on the thread
// that called into the session: the owner's worker for input and tick, the caller's thread for a
// start or a reset. The owner may call back into the same session from here.
class IZmodemUser
{
public:
    virtual ~IZmodemUser() = default;
    // Writes the session's output to the link. The result is not used.
    virtual int ZmodemWrite(CZmodem* session, const BYTE* data, int length) = 0;
    // A receive-side event (ZmodemReceiveEvent) with its value.
    virtual void OnZmodemReceiveEvent(CZmodem* session, int event, int value) = 0;
    // A send-side event (ZmodemSendEvent) with its value.
    virtual void OnZmodemSendEvent(CZmodem* session, int event, int value) = 0;
};

class CZmodem : public CMutex
{
public:
    CZmodem();
    // Closes a transfer file that is still open; the owner need not reset first.
    ~CZmodem() override;

    // Sends the file at `localPath` (opened by its full wide path) under `remoteName`, or under
    // the path's own text when that is null or empty. False when a transfer is under way, the file
    // cannot be opened, or the name for the wire has a character above U+00FF or more than 999
    // bytes.
    // The first ZRQINIT is written before it returns.
    bool SendFile(const wchar_t* localPath, const wchar_t* remoteName);
    // Receives into `directory` immediately followed by `name` (no separator is added), or by the
    // peer's name when keepName is false. False while a transfer is under way. ZRINIT is written
    // before it returns.
    bool ReceiveFile(const wchar_t* directory, const wchar_t* name, bool keepName);
    // Makes the session idle and closes its file; a new start is refused until then.
    void Reset();
    // Received link bytes. Returns how many the session took: all, or those up to the byte at
    // which the transfer ended (the rest belongs to whatever listens after it); 0 while idle.
    int Input(const BYTE* data, int length);
    // The owner's worker calls this once per pass with the milliseconds since the previous call:
    // it drives the sender's retries and the receiver's silence limit.
    void Tick(DWORD elapsedMs);
    // The line's rate in baud, so that the sender's retry interval starts once a window's bytes
    // can have left the line; 0 (the default) counts it from when they were handed over.
    void SetLineRate(int baud);

    // The engine's callbacks; `context` is the CZmodem.
    static int OnEngineWrite(void* context, const uint8_t* data, int length);
    static void OnEngineEvent(ZmdSession* session, void* context, int event, int value);

    // Output and events are dropped while this is null.
    IZmodemUser* m_pUser = nullptr;
    std::unique_ptr<ZmdSession> m_pSession;
};
