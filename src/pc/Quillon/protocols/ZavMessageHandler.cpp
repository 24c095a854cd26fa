// The Zav requests: their frames, match rules, reply decoders, time-outs and transfer endings.
#include "Quillon/protocols/ZavMessageHandler.h"

#include "Quillon/link/SerialInterface.h"

namespace {

// Every match rule: the request's command, then at least `minimum` payload bytes.
bool IsReply(const CZavMessage& frame, uint16_t command, int minimum)
{
    // Longer payloads match too. The minimum is what lets the OnReply methods read their fixed
    // fields without running past the end.
    return frame.m_command == command && frame.m_size >= minimum;
}

// A byte at the cursor; the match rule has made sure it is there.
BYTE TakeByte(CZavMessage& reply)
{
    // Unlike the ReadUInt methods, this has no bounds check of its own, so call it only for bytes
    // that the match rule or a count of the remaining bytes covers.
    return reply.m_payload[reply.m_cursor++];
}

// The request's one status byte: 0 refuses.
bool Accepted(const CZavMessage& reply)
{
    // Reads index 0 directly and leaves the cursor alone. Every handler that calls this demands at
    // least one payload byte in Matches.
    return reply.m_payload[0] != 0;
}

constexpr WORD kRecordSkipType = 20; // a record of this type is followed by six bytes not read
constexpr int kRecordSize = 6;
constexpr int kMaxRecords = 3;

} // namespace

CZavMessageHandler::CZavMessageHandler(uint16_t command, int payloadSize) : CZavMessage(payloadSize)
{
    // The base class knows only the payload size. The command goes into the inherited field, from
    // which BuildFrame takes it.
    m_command = command;
}

CZavMessageHandler::~CZavMessageHandler() = default;

bool CZavMessageHandler::Send(ISerialInterface* link)
{
    if (link == nullptr) {
        return false;
    }
    const uint8_t* frame = nullptr;
    try {
        frame = BuildFrame();
    } catch (const CZavMessageException&) {
        return false; // no memory for the frame: the request goes unanswered and times out
    }
    // Six bytes surround the payload: sync, two of length, two of command and the checksum. A
    // request with a two-byte payload is therefore 8 bytes long.
    const int length = m_size + 6;
    // A partial write counts as failure, and nothing here sends the remainder. The frame memory
    // belongs to this handler and is released by its next BuildFrame or its destruction.
    return link->Write(frame, length) == length;
}

int CZavMessageHandler::OnReceiveFinished(IZavHandlerCallbacks*)
{
    // The four default endings finish the request silently. A handler that must report how its
    // transfer ended overrides the ones it needs.
    return kZavRequestDone;
}

int CZavMessageHandler::OnReceiveFailed(IZavHandlerCallbacks*)
{
    return kZavRequestDone;
}

int CZavMessageHandler::OnSendFinished(IZavHandlerCallbacks*)
{
    return kZavRequestDone;
}

int CZavMessageHandler::OnSendFailed(IZavHandlerCallbacks*)
{
    return kZavRequestDone;
}

// Auth ------------------------------------------------------------------------------------------

CZavHandlerAuth::CZavHandlerAuth() : CZavMessageHandler(kZavAuth, 2)
{
    // Fills the two payload bytes reserved above exactly. The reserved size and the appends must
    // change together: one more append would throw, and one fewer would send an undefined byte.
    AppendUInt16(1);
}

bool CZavHandlerAuth::Matches(const CZavMessage& frame) const
{
    return IsReply(frame, kZavAuth, 2);
}

int CZavHandlerAuth::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    // Matches has required two bytes, so this read cannot run out of payload when the reply passed
    // it first.
    driver->GetUser()->OnAuthenticated(reply.ReadUInt16());
    return kZavRequestDone;
}

int CZavHandlerAuth::OnTimeout(IZavHandlerCallbacks* driver)
{
    driver->GetUser()->OnAuthenticateTimeout();
    return kZavRequestDone;
}

// SoftwareVersion -------------------------------------------------------------------------------

CZavHandlerSoftwareVersion::CZavHandlerSoftwareVersion()
    : CZavMessageHandler(kZavSoftwareVersion, 2)
{
    AppendUInt16(1);
}

