// The bootloader console flasher: updates a legacy device's software through the text console of
// its bootloader, on a worker thread of its own.
#include "Quillon/protocols/BootstrapFlash.h"

#include "Quillon/link/SerialInterface.h"
#include "framework/core/WideFile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Bytes no console line and no iPod-protocol frame starts with, so that a device running its
// application can tell them apart from its own traffic.
const BYTE kBootstrapWakeSequence[16] = {0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B,
                                         0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

namespace {

const char* const kDefaultAccessWord = "kolpa";
constexpr size_t kAccessWordLimit = 64;

const char* const kLineEnds = "\r\n\r\n";
const char* const kBreakInLine = "dddddddd\r\n";
const char* const kEchoOffLine = "echo off\r\n";
const char* const kBaudLine = "baud 115200\r\n";
const char* const kFlashLine = "flash -uart\r\n";
const char* const kResetLine = "reset\r\n";

} // namespace

std::string BootstrapAccessWordFrom(const char* setting)
{
    if (setting == nullptr) {
        return kDefaultAccessWord;
    }
    const size_t length = std::strlen(setting);
    if (length == 0 || length > kAccessWordLimit) {
        return kDefaultAccessWord;
    }
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(setting[i]);
        if (c < 0x20 || c > 0x7E) {
            return kDefaultAccessWord;
        }
    }
    return setting;
}

const std::string& BootstrapAccessWord()
{
    static const std::string word =
        BootstrapAccessWordFrom(std::getenv(kBootstrapAccessWordSetting));
    return word;
}

CBootstrapFlash::CBootstrapFlash(IBootstrapFlashUser* user) : m_pUser(user) {}

CBootstrapFlash::~CBootstrapFlash()
{
    Stop();
}

void CBootstrapFlash::Start(ISerialInterface* link, const CString& imagePath)
{
    if (m_gate.HasWorker()) {
        return;
    }
    m_pLink = link;
    m_imagePath = imagePath;
    if (link != nullptr) {
        link->m_pUser = this;
    }
    if (!m_gate.Start(&CBootstrapFlash::FlashThread, this) && link != nullptr &&
        link->m_pUser == this) {
        link->m_pUser = nullptr;
    }
}

void CBootstrapFlash::Stop()
{
    if (!m_gate.HasWorker()) {
        return;
    }
    if (m_pLink != nullptr) {
        m_pLink->m_pUser = nullptr;
    }
    m_gate.Stop(); // ends the pauses, then waits for the run and its thread
}

UINT CBootstrapFlash::FlashThread(void* flasher)
{
    auto* self = static_cast<CBootstrapFlash*>(flasher);
    CWorkerGate::Hold hold(self->m_gate);
    if (self->m_pLink == nullptr) {
        self->m_pUser->OnFailed(kFlashFailedNoConsole); // no console to reach, nothing to reset
    } else if (self->Run() && self->m_gate.IsRunning()) {
        self->Write(kResetLine);
    }
    return 0;
}

bool CBootstrapFlash::Run()
{
    m_pUser->OnStage(kFlashStageBegun);
    bool ok = WakeAndLogin();
    if (ok && m_gate.IsRunning()) {
        m_pUser->OnStage(kFlashStageLoggedIn);
        ok = EchoOff();
    }
    if (!ok && m_gate.IsRunning()) {
        ok = BreakIn(); // echo stays on from here
    }
    if (!ok && m_gate.IsRunning()) {
        ok = WakeAndLogin();
    }
    // A Stop cuts every pause short, so a step that failed may only have been stopped: the
    // running flag is asked before any failure is reported.
    if (!m_gate.IsRunning()) {
        return false;
    }
    if (!ok) {
        m_pUser->OnFailed(kFlashFailedNoConsole);
        return true;
    }
    // The steps on the console, each announced by its stage, and what its failure reports.
    struct ConsoleStep
    {
        int stage;
        bool (CBootstrapFlash::*run)();
        FlashFailure failure;
    };
    static constexpr ConsoleStep kSteps[] = {
        {kFlashStageBaudChange, &CBootstrapFlash::SetConsoleBaud, kFlashFailedBaud},
        {kFlashStageFlashMode, &CBootstrapFlash::StartFlash, kFlashFailedFlashMode},
        {kFlashStageUpload, &CBootstrapFlash::UploadImage, kFlashFailedFlashMode},
        {kFlashStageAwaiting, &CBootstrapFlash::AwaitProgramming, kFlashFailedProgramming},
    };
    for (const ConsoleStep& step : kSteps) {
        m_pUser->OnStage(step.stage);
        ok = (this->*step.run)();
        if (!m_gate.IsRunning()) {
            return false;
        }
        if (!ok) {
            m_pUser->OnFailed(step.failure);
            return true;
        }
    }
    return true;
}

bool CBootstrapFlash::Pause(DWORD ms)
{
    // The event is auto-reset and set once per Stop: the flag, cleared before it, tells every
    // later pause that the run is stopping.
    if (!m_gate.IsRunning()) {
        return false;
    }
    m_gate.WaitForWake(ms);
    return m_gate.IsRunning();
}

bool CBootstrapFlash::WakeAndLogin()
{
    m_pLink->SetBaudRate(kBootstrapConsoleBaud);
    m_pLink->Write(kBootstrapWakeSequence, 8);
    m_pLink->Write(kBootstrapWakeSequence + 8, 8);
    int received = 0;
    for (int attempt = 0; attempt < 15 && received == 0; ++attempt) {
        if (!Pause(500)) {
            return false;
        }
        received = ReadReply();
    }
    if (received == 0) {
        const std::string login = BootstrapAccessWord() + "\r\n";
        m_pLink->Write(reinterpret_cast<const BYTE*>(login.data()), static_cast<int>(login.size()));
        if (!Pause(100)) {
            return false;
        }
        received = ReadReply();
        if (received == 0) {
            return false;
        }
    }
    // Whatever came is the console's answer.
    Write(kLineEnds);
    return true;
}

