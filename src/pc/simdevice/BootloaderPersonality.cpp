// The bootloader console of a legacy device: the text console the program logs in to, changes to
// 115200 baud, sends the image over and follows while the device programs itself.
#include "simdevice/BootloaderPersonality.h"

#include "Quillon/protocols/BootstrapFlash.h"
#include "simdevice/DeviceOutput.h"
#include "simdevice/ReceivedImage.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Answers an incoming byte stream as a text console would, with two threads sharing the state
// under m_mutex. OnReceive finds the wake sequence and cuts the bytes into lines, or hands them to
// TakeImage while an image is coming in. Answers are queued by due time; the sender thread puts
// each one out and then runs its effect, so a state change tied to an answer happens when the
// answer leaves, not when the command is heard. The flash answer opens the image, and a quiet line
// ends it and queues the status lines.
const char* const kPrompt = "\r\nboot> ";
constexpr size_t kLineLimit = 256; // longer input is cut, as a console's line editor does

// Adjacent separators give an empty piece, so "a::b" split at ':' yields "a", "" and "b", and an
// empty text yields one empty piece. The pieces are views into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The result points into the caller's settings, so a change made through it lands there; nullptr
// for an unknown name.
ConsoleAnswer* AnswerNamed(std::string_view name, BootloaderSettings& settings)
{
    if (name == "wake") {
        return &settings.wake;
    }
    if (name == "word") {
        return &settings.accessWord;
    }
    if (name == "break-in") {
        return &settings.breakIn;
    }
    if (name == "echo-off") {
        return &settings.echoOff;
    }
    if (name == "baud") {
        return &settings.baud;
    }
    if (name == "flash") {
        return &settings.flash;
    }
    return nullptr;
}

} // namespace

std::vector<ConsoleLine> BootloaderSettings::ProgrammingLines(bool succeeds)
{
    std::vector<ConsoleLine> lines = {
        {20, "OPENING\r\n"}, {20, "MD5 CHECK\r\n"}, {20, "PROGRAMMING\r\n"}};
    // Ten progress lines, so the list has 14 entries and takes 14 * 20 = 280 ms.
    for (int percent = 10; percent <= 100; percent += 10) {
        lines.push_back({20, "PROGRESS " + std::to_string(percent) + "\r\n"});
    }
    lines.push_back({20, succeeds ? "OK\r\n" : "ERROR\r\n"});
    return lines;
}

bool BootloaderSettings::ProgrammingSucceeds(const std::vector<ConsoleLine>& lines)
{
    std::string text;
    for (const ConsoleLine& line : lines) {
        text += line.text;
    }
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        std::erase(line, '\r');
        if (line == "OK" || line == "ERROR") {
            return line == "OK";
        }
        start = end + 1;
    }
    return false;
}

// For example, "silent=wake+baud:result=error" withholds two answers and makes the programming end
// in ERROR. Entries ahead of a bad one have already been applied when this returns false, so the
// caller must then drop the settings.
bool ParseBootloaderOptions(std::string_view options, BootloaderSettings& settings)
{
    if (options.empty()) {
        return true;
    }
    for (std::string_view entry : Split(options, ':')) {
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) {
            return false;
        }
        const std::string_view key = entry.substr(0, eq);
        const std::string_view value = entry.substr(eq + 1);
        if (key == "silent") {
            for (std::string_view name : Split(value, '+')) {
                ConsoleAnswer* answer = AnswerNamed(name, settings);
                if (answer == nullptr) {
                    return false;
                }
                answer->withheld = true;
            }
        } else if (key == "result" && (value == "ok" || value == "error")) {
            settings.programming = BootloaderSettings::ProgrammingLines(value == "ok");
        } else {
            return false;
        }
    }
    return true;
}

std::unique_ptr<IDevicePersonality> MakeBootloaderPersonality(std::string_view options)
{
    BootloaderSettings settings;
    if (!ParseBootloaderOptions(options, settings)) {
        return nullptr;
    }
    return std::make_unique<CBootloaderPersonality>(std::move(settings));
}

CBootloaderPersonality::CBootloaderPersonality(BootloaderSettings settings)
    : m_settings(std::move(settings)),
      m_word(m_settings.word.empty() ? BootstrapAccessWord() : m_settings.word),
      m_baud(kBootstrapConsoleBaud)
{
    // Started in the body, when the members the thread uses have been initialised.
    m_sender = std::thread([this] { Sender(); });
}

CBootloaderPersonality::~CBootloaderPersonality()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so that the sender cannot check the flag, miss the notification and
        // then wait for good.
        m_stopping = true;
    }
    m_wakeSender.notify_all();
    m_sender.join();
}