bool CZavHandlerSoftwareVersion::Matches(const CZavMessage& frame) const
{
    // One complete record is enough for a match; OnReply works out how many more there are.
    return IsReply(frame, kZavSoftwareVersion, kRecordSize);
}

int CZavHandlerSoftwareVersion::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    // `left` never exceeds the bytes after the cursor, so every read stays in the payload.
    int left = reply.m_size;
    for (int index = 0; index < kMaxRecords && left >= kRecordSize; ++index) {
        const WORD type = reply.ReadUInt16();
        ++reply.m_cursor; // reserved
        const BYTE major = TakeByte(reply);
        const BYTE minor = TakeByte(reply);
        const BYTE build = TakeByte(reply);
        IZavDriverUser* user = driver->GetUser();
        if (index == 0) {
            driver->GetDeviceInfo()->SetProductType(type);
            user->OnProductType(type);
            user->OnBootstrapVersion(type, major, minor, build);
        } else {
            user->OnSoftwareVersion(type, major, minor, build);
        }
        left -= kRecordSize;
        if (type == kRecordSkipType) {
            if (left < kRecordSize) {
                break;
            }
            left -= kRecordSize; // the read position stays: the last six bytes go unread
        }
    }
    return kZavRequestDone;
}

int CZavHandlerSoftwareVersion::OnTimeout(IZavHandlerCallbacks* driver)
{
    driver->GetUser()->OnSoftwareVersionTimeout();
    return kZavRequestDone;
}

// CodingVersion ---------------------------------------------------------------------------------

CZavHandlerCodingVersion::CZavHandlerCodingVersion() : CZavMessageHandler(kZavCodingVersion, 2)
{
    AppendUInt16(1);
}

bool CZavHandlerCodingVersion::Matches(const CZavMessage& frame) const
{
    // Seven bytes are the two words, one byte and one word that OnReply takes.
    return IsReply(frame, kZavCodingVersion, 7);
}

int CZavHandlerCodingVersion::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    // Each read moves the cursor, so the order of these statements is the field order on the wire.
    // Folding them into the call's arguments would break this, since C++ does not fix the order in
    // which arguments are evaluated.
    const WORD type = reply.ReadUInt16();
    const WORD system = reply.ReadUInt16();
    const BYTE a = TakeByte(reply);
    const WORD b = reply.ReadUInt16();
    driver->GetUser()->OnCodingVersion(type, system, a, b);
    return kZavRequestDone;
}

int CZavHandlerCodingVersion::OnTimeout(IZavHandlerCallbacks*)
{
    return kZavRequestDone;
}

// ReadSerialNum ---------------------------------------------------------------------------------

CZavHandlerReadSerialNumber::CZavHandlerReadSerialNumber()
    : CZavMessageHandler(kZavReadSerialNumber, 2)
{
    AppendUInt16(1);
}

bool CZavHandlerReadSerialNumber::Matches(const CZavMessage& frame) const
{
    return IsReply(frame, kZavReadSerialNumber, 8);
}

int CZavHandlerReadSerialNumber::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    // Matches also accepts longer replies. Such a reply still completes the request, but the user
    // is not notified.
    if (reply.m_size == 8) {
        // The pointer leads into the reply's own buffer, which is replaced when a later frame is
        // parsed into it. A user that needs the bytes after the notification must copy them.
        driver->GetUser()->OnSerialNumber(reply.m_payload.get());
    }
    return kZavRequestDone;
}

int CZavHandlerReadSerialNumber::OnTimeout(IZavHandlerCallbacks*)
{
    return kZavRequestDone;
}

// LocalIdRead -----------------------------------------------------------------------------------

CZavHandlerLocalIdRead::CZavHandlerLocalIdRead() : CZavMessageHandler(kZavLocalIdRead, 4)
{
    // Sent big-endian as 00 00 00 02, filling the four reserved bytes.
    AppendUInt32(2);
}

