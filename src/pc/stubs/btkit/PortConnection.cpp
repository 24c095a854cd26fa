// A real serial (COM) port as a stand-in kit connection, at 115200 baud 8N1.
#include "stubs/btkit/PortConnection.h"

#include "Quillon/link/win32/BtKit.h"
#include "stubs/btkit/KitEvents.h"

namespace {

constexpr DWORD kBaud = 115200;
constexpr DWORD kReadQueue = 4096;
constexpr DWORD kWatchInterval = 5; // ms between two looks at the input queue

// 115200 8N1 without flow control. DTR and RTS are raised where the port has them; a
// pseudo-terminal has neither, so a refusal is tried once more without them.
bool SetLine(HANDLE port)
{
    DCB dcb = {};
    dcb.DCBlength = sizeof(dcb);
    if (!GetCommState(port, &dcb)) {
        return false;
    }
    dcb.BaudRate = kBaud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (SetCommState(port, &dcb)) {
        return true;
    }
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    return SetCommState(port, &dcb) != FALSE;
}

// A read waits up to `readTimeout` for the whole buffer (0: returns what is there); a write may
// take 1 ms a byte plus `writeTimeout`, more than its line time at this rate.
bool SetTimeouts(HANDLE port, LONG readTimeout, LONG writeTimeout)
{
    COMMTIMEOUTS timeouts = {};
    if (readTimeout > 0) {
        timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(readTimeout);
    } else {
        timeouts.ReadIntervalTimeout = MAXDWORD;
    }
    timeouts.WriteTotalTimeoutMultiplier = 1;
    timeouts.WriteTotalTimeoutConstant = writeTimeout > 0 ? static_cast<DWORD>(writeTimeout) : 0;
    return SetCommTimeouts(port, &timeouts) != FALSE;
}

} // namespace

std::unique_ptr<CPortConnection> CPortConnection::Open(const std::wstring& port, LONG readTimeout,
                                                       LONG writeTimeout, LONG writeBuffer,
                                                       std::shared_ptr<CKitSinks> events)
{
    // Only a plain port name: the text goes into a device path.
    if (port.empty() || port.find_first_of(L"\\/:") != std::wstring::npos) {
        return nullptr;
    }
    const std::wstring path = L"\\\\.\\" + port;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    SetupComm(handle, kReadQueue, writeBuffer > 0 ? static_cast<DWORD>(writeBuffer) : kReadQueue);
    if (!SetLine(handle) || !SetTimeouts(handle, readTimeout, writeTimeout)) {
        CloseHandle(handle);
        return nullptr;
    }
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    std::unique_ptr<CPortConnection> connection(new CPortConnection(
        handle, readTimeout > 0 ? static_cast<DWORD>(readTimeout) : 0, std::move(events)));
    connection->m_events->Post(dispidOnConnect);
    connection->m_watcher = std::thread([raw = connection.get()] { raw->Watch(); });
    return connection;
}

CPortConnection::CPortConnection(HANDLE port, DWORD readTimeout, std::shared_ptr<CKitSinks> events)
    : m_port(port), m_readTimeout(readTimeout), m_events(std::move(events)),
      m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{}

CPortConnection::~CPortConnection()
{
    Close();
    CloseHandle(m_port);
    CloseHandle(m_stop);
}

DWORD CPortConnection::Transfer(bool write, BYTE* buffer, DWORD size)
{
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        return 0;
    }
    DWORD moved = 0;
    const BOOL done = write ? WriteFile(m_port, buffer, size, &moved, &overlapped)
                            : ReadFile(m_port, buffer, size, &moved, &overlapped);
    if (!done) {
        moved = 0;
        // Under Wine a port's own read time-out can fail to fire on a loaded machine, leaving the
        // read (and the program's reader) waiting for ever: the read is cut at the time-out here.
        if (!write && GetLastError() == ERROR_IO_PENDING &&
            WaitForSingleObject(overlapped.hEvent, m_readTimeout) == WAIT_TIMEOUT) {
            CancelIoEx(m_port, &overlapped);
            SetLastError(ERROR_IO_PENDING);
        }
        // A read that times out with nothing may end as a failure: it still moved 0 bytes.
        if (GetLastError() != ERROR_IO_PENDING ||
            !GetOverlappedResult(m_port, &overlapped, &moved, TRUE)) {
            moved = overlapped.InternalHigh;
        }
    }
    CloseHandle(overlapped.hEvent);
    return moved <= size ? moved : size;
}

HRESULT CPortConnection::Read(BYTE* buffer, LONG size, LONG* count)
{
    if (buffer == nullptr || count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    if (m_closed) {
        return E_FAIL;
    }
    *count = size > 0 ? static_cast<LONG>(Transfer(false, buffer, static_cast<DWORD>(size))) : 0;
    m_delivered += static_cast<ULONGLONG>(*count);
    return S_OK;
}

HRESULT CPortConnection::Write(const BYTE* buffer, LONG size, LONG* count)
{
    if (buffer == nullptr || count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    if (m_closed) {
        return E_FAIL;
    }
    // WriteFile does not change the buffer.
    *count =
        size > 0
            ? static_cast<LONG>(Transfer(true, const_cast<BYTE*>(buffer), static_cast<DWORD>(size)))
            : 0;
    if (*count > 0) {
        m_events->Post(dispidOnWrite);
    }
    return S_OK;
}

HRESULT CPortConnection::Available(LONG* count)
{
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    DWORD errors = 0;
    COMSTAT status = {};
    if (m_closed || !ClearCommError(m_port, &errors, &status)) {
        return E_FAIL;
    }
    *count = static_cast<LONG>(status.cbInQue);
    return S_OK;
}

void CPortConnection::Close()
{
    if (m_closed.exchange(true)) {
        return;
    }
    SetEvent(m_stop);
    if (m_watcher.joinable()) {
        m_watcher.join();
    }
    CancelIoEx(m_port, nullptr);
}

// Posts OnRead whenever bytes have arrived since the last look; OnDisconnect when the port fails.
// Arrivals are counted as what Read has taken plus what waits: the queue alone can be emptied by a
// read and refilled to the same length between two looks.
void CPortConnection::Watch()
{
    ULONGLONG last = 0;
    while (WaitForSingleObject(m_stop, kWatchInterval) == WAIT_TIMEOUT) {
        // Taken first: a read under way then makes the sum fall short, never overshoot, so no
        // later arrival can hide under it.
        const ULONGLONG delivered = m_delivered;
        DWORD errors = 0;
        COMSTAT status = {};
        if (!ClearCommError(m_port, &errors, &status)) {
            m_events->Post(dispidOnDisconnect);
            return;
        }
        const ULONGLONG arrived = delivered + status.cbInQue;
        if (arrived > last) {
            m_events->Post(dispidOnRead);
        }
        last = arrived;
    }
}