void CBootloaderPersonality::OnReceive(const BYTE* data, int size, IDeviceOutput& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept for answers that go out after this call returns, so the output must outlive whatever is
    // still queued.
    m_out = &out;
    const Clock::time_point now = Clock::now();
    const bool busy = now < m_busyUntil;
    // Comes before the busy check because image bytes heard while busy must still be counted as
    // lost.
    if (m_state == State::Image) {
        TakeImage(data, size, now, busy);
        return;
    }
    if (busy) {
        return; // switching over: lost
    }
    if (m_state == State::Console && m_echo) {
        // Queued before the lines in this block are handled, so the echo of a command precedes an
        // undelayed answer to it, and "echo off" is itself still echoed.
        Echo(data, size);
    }
    for (int i = 0; i < size && m_state != State::Image; ++i) {
        const BYTE byte = data[i];
        // The window holds the last 16 bytes heard, oldest first.
        if (m_windowFill < m_window.size()) {
            m_window[m_windowFill++] = byte;
        } else {
            std::rotate(m_window.begin(), m_window.begin() + 1, m_window.end());
            m_window.back() = byte;
        }
        if (m_windowFill == m_window.size() &&
            std::memcmp(m_window.data(), kBootstrapWakeSequence, m_window.size()) == 0) {
            // Another match now needs 16 fresh bytes.
            m_windowFill = 0;
            // While awake, the bytes of the sequence were also collected as line text; they must
            // not end up in front of the next command.
            m_line.clear();
            OnWake();
            continue;
        }
        if (m_state == State::Asleep) {
            continue;
        }
        if (byte == '\r' || byte == '\n') {
            // The second character of a "\r\n" pair finds the line empty and is passed over.
            if (!m_line.empty()) {
                const std::string line = std::move(m_line);
                m_line.clear();
                m_heard.push_back({line, m_baud.load()});
                OnLine(line);
            }
        } else if (m_line.size() < kLineLimit) {
            m_line.push_back(static_cast<char>(byte));
        }
    }
}

void CBootloaderPersonality::OnWake()
{
    m_awake = true;
    if (m_state == State::Asleep) {
        m_state = State::LoggedOut;
        // A new session: what an earlier one programmed has been run already.
        m_programmed.reset();
    }
    Answer(m_settings.wake, kPrompt, [this] { m_state = State::Console; });
}

// Before login, a line other than the access word or the break-in is dropped without an answer.
// "reset" acts at once and sends nothing; the other commands change state through their answer's
// effect.
void CBootloaderPersonality::OnLine(const std::string& line)
{
    if (m_state == State::LoggedOut) {
        if (line == m_word) {
            Answer(m_settings.accessWord, kPrompt, [this] { m_state = State::Console; });
        } else if (line == "dddddddd") {
            Answer(m_settings.breakIn, "dddddddd\r\n", [this] { m_state = State::Console; });
        }
        return;
    }
    if (line == "reset") {
        Reset();
    } else if (line == "echo off") {
        Answer(m_settings.echoOff, "OK\r\n", [this] { m_echo = false; });
    } else if (line == "baud 115200") {
        // The effect runs after the send, so "OK" still goes out at the old rate.
        Answer(m_settings.baud, "OK\r\n", [this] { m_baud = kBootstrapFlashBaud; });
    } else if (line == "flash -uart") {
        Answer(m_settings.flash, "READY\r\n", [this] { StartImage(); });
    }
}

void CBootloaderPersonality::Echo(const BYTE* data, int size)
{
    std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    Schedule(Clock::now(), [this, text] { Say(text); });
}

void CBootloaderPersonality::StartImage()
{
    m_state = State::Image;
    m_image.clear();
    m_imageLost = 0;
    m_bufferFill = 0;
    m_bufferAt = Clock::now();
}

void CBootloaderPersonality::TakeImage(const BYTE* data, int size, Clock::time_point now, bool busy)
{
    if (size <= 0) {
        return;
    }
    // Each call with bytes adds to the image or to the lost count, so this holds once per image
    // and a single end check is started.
    if (m_image.empty() && m_imageLost == 0) { // the image's first bytes
        Schedule(now + std::chrono::milliseconds(m_settings.imageQuietMs),
                 [this] { CheckImageEnd(); });
    }
    m_lastImageByte = now;
    const double elapsedMs = std::chrono::duration<double, std::milli>(now - m_bufferAt).count();
    // The buffer drains by elapsed time. Full at 16384 bytes, it has lost 4000 after 10 ms at 400
    // per ms; a block of 5000 then has 4000 bytes taken and its last 1000 counted as lost.
    m_bufferFill = std::max(0.0, m_bufferFill - elapsedMs * m_settings.imageBytesPerMs);
    m_bufferAt = now;
    const double room = busy ? 0.0 : m_settings.imageBufferBytes - m_bufferFill;
    const size_t taken = std::min(static_cast<size_t>(size), static_cast<size_t>(room));
    m_image.insert(m_image.end(), data, data + taken);
    m_bufferFill += static_cast<double>(taken);
    m_imageLost += static_cast<size_t>(size) - taken;
}