bool CZavHandlerLocalIdRead::Matches(const CZavMessage& frame) const
{
    // Eight bytes hold the identifier and its value, four each. The identifier is not compared
    // with the one requested; it is passed on to the user.
    return IsReply(frame, kZavLocalIdRead, 8);
}

int CZavHandlerLocalIdRead::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    // Identifier first, then value: separate statements keep the reads in wire order.
    const DWORD id = reply.ReadUInt32();
    const DWORD value = reply.ReadUInt32();
    driver->GetUser()->OnLocalId(id, value);
    return kZavRequestDone;
}

int CZavHandlerLocalIdRead::OnTimeout(IZavHandlerCallbacks* driver)
{
    driver->GetUser()->OnLocalIdTimeout();
    return kZavRequestDone;
}

// Reset -----------------------------------------------------------------------------------------

CZavHandlerReset::CZavHandlerReset() : CZavMessageHandler(kZavReset, 2)
{
    AppendUInt16(1);
}

bool CZavHandlerReset::Matches(const CZavMessage& frame) const
{
    return IsReply(frame, kZavReset, 1);
}

int CZavHandlerReset::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    // Both answers end the request. The flag alone tells the user whether the device agreed, and
    // silence is reported separately by OnTimeout.
    driver->GetUser()->OnReset(Accepted(reply));
    return kZavRequestDone;
}

int CZavHandlerReset::OnTimeout(IZavHandlerCallbacks* driver)
{
    driver->GetUser()->OnResetTimeout();
    return kZavRequestDone;
}

// FlashSendFile ---------------------------------------------------------------------------------

CZavHandlerFlashSendFile::CZavHandlerFlashSendFile(const wchar_t* localPath)
    : CZavMessageHandler(kZavFlashSendFile, 0), m_localPath(localPath), m_remoteName(L"update.vup")
{}

bool CZavHandlerFlashSendFile::Matches(const CZavMessage& frame) const
{
    return IsReply(frame, kZavFlashSendFile, 1);
}

int CZavHandlerFlashSendFile::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    // A refusal must return before the send parameters are touched, so that those already in the
    // driver stay as they are.
    if (!Accepted(reply)) {
        driver->GetUser()->OnFlashSendFileReply(false, m_localPath, m_remoteName);
        return kZavRequestDone;
    }
    driver->GetUser()->OnFlashSendFileReply(true, m_localPath, m_remoteName);
    // The parameters have to be in place before kZavStartSend is returned, because that value
    // carries no paths itself.
    driver->SetSendParameters(m_localPath, m_remoteName);
    return kZavStartSend;
}

int CZavHandlerFlashSendFile::OnTimeout(IZavHandlerCallbacks* driver)
{
    driver->GetUser()->OnFlashSendFileTimeout(m_localPath, m_remoteName);
    return kZavRequestDone;
}

// ConfigReceiveFile -----------------------------------------------------------------------------

CZavHandlerConfigReceiveFile::CZavHandlerConfigReceiveFile(const wchar_t* localPath)
    : CZavMessageHandler(kZavConfigReceiveFile, 0), m_localPath(localPath)
{}

bool CZavHandlerConfigReceiveFile::Matches(const CZavMessage& frame) const
{
    return IsReply(frame, kZavConfigReceiveFile, 1);
}

int CZavHandlerConfigReceiveFile::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    if (!Accepted(reply)) {
        // A refusal ends the request; the page hears of it as of any receive that did not happen.
        driver->GetUser()->OnConfigReceiveFailed(FullPath());
        return kZavRequestDone;
    }
    // The user hears of the start before the driver is asked to begin, so this notification
    // precedes those of the transfer's end.
    driver->GetUser()->OnConfigReceiveStarted(FullPath());
    // Directory and name are passed separately, while the notifications carry them joined by
    // FullPath. No separator is added there, so m_directory must already end with one if it is
    // set.
    driver->SetReceiveParameters(m_directory, m_localPath, m_keepName);
    return kZavStartReceive;
}

int CZavHandlerConfigReceiveFile::OnTimeout(IZavHandlerCallbacks* driver)
{
    // Silence, a refusal and a failed transfer all reach the user as the same notification, so it
    // cannot tell them apart.
    driver->GetUser()->OnConfigReceiveFailed(FullPath());
    return kZavRequestDone;
}