bool CBootstrapFlash::BreakIn()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        Write(kBreakInLine);
        if (!Pause(5)) {
            return false;
        }
        if (ReplyContains(ReadReply(), "dddd")) {
            Write(kLineEnds);
            if (!Pause(1000)) {
                return false;
            }
            ReadReply(); // what the console says after the break-in is of no use
            return true;
        }
    }
    return false;
}

bool CBootstrapFlash::EchoOff()
{
    Write(kEchoOffLine);
    return Pause(m_pauses.afterEchoOffMs) && ReplyContains(ReadReply(), "OK");
}

bool CBootstrapFlash::SetConsoleBaud()
{
    Write(kBaudLine);
    if (!Pause(100) || !ReplyContains(ReadReply(), "OK")) {
        return false; // the link stays at the console's first rate
    }
    m_pLink->SetBaudRate(kBootstrapFlashBaud);
    return true;
}

bool CBootstrapFlash::StartFlash()
{
    Write(kFlashLine);
    return Pause(m_pauses.afterFlashModeMs) && ReplyContains(ReadReply(), "READY");
}

bool CBootstrapFlash::UploadImage()
{
    FILE* file = WideFopen(m_imagePath.GetString(), "rb");
    if (file == nullptr) {
        return false;
    }
    int total = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long length = std::ftell(file);
        if (length >= 0 && length <= INT_MAX) {
            total = static_cast<int>(length);
        }
    }
    m_pUser->OnUploadProgress(total, 0);
    bool readable = std::fseek(file, 0, SEEK_SET) == 0;
    int sent = 0;
    int chunks = 0;
    while (readable && m_gate.IsRunning()) {
        const size_t got = std::fread(m_buffer, 1, kBufferSize, file);
        if (got == 0) {
            // The end of the file, or a file that cannot be read: the image did not go out whole.
            readable = std::feof(file) != 0;
            break;
        }
        m_pLink->Write(m_buffer, static_cast<int>(got));
        sent += static_cast<int>(got);
        if (m_gate.IsRunning()) {
            m_pUser->OnUploadProgress(total, sent);
            if (++chunks % 10 == 0) {
                Pause(m_pauses.uploadMs); // a Stop ends the loop at its next test
            }
        }
    }
    std::fclose(file);
    return readable;
}

bool CBootstrapFlash::AwaitProgramming()
{
    CBootstrapStatusLines lines(m_pUser);
    int silence = 0;
    // A device that keeps talking must not hold a stopping flasher here: Stop sets the event.
    while (Pause(100)) {
        const int received = ReadReply();
        if (received == 0) {
            if (++silence > 50) {
                return false;
            }
            continue;
        }
        silence = 0;
        const CBootstrapStatusLines::Verdict verdict = lines.Take(m_buffer, received);
        if (verdict != CBootstrapStatusLines::Verdict::Continue) {
            return verdict == CBootstrapStatusLines::Verdict::Succeeded;
        }
    }
    return false;
}

CBootstrapStatusLines::CBootstrapStatusLines(IBootstrapFlashUser* user) : m_pUser(user)
{
    m_line.reserve(kLineLimit);
}

CBootstrapStatusLines::Verdict CBootstrapStatusLines::Take(const BYTE* data, int size)
{
    for (int i = 0; i < size; ++i) {
        const BYTE byte = data[i];
        if (static_cast<int>(m_line.size()) < kLineLimit) {
            if (byte == '\r') {
                continue;
            }
            if (byte != '\n') {
                m_line.push_back(static_cast<char>(byte));
                continue;
            }
        }
        // A line end, or any byte after a full line, which is dropped with it.
        const Verdict verdict = TestLine();
        m_line.clear();
        if (verdict != Verdict::Continue) {
            return verdict;
        }
    }
    return Verdict::Continue;
}

CBootstrapStatusLines::Verdict CBootstrapStatusLines::TestLine() const
{
    const std::string& line = m_line;
    if (line.find("OPENING") != std::string::npos) {
        m_pUser->OnStage(kFlashStageOpening);
    } else if (line.find("MD5 CHECK") != std::string::npos) {
        m_pUser->OnStage(kFlashStageMd5Check);
    } else if (line.find("PROGRAMMING") != std::string::npos) {
        m_pUser->OnStage(kFlashStageProgramming);
    } else if (line.starts_with("PROGRESS ")) {
        for (int percent = 10; percent <= 100; percent += 10) {
            if (line == "PROGRESS " + std::to_string(percent)) {
                m_pUser->OnProgrammingProgress(percent);
                break;
            }
        }
    } else if (line == "OK") {
        m_pUser->OnStage(kFlashStageSucceeded);
        return Verdict::Succeeded;
    } else if (line == "ERROR") {
        return Verdict::Failed;
    }
    return Verdict::Continue;
}

void CBootstrapFlash::Write(const char* text)
{
    m_pLink->Write(reinterpret_cast<const BYTE*>(text), static_cast<int>(std::strlen(text)));
}

int CBootstrapFlash::ReadReply()
{
    int received = m_pLink->Read(m_buffer, kBufferSize);
    if (received < 0 || received > kBufferSize) {
        received = 0;
    }
    m_buffer[received] = 0;
    return received;
}

bool CBootstrapFlash::ReplyContains(int received, const char* text) const
{
    if (received <= 0) {
        return false;
    }
    const std::string_view reply(reinterpret_cast<const char*>(m_buffer),
                                 static_cast<size_t>(received));
    return reply.find(text) != std::string_view::npos;
}