void CBootloaderPersonality::Answer(const ConsoleAnswer& answer, std::string text,
                                    std::function<void()> effect)
{
    if (answer.withheld) {
        return;
    }
    Schedule(Clock::now() + std::chrono::milliseconds(answer.delayMs),
             [this, text = answer.lead + text, effect = std::move(effect), busy = answer.busyMs] {
                 Say(text);
                 effect();
                 if (busy > 0) {
                     m_busyUntil = Clock::now() + std::chrono::milliseconds(busy);
                 }
             });
}

// The caller holds m_mutex. The notification makes the sender look again, as the new entry may be
// due before the one it waits for.
void CBootloaderPersonality::Schedule(Clock::time_point at, std::function<void()> action)
{
    m_pending.emplace(at, std::move(action));
    m_wakeSender.notify_all();
}

void CBootloaderPersonality::CheckImageEnd()
{
    if (m_state != State::Image) {
        return;
    }
    const auto quiet = std::chrono::milliseconds(m_settings.imageQuietMs);
    const Clock::time_point now = Clock::now();
    if (now - m_lastImageByte < quiet) {
        Schedule(m_lastImageByte + quiet, [this] { CheckImageEnd(); });
        return;
    }
    // The device programs itself now; it listens to its console again meanwhile.
    m_state = State::Console;
    Clock::time_point at = now;
    static const std::vector<ConsoleLine> kCheckFails = {
        {20, "OPENING\r\n"}, {20, "MD5 CHECK\r\n"}, {20, "ERROR\r\n"}};
    const std::optional<VersionRecord> software =
        m_imageLost == 0 ? CheckReceivedImage(m_image.data(), m_image.size()) : std::nullopt;
    const bool installs =
        software && BootloaderSettings::ProgrammingSucceeds(m_settings.programming);
    const std::vector<ConsoleLine>& lines = software ? m_settings.programming : kCheckFails;
    for (size_t k = 0; k < lines.size(); ++k) {
        at += std::chrono::milliseconds(lines[k].delayMs);
        // Installed with the last line, so a reset before it, which drops the rest, leaves the
        // old software; it runs once the console's reset starts it.
        const bool last = installs && k + 1 == lines.size();
        Schedule(at, [this, text = lines[k].text, install = last ? software : std::nullopt] {
            Say(text);
            if (install) {
                m_programmed = install;
            }
        });
    }
}

// Clearing the queue drops unsent answers with their effects, so none can wake or log in the
// console afterwards. The heard lines and the last image stay readable.
void CBootloaderPersonality::Reset()
{
    ++m_resets;
    m_pending.clear();
    m_state = State::Asleep;
    m_echo = true;
    m_line.clear();
    m_windowFill = 0;
    m_baud = kBootstrapConsoleBaud;
    m_awake = false;
}

void CBootloaderPersonality::Say(const std::string& text)
{
    if (m_out != nullptr) {
        m_out->Send(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size()));
    }
}

void CBootloaderPersonality::Detach(IDeviceOutput& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_out == &out) {
        m_out = nullptr;
    }
}

void CBootloaderPersonality::Sender()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stopping) {
            return;
        }
        if (m_pending.empty()) {
            m_wakeSender.wait(lock);
            continue;
        }
        const auto first = m_pending.begin();
        // A copy: the wait reads its deadline again after waking, when a reset may have cleared
        // the entry it came from.
        const Clock::time_point due = first->first;
        if (Clock::now() < due) {
            m_wakeSender.wait_until(lock, due);
            continue;
        }
        // Run under the lock, so that a reset in between cannot be overtaken by an old answer.
        const std::function<void()> action = std::move(first->second);
        m_pending.erase(first);
        action();
    }
}

std::vector<CBootloaderPersonality::HeardLine> CBootloaderPersonality::Heard() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heard;
}

std::vector<BYTE> CBootloaderPersonality::Image() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_image;
}

int CBootloaderPersonality::Resets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resets;
}

std::optional<VersionRecord> CBootloaderPersonality::Programmed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_programmed;
}

// Reads the members directly, because Image() and Resets() would lock the mutex a second time. An
// empty image reports a CRC of 0x00000000.
std::string CBootloaderPersonality::Report() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uLong crc = crc32(0, m_image.data(), static_cast<uInt>(m_image.size()));
    char hex[11] = {};
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(crc));
    return "console-resets=" + std::to_string(m_resets) +
           ";image-bytes=" + std::to_string(m_image.size()) +
           ";image-lost=" + std::to_string(m_imageLost) + ";image-crc=" + hex;
}