int CZavHandlerConfigReceiveFile::OnReceiveFinished(IZavHandlerCallbacks* driver)
{
    // Reports the same joined path as the start notification, which lets the user pair the two.
    // This holds as long as m_directory and m_localPath are not changed in between.
    driver->GetUser()->OnConfigReceived(FullPath());
    return kZavRequestDone;
}

int CZavHandlerConfigReceiveFile::OnReceiveFailed(IZavHandlerCallbacks* driver)
{
    driver->GetUser()->OnConfigReceiveFailed(FullPath());
    return kZavRequestDone;
}

// ConfigSendFile --------------------------------------------------------------------------------

CZavHandlerConfigSendFile::CZavHandlerConfigSendFile(const wchar_t* localPath)
    : CZavMessageHandler(kZavConfigSendFile, 0), m_localPath(localPath),
      m_remoteName(L"Talvenex.ini")
{}

bool CZavHandlerConfigSendFile::Matches(const CZavMessage& frame) const
{
    return IsReply(frame, kZavConfigSendFile, 1);
}

int CZavHandlerConfigSendFile::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    if (!Accepted(reply)) {
        driver->GetUser()->OnConfigSendFailed(m_localPath);
        return kZavRequestDone;
    }
    // From here the request's outcome depends on the transfer: OnSendFinished or OnSendFailed
    // reports it, not this reply.
    driver->GetUser()->OnConfigSendStarted(m_localPath);
    driver->SetSendParameters(m_localPath, m_remoteName);
    return kZavStartSend;
}

int CZavHandlerConfigSendFile::OnTimeout(IZavHandlerCallbacks* driver)
{
    // Same notification as for a refusal or a broken transfer; the path is the local one, not the
    // name used on the device.
    driver->GetUser()->OnConfigSendFailed(m_localPath);
    return kZavRequestDone;
}

int CZavHandlerConfigSendFile::OnSendFinished(IZavHandlerCallbacks* driver)
{
    driver->GetUser()->OnConfigSent(m_localPath);
    return kZavRequestDone;
}

int CZavHandlerConfigSendFile::OnSendFailed(IZavHandlerCallbacks* driver)
{
    driver->GetUser()->OnConfigSendFailed(m_localPath);
    return kZavRequestDone;
}

// FlashStatus -----------------------------------------------------------------------------------

CZavHandlerFlashStatus::CZavHandlerFlashStatus() : CZavMessageHandler(kZavFlashStatus, 0) {}

bool CZavHandlerFlashStatus::Matches(const CZavMessage& frame) const
{
    // Only the code is required. The four-byte value after it is optional, and OnReply allows for
    // its absence.
    return IsReply(frame, kZavFlashStatus, 2);
}

int CZavHandlerFlashStatus::OnReply(CZavMessage& reply, IZavHandlerCallbacks* driver)
{
    const uint16_t code = reply.ReadUInt16();
    // A frame of 2 to 5 bytes has no complete value and gives 0, which keeps ReadUInt32 from
    // throwing. With six bytes, 00 06 00 01 00 00 is code 6 with value 65536.
    const int value = reply.m_size >= 6 ? static_cast<int>(reply.ReadUInt32()) : 0;
    IZavDriverUser* user = driver->GetUser();
    // Codes 6 and 7 carry size and position and so interrupt the stage numbers. Codes 0 to 5 are
    // stages as they stand, 8 to 12 move down by two (8 becomes 6, 12 becomes 10), and anything
    // above 12 is ignored.
    if (code <= 5) {
        user->OnFlashStage(code);
    } else if (code == 6) {
        user->OnFlashSize(value);
    } else if (code == 7) {
        user->OnFlashPosition(value);
    } else if (code <= 12) {
        user->OnFlashStage(code - 2); // stages 6 to 10
    }
    return kZavRequestDone;
}

int CZavHandlerFlashStatus::OnTimeout(IZavHandlerCallbacks*)
{
    // The base class requires this method, but the handler is not queued as a request and so has
    // no reply to wait for.
    return kZavRequestDone;
}
