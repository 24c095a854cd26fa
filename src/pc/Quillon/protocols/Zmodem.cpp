// CZmodem: the engine's session behind a re-entrant mutex, with names converted for the wire.
#include "Quillon/protocols/Zmodem.h"

#include "Quillon/protocols/ZmodemEngine.h"
#include "Quillon/protocols/ZmodemFraming.h"

namespace {

// Room for a converted name: 999 bytes and the NUL.
constexpr size_t kWireTextCapacity = 1000;

} // namespace

CZmodem::CZmodem() : m_pSession(std::make_unique<ZmdSession>())
{
    ZmdReset(m_pSession.get());
    // ZmdReset leaves the callbacks and the context alone, so setting them once here holds through
    // every later reset and start.
    m_pSession->write = &CZmodem::OnEngineWrite;
    m_pSession->event = &CZmodem::OnEngineEvent;
    m_pSession->context = this;
    // ZmdReset does not touch this flag either; ZmdStartSend turns it on.
    m_pSession->timerActive = 0;
}

CZmodem::~CZmodem()
{
    // Raises nothing and writes nothing: it only closes the file and clears the record.
    ZmdReset(m_pSession.get());
}

bool CZmodem::SendFile(const wchar_t* localPath, const wchar_t* remoteName)
{
    CSingleLock lock(this, true);
    char wireName[kWireTextCapacity];
    // A failed conversion returns before the session is touched: a name with U+0100 in it, for
    // instance, starts nothing.
    if (remoteName != nullptr && ZmdToWireText(remoteName, wireName, sizeof wireName) < 0) {
        return false;
    }
    // wireName is filled only when a remote name was given, so a null name is handed on as null
    // and the engine falls back to the path's text.
    return ZmdStartSend(m_pSession.get(), localPath, remoteName != nullptr ? wireName : nullptr) ==
           1;
}

bool CZmodem::ReceiveFile(const wchar_t* directory, const wchar_t* name, bool keepName)
{
    CSingleLock lock(this, true);
    return ZmdStartReceive(m_pSession.get(), directory, name, keepName ? 1 : 0) == 1;
}

void CZmodem::Reset()
{
    CSingleLock lock(this, true);
    ZmdReset(m_pSession.get());
}

int CZmodem::Input(const BYTE* data, int length)
{
    // The length must be positive before the cast below, which would turn -1 into a count of
    // 4294967295.
    if (data == nullptr || length <= 0) {
        return 0;
    }
    CSingleLock lock(this, true);
    return static_cast<int>(ZmdProcessInput(m_pSession.get(), data, static_cast<uint32_t>(length)));
}

void CZmodem::Tick(DWORD elapsedMs)
{
    CSingleLock lock(this, true);
    ZmdTick(m_pSession.get(), static_cast<uint32_t>(elapsedMs));
}

void CZmodem::SetLineRate(int baud)
{
    CSingleLock lock(this, true);
    // Zero makes ZmdWrite skip its line-time count, which divides by the rate.
    m_pSession->lineRate = baud > 0 ? static_cast<uint32_t>(baud) : 0;
}

int CZmodem::OnEngineWrite(void* context, const uint8_t* data, int length)
{
    auto* self = static_cast<CZmodem*>(context);
    if (self->m_pUser == nullptr) {
        return 0;
    }
    return self->m_pUser->ZmodemWrite(self, data, length);
}

void CZmodem::OnEngineEvent(ZmdSession*, void* context, int event, int value)
{
    auto* self = static_cast<CZmodem*>(context);
    if (self->m_pUser == nullptr) {
        return;
    }
    // The engine numbers both directions in one series. Send events pass unchanged, while receive
    // events are rebased so that FILETRANSFER_EVT_RX_STARTED reaches the owner as 0. Both tests
    // rely on each direction's events being contiguous.
    if (event >= FILETRANSFER_EVT_TX_STARTED && event <= FILETRANSFER_EVT_TX_POS) {
        self->m_pUser->OnZmodemSendEvent(self, event, value);
    } else if (event >= FILETRANSFER_EVT_RX_STARTED && event <= FILETRANSFER_EVT_RX_POS) {
        self->m_pUser->OnZmodemReceiveEvent(self, event - FILETRANSFER_EVT_RX_STARTED, value);
    }
}
