// CZavPersonality's ZMODEM host: it waits for the program's sender, receives and sends files with
// the project's own engine, and ends a transfer where a fault of its line says.
#include "simdevice/ZavPersonality.h"

#include "simdevice/DeviceOutput.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The tail of a hex ZRQINIT header as it starts: ZDLE, the hex format, type 00.
constexpr char kSenderHello[] = {0x18, 'B', '0', '0'};
constexpr BYTE kCancelSequence[] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x08,
                                    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};

std::vector<BYTE> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void CZavPersonality::AwaitFile(bool image)
{
    m_mode = Mode::AwaitSender;
    m_expectImage = image;
    m_faults.BeginTransfer();
    m_sendWindow.clear();
}

void CZavPersonality::SendConfiguration()
{
    const std::filesystem::path file = m_folder / "device.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(m_settings.configuration.data(),
                  static_cast<std::streamsize>(m_settings.configuration.size()));
    }
    m_mode = Mode::Sending;
    m_faults.BeginTransfer();
    if (!m_zmodem.SendFile(file.wstring().c_str(), L"talvenex.ini")) {
        m_mode = Mode::Frames;
    }
    ApplyPendingFault();
}

bool CZavPersonality::AwaitSender(BYTE b)
{
    if (!m_faults.Count(1)) {
        ApplyPendingFault();
        return true;
    }
    m_sendWindow.push_back(static_cast<char>(b));
    if (m_sendWindow.size() > sizeof kSenderHello) {
        m_sendWindow.erase(m_sendWindow.begin());
    }
    if (m_sendWindow != std::string_view(kSenderHello, sizeof kSenderHello)) {
        return false;
    }
    m_mode = Mode::Receiving;
    const std::wstring folder =
        m_folder.wstring() + static_cast<wchar_t>(std::filesystem::path::preferred_separator);
    if (!m_zmodem.ReceiveFile(folder.c_str(), L"", false)) {
        m_mode = Mode::Frames;
    }
    ApplyPendingFault();
    return true;
}

void CZavPersonality::HearTransferBytes(const BYTE* data, int size)
{
    const int pass = static_cast<int>(m_faults.CountPassing(size));
    if (pass > 0) {
        m_zmodem.Input(data, pass);
    }
    ApplyPendingFault();
}

int CZavPersonality::ZmodemWrite(CZmodem*, const BYTE* data, int length)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_faults.Pending() != CZavLineFaults::Fault::None) {
        return length; // the session goes on talking into a line that is gone
    }
    SendNow(data, static_cast<int>(m_faults.CountPassing(length)));
    return length;
}

void CZavPersonality::ApplyPendingFault()
{
    const CZavLineFaults::Fault fault = m_faults.Pending();
    if (fault == CZavLineFaults::Fault::None) {
        return;
    }
    EndTransfer(); // while the fault is pending, what the session says as it ends goes nowhere
    m_faults.Clear();
    if (fault == CZavLineFaults::Fault::Drop) {
        m_dead = true;
        m_scheduled.clear();
    } else {
        SendNow(kCancelSequence, sizeof kCancelSequence);
    }
}

void CZavPersonality::EndTransfer()
{
    m_zmodem.Reset();
    m_mode = Mode::Frames;
    m_rx.Restart();
}

void CZavPersonality::OnZmodemReceiveEvent(CZmodem*, int event, int)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    switch (event) {
    case kZmodemReceiveFinished:
        OnFileReceived();
        EndTransfer();
        break;
    case kZmodemReceiveAborted:
    case kZmodemReceiveCancelled:
    case kZmodemReceiveStopped:
        EndTransfer();
        break;
    default:
        break;
    }
}

void CZavPersonality::OnZmodemSendEvent(CZmodem*, int event, int)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    switch (event) {
    case kZmodemSendFinished:
    case kZmodemSendAborted:
    case kZmodemSendCancelled:
    case kZmodemSendStopped:
    case kZmodemSendTimeout:
        EndTransfer();
        break;
    default:
        break;
    }
}

void CZavPersonality::OnFileReceived()
{
    const std::string name = m_zmodem.m_pSession->remoteName;
    std::vector<BYTE> bytes = ReadAll(m_folder / name);
    if (m_expectImage) {
        StartProgramming(bytes);
    } else {
        m_settings.configuration.assign(bytes.begin(), bytes.end());
    }
    m_received[name] = std::move(bytes);
}
