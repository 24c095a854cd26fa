// ZMODEM engine: one file sent or received per session, window of ten blocks, one-second retries.
#include "Quillon/protocols/ZmodemEngine.h"

#include "Quillon/protocols/ZmodemFraming.h"
#include "framework/core/WideFile.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace {

constexpr uint32_t kRetryMs = 1000;
constexpr uint32_t kMaxTries = 10;
constexpr uint32_t kMaxWindow = 10;
// The same header refused this often in a row ends a receive.
constexpr uint32_t kMaxRefusals = 10;
// A receiver that hears nothing repeats its last header after each such silence, at most
// kMaxRepeats times before the silence limit ends the receive.
constexpr uint32_t kRepeatMs = 2500;
constexpr uint32_t kMaxRepeats = 10;
static_assert(kRepeatMs * kMaxRepeats < ZMD_RX_SILENCE_LIMIT_MS);
// ZRINIT: the buffer size (ZP0 low byte, ZP1 high byte), ZF0 = CANFDX | CANOVIO | CANFC32.
static_assert(ZMD_RX_BUFFER <= 0xFFFF);
constexpr uint8_t kRinit[4] = {ZMD_RX_BUFFER & 0xFF, ZMD_RX_BUFFER >> 8, 0x00, 0x23};
// ZFILE: ZF1 = 8, ZF0 = 1 (binary).
constexpr uint8_t kFileOptions[4] = {0x00, 0x00, 0x08, 0x01};

void Raise(ZmdSession* s, int event, int value = 0)
{
    if (s->event != nullptr) {
        s->event(s, s->context, event, value);
    }
}

void SendHex(ZmdSession* s, uint8_t frameType, uint32_t value)
{
    uint8_t p[4];
    ZmdPutU32(p, value);
    ZmdSendHexHeader(s, frameType, p);
}

// Tells the peer to stop at once: eight CAN bytes, then ten backspaces to clear its line.
void SendCancel(ZmdSession* s)
{
    uint8_t sequence[18];
    std::memset(sequence, 0x18, 8);
    std::memset(sequence + 8, 0x08, 10);
    ZmdWrite(s, sequence, sizeof sequence);
}

bool InTransfer(const ZmdSession* s)
{
    return s->state != ZMD_STATE_IDLE &&
           (s->direction == ZMD_SENDING || s->direction == ZMD_RECEIVING);
}

void CopyName(char (&dst)[ZMD_NAME_MAX + 1], const char* src, size_t length)
{
    const size_t n = std::min<size_t>(length, ZMD_NAME_MAX);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void CloseFile(ZmdSession* s)
{
    if (s->file != nullptr) {
        std::fclose(s->file);
        s->file = nullptr;
    }
}

void SeekTo(ZmdSession* s, uint32_t position)
{
    if (s->file != nullptr) {
        std::fseek(s->file, static_cast<long>(position), SEEK_SET);
    }
}

// The same file as WideFopen names: converting wchar_t text goes by the C locale on POSIX, 32-bit
// text always by UTF-8.
std::filesystem::path FileSystemPath(const std::wstring& wide)
{
    if constexpr (sizeof(wchar_t) == 2) {
        return std::filesystem::path(wide);
    } else {
        std::u32string text;
        for (size_t i = 0; i < wide.size(); ++i) {
            char32_t c = static_cast<char32_t>(wide[i]);
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                wide[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00);
            }
            text += c;
        }
        return std::filesystem::path(text);
    }
}

// The file's modification time in seconds since 1970 (UTC), 0 when it cannot be read.
uint32_t ModificationTime(const std::wstring& path)
{
    try {
        std::error_code error;
        const auto written = std::filesystem::last_write_time(FileSystemPath(path), error);
        if (error) {
            return 0;
        }
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::file_clock::to_sys(written).time_since_epoch())
                                 .count();
        return seconds < 0 ? 0 : static_cast<uint32_t>(seconds);
    } catch (...) {
        return 0;
    }
}

void GoodAnswer(ZmdSession* s)
{
    if (s->goodAnswers < kMaxWindow) {
        ++s->goodAnswers;
    }
    if (s->goodAnswers == kMaxWindow && s->window < kMaxWindow) {
        ++s->window;
    }
}

// The peer has all but the last `unacknowledged` bytes of file data sent: whatever else was
// written has left the line. So the line-time account never runs ahead of what is still in flight,
// on a link that takes bytes faster than its nominal rate too.
void Acknowledged(ZmdSession* s, uint32_t unacknowledged = 0)
{
    // Framing adds a header and a CRC to each block; escaping a little more.
    const uint64_t bytes = uint64_t{unacknowledged} + unacknowledged / 32;
    s->lineBusyUs = std::min(s->lineBusyUs, ZmdWireUs(s, bytes));
}

void MoveOn(ZmdSession* s)
{
    s->tries = 0;
    GoodAnswer(s);
    ZmdSendStep(s);
}

// The file could not give the bytes its size promised: stop the peer and report the failure.
void AbortSend(ZmdSession* s)
{
    SendCancel(s);
    CloseFile(s);
    s->state = ZMD_TX_DONE;
    s->timerActive = 0;
    Raise(s, FILETRANSFER_EVT_TX_ABORTED);
}

// The receive cannot go on. `cancelPeer` sends the cancel sequence (the peer is still sending).
void AbortReceive(ZmdSession* s, bool cancelPeer)
{
    if (cancelPeer) {
        SendCancel(s);
    }
    CloseFile(s);
    s->state = ZMD_RX_DONE;
    s->silenceWatch = 0;
    Raise(s, FILETRANSFER_EVT_RX_ABORTED);
}

// The receiver's ZRINIT, as at its start.
void SendRinit(ZmdSession* s)
{
    ZmdSendHexHeader(s, ZRINIT, kRinit);
}

bool Receiving(const ZmdSession* s)
{
    return s->direction == ZMD_RECEIVING && (s->state == ZMD_RX_INIT || s->state == ZMD_RX_DATA);
}

// A receive under way (its silence watched) that waits for the next file.
bool AwaitingFile(const ZmdSession* s)
{
    return s->state == ZMD_RX_INIT && s->direction == ZMD_RECEIVING && s->silenceWatch;
}

// What the receiver last asked for, again: ZRINIT before a file, ZRPOS at the offset within one.
void RepeatLastHeader(ZmdSession* s)
{
    if (s->state == ZMD_RX_INIT) {
        SendRinit(s);
    } else {
        SendHex(s, ZRPOS, s->offset);
    }
}

// The receive moved on: a refusal that follows starts a new run.
void Progress(ZmdSession* s)
{
    s->refusals = 0;
}

// Moves the sender to `position`, never past the file's end: a receiver that asks for more than
// the file has gets one empty frame at the end and then ZEOF.
void SetPosition(ZmdSession* s, uint32_t position)
{
    s->offset = s->blockStart = std::min(position, s->size);
    SeekTo(s, s->offset);
    s->blocksInWindow = 0;
}

// One data block of at most ZMD_MAX_DATA bytes as its own ZDATA frame. Returns true to wait.
bool SendBlock(ZmdSession* s)
{
    uint8_t p[4];
    ZmdPutU32(p, s->offset);
    const long position = s->file != nullptr ? std::ftell(s->file) : -1;
    if (position < 0 || static_cast<unsigned long>(position) != s->offset) {
        SeekTo(s, s->offset);
    }
    // Read no further than the size announced in ZFILE, and insist on all of it.
    const uint32_t expected = s->offset < s->size ? std::min(ZMD_MAX_DATA, s->size - s->offset) : 0;
    uint8_t block[ZMD_MAX_DATA];
    const size_t got =
        (expected > 0 && s->file != nullptr) ? std::fread(block, 1, expected, s->file) : 0;
    if (got < expected) {
        AbortSend(s);
        return false;
    }
    ++s->blocksInWindow;
    s->blockStart = s->offset;
    s->offset += static_cast<uint32_t>(got);
    bool wait;
    uint8_t frameEnd;
    if (s->offset < s->size && s->blocksInWindow < s->window) {
        wait = false;
        frameEnd = ZCRCE;
    } else {
        ++s->tries;
        wait = true;
        frameEnd = ZCRCW;
    }
    const uint32_t generation = s->generation;
    Raise(s, FILETRANSFER_EVT_TX_POS, static_cast<int>(s->offset));
    if (s->generation == generation) {
        ZmdSendBinHeader(s, p);
        ZmdSendData(s, block, static_cast<uint32_t>(got), frameEnd);
    }
    return wait;
}

void SendFileInfo(ZmdSession* s)
{
    // The name, a NUL, then "size mtime" (decimal and octal); no NUL after the time.
    uint8_t info[ZMD_NAME_MAX + 1 + 32];
    const size_t nameLength = std::strlen(s->remoteName);
    std::memcpy(info, s->remoteName, nameLength);
    info[nameLength] = 0;
    char* text = reinterpret_cast<char*>(info + nameLength + 1);
    const uint32_t modified = ModificationTime(s->localPath);
    const int textLength = std::snprintf(text, 32, "%u %o", static_cast<unsigned>(s->size),
                                         static_cast<unsigned>(modified));
    const uint32_t length = static_cast<uint32_t>(nameLength + 1 + std::max(textLength, 0));
    ++s->tries;
    ZmdSendHexHeader(s, ZFILE, kFileOptions);
    ZmdSendData(s, info, length, ZCRCW);
    const uint32_t generation = s->generation;
    Raise(s, FILETRANSFER_EVT_TX_SIZE, static_cast<int>(s->size));
    if (s->generation == generation) {
        Raise(s, FILETRANSFER_EVT_TX_DATE, static_cast<int>(modified));
    }
}

// Runs the step of the current state. Returns true when the sender now waits for an answer.
bool RunStep(ZmdSession* s)
{
    switch (s->state) {
    case ZMD_TX_RQINIT:
        ++s->tries;
        s->goodAnswers = 0;
        s->window = kMaxWindow;
        SendHex(s, ZRQINIT, 0);
        return true;
    case ZMD_TX_RINIT:
        s->state = ZMD_TX_FILE;
        return false;
    case ZMD_TX_FILE:
        SendFileInfo(s);
        return true;
    case ZMD_TX_DATA:
        return SendBlock(s);
    case ZMD_TX_EOF:
        ++s->tries;
        SendHex(s, ZEOF, s->size);
        return true;
    case ZMD_TX_FIN:
        ++s->tries;
        SendHex(s, ZFIN, 0);
        s->waiting = 1;
        s->elapsed = 0;
        Raise(s, s->peerAborted ? FILETRANSFER_EVT_TX_ABORTED : FILETRANSFER_EVT_TX_FINISHED);
        return true;
    case ZMD_TX_OO: {
        static const uint8_t over[2] = {'O', 'O'};
        ZmdWrite(s, over, 2);
        s->state = ZMD_TX_DONE;
        s->timerActive = 0;
        Raise(s, FILETRANSFER_EVT_TX_STOPPED);
        return false;
    }
    default:
        return false;
    }
}

bool IsSendStepState(uint32_t state)
{
    return state >= ZMD_TX_RQINIT && state <= ZMD_TX_OO;
}

std::wstring Widen(const char* text)
{
    std::wstring wide;
    for (const char* c = text; *c != 0; ++c) {
        wide += static_cast<wchar_t>(static_cast<uint8_t>(*c));
    }
    return wide;
}

// ZFILE's subpacket while waiting for a file (ZMD_RX_INIT): the peer's name and size, then the
// file is created.
void ReceiveFileInfo(ZmdSession* s)
{
    const ZmdParser& p = s->parser;
    const char* info = reinterpret_cast<const char*>(p.data);
    const size_t count = p.dataCount;
    // Read only within the bytes the subpacket carried.
    const void* nul = std::memchr(info, 0, count);
    const size_t nameLength = nul != nullptr ? static_cast<const char*>(nul) - info : count;
    if (nul != nullptr) {
        const std::string sizeText(info + nameLength + 1, count - nameLength - 1);
        const char* begin = sizeText.c_str();
        char* end = nullptr;
        const unsigned long size = std::strtoul(begin, &end, 10);
        if (end != begin) {
            s->size = static_cast<uint32_t>(size);
        }
    }
    size_t componentStart = 0;
    for (size_t i = 0; i < nameLength; ++i) {
        if (info[i] == '\\' || info[i] == '/' || info[i] == ':') {
            componentStart = i + 1;
        }
    }
    CopyName(s->remoteName, info + componentStart, nameLength - componentStart);
    if (!s->keepOwnName) {
        s->localPath = Widen(s->remoteName);
    }

    const uint32_t generation = s->generation;
    Raise(s, FILETRANSFER_EVT_RX_STARTED);
    if (s->generation != generation) {
        return;
    }
    Raise(s, FILETRANSFER_EVT_RX_SIZE, static_cast<int>(s->size));
    if (s->generation != generation) {
        return;
    }
    CloseFile(s);
    const std::wstring path = s->localDir + s->localPath;
    s->file = WideFopen(path.c_str(), "wb");
    if (s->file == nullptr) {
        // The peer skips the file; the owner learns that nothing was received.
        SendHex(s, ZSKIP, 0);
        s->silenceWatch = 0;
        Raise(s, FILETRANSFER_EVT_RX_ABORTED);
        return;
    }
    s->offset = 0;
    s->state = ZMD_RX_DATA;
    Progress(s);
    SendHex(s, ZRPOS, 0);
}

} // namespace

int ZmdToWireText(const wchar_t* text, char* out, size_t capacity)
{
    if (text == nullptr || out == nullptr || capacity == 0) {
        return -1;
    }
    size_t n = 0;
    for (const wchar_t* c = text; *c != 0; ++c) {
        const auto code = static_cast<uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(*c));
        if (code > 0xFF || n + 1 >= capacity) {
            return -1;
        }
        out[n++] = static_cast<char>(code);
    }
    out[n] = 0;
    return static_cast<int>(n);
}

int ZmdStartSend(ZmdSession* s, const wchar_t* path, const char* remoteName)
{
    if (InTransfer(s) || path == nullptr) {
        return 0;
    }
    char wireName[ZMD_NAME_MAX + 1];
    if (remoteName != nullptr && *remoteName != 0) {
        CopyName(wireName, remoteName, std::strlen(remoteName));
    } else {
        // The path's own text goes on the wire, so it must have an 8-bit form.
        char text[1000];
        const int length = ZmdToWireText(path, text, sizeof text);
        if (length < 0) {
            return 0;
        }
        CopyName(wireName, text, static_cast<size_t>(length));
    }
    FILE* file = WideFopen(path, "rb");
    if (file == nullptr) {
        return 0;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    // Positions travel as 32 bits.
    if (size < 0 || static_cast<unsigned long long>(size) > 0xFFFFFFFFull) {
        std::fclose(file);
        return 0;
    }
    std::rewind(file);

    CloseFile(s);
    ++s->generation;
    s->direction = ZMD_SENDING;
    s->peerAborted = 0;
    s->file = file;
    s->localPath = path;
    s->localDir.clear();
    std::memcpy(s->remoteName, wireName, sizeof wireName);
    s->offset = 0;
    s->blockStart = 0;
    s->size = static_cast<uint32_t>(size);
    s->state = ZMD_TX_RQINIT;
    s->tries = 0;
    s->blocksInWindow = 0;
    s->parser.escapeControl = 0;
    s->timerActive = 1;
    s->waiting = 0;
    s->elapsed = 0;
    s->silenceWatch = 0;
    ZmdSendStep(s);
    return 1;
}

int ZmdStartReceive(ZmdSession* s, const wchar_t* directory, const wchar_t* name, int keepName)
{
    if (InTransfer(s)) {
        return 0;
    }
    CloseFile(s);
    ++s->generation;
    s->direction = ZMD_RECEIVING;
    s->localPath = name != nullptr ? name : L"";
    s->localDir = directory != nullptr ? directory : L"";
    s->remoteName[0] = 0;
    s->offset = 0;
    s->blockStart = 0;
    s->size = 0;
    s->parser.escapeControl = 0;
    s->keepOwnName = keepName ? 1 : 0;
    s->silence = 0;
    s->silenceWatch = 1;
    s->refusals = 0;
    s->repeats = 0;
    s->state = ZMD_RX_INIT;
    SendRinit(s);
    return 1;
}

void ZmdReset(ZmdSession* s)
{
    ++s->generation;
    s->direction = ZMD_IDLE;
    CloseFile(s);
    s->parser = ZmdParser{};
    s->remoteName[0] = 0;
    s->keepOwnName = 0;
    s->offset = 0;
    s->blockStart = 0;
    s->size = 0;
    s->state = ZMD_STATE_IDLE;
    s->tries = 0;
    s->blocksInWindow = 0;
    s->localPath.clear();
    s->localDir.clear();
    s->silence = 0;
    s->silenceWatch = 0;
}

void ZmdSendStep(ZmdSession* s)
{
    if (!s->timerActive || !IsSendStepState(s->state)) {
        return;
    }
    for (;;) {
        const uint32_t generation = s->generation;
        const bool wait = RunStep(s);
        if (s->generation != generation) {
            return; // the owner reset or restarted the session from an event
        }
        s->waiting = wait ? 1 : 0;
        s->elapsed = 0;
        if (wait || !IsSendStepState(s->state)) {
            return;
        }
        s->tries = 0;
    }
}

void ZmdTick(ZmdSession* s, uint32_t elapsedMs)
{
    // The retry interval starts once what was written can have left the line: it measures the
    // peer's silence, not the time the line takes to carry a window.
    uint32_t retryMs = elapsedMs;
    if (s->lineBusyUs > 0) {
        const uint64_t us = uint64_t{elapsedMs} * 1000;
        retryMs = us > s->lineBusyUs ? static_cast<uint32_t>((us - s->lineBusyUs) / 1000) : 0;
        s->lineBusyUs = us > s->lineBusyUs ? 0 : s->lineBusyUs - us;
    }
    if (s->silenceWatch && Receiving(s)) {
        s->silence = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{s->silence} + elapsedMs, ZMD_RX_SILENCE_LIMIT_MS));
        if (s->silence >= ZMD_RX_SILENCE_LIMIT_MS) {
            AbortReceive(s, false);
            return;
        }
        // A lost ZRINIT or ZRPOS leaves both ends waiting: ask again.
        if (s->repeats < kMaxRepeats && s->silence >= (s->repeats + 1) * kRepeatMs) {
            ++s->repeats;
            RepeatLastHeader(s);
        }
    }
    if (!s->timerActive) {
        return;
    }
    s->elapsed += retryMs;
    if (s->elapsed <= kRetryMs) {
        return;
    }
    s->elapsed = 0;
    const uint32_t generation = s->generation;
    if (s->waiting) {
        if (s->state == ZMD_TX_DATA) {
            s->offset = s->blockStart;
            SeekTo(s, s->offset);
        }
        ZmdSendStep(s);
    } else if (s->state == ZMD_TX_DATA) {
        ZmdSendStep(s);
    } else {
        return;
    }
    if (s->generation == generation && s->timerActive && s->tries >= kMaxTries) {
        s->timerActive = 0;
        Raise(s, FILETRANSFER_EVT_TX_TIMEOUT);
    }
}

bool ZmdOnHeader(ZmdSession* s)
{
    const ZmdParser& p = s->parser;
    const uint32_t position = ZmdGetU32(p.header);
    const bool sending = s->direction == ZMD_SENDING;
    switch (p.frameType) {
    case ZRINIT:
        s->parser.escapeControl = (p.header[3] & 0x40) != 0 ? 1 : 0;
        if (s->state == ZMD_TX_RQINIT) {
            s->state = ZMD_TX_RINIT;
            Acknowledged(s);
            MoveOn(s);
        } else if (s->state == ZMD_TX_EOF) {
            s->state = ZMD_TX_FIN;
            Acknowledged(s);
            MoveOn(s);
        }
        return false;
    case ZSINIT:
        if (s->state == ZMD_RX_INIT) {
            SendHex(s, ZACK, s->offset);
        }
        return true; // its subpacket is read and dropped
    case ZACK:
        if (s->state == ZMD_TX_FILE) {
            s->state = ZMD_TX_DATA;
            Acknowledged(s);
            MoveOn(s);
        } else if (s->state == ZMD_TX_DATA) {
            Acknowledged(s);
            s->blocksInWindow = 0;
            s->tries = 0;
            if (s->offset >= s->size) {
                s->state = ZMD_TX_EOF;
            }
            MoveOn(s);
        }
        return false;
    case ZSKIP:
        if (s->state == ZMD_TX_FILE) {
            // The file was not taken: the send ends, but not as a success.
            Acknowledged(s);
            s->peerAborted = 1;
            s->state = ZMD_TX_FIN;
            MoveOn(s);
        }
        return false;
    case ZNAK:
        if (sending) {
            s->window = 1;
            s->goodAnswers = 0;
            s->offset = s->blockStart;
            // In the data state the next tick sends again from the block start; elsewhere the
            // tick repeats the step.
            if (s->state == ZMD_TX_DATA) {
                s->waiting = 0;
            }
        }
        return false;
    case ZABORT:
        if (sending) {
            s->peerAborted = 1;
            s->state = ZMD_TX_FIN;
            MoveOn(s);
        }
        return false;
    case ZFIN:
        if (s->state == ZMD_TX_FIN) {
            s->state = ZMD_TX_OO;
            MoveOn(s);
        } else if (s->direction == ZMD_RECEIVING) {
            SendHex(s, ZFIN, 0);
            s->state = ZMD_RX_DONE;
            s->silenceWatch = 0;
            Raise(s, FILETRANSFER_EVT_RX_STOPPED);
        }
        return false;
    case ZRPOS:
        if (s->state == ZMD_TX_FILE) {
            const uint32_t generation = s->generation;
            Raise(s, FILETRANSFER_EVT_TX_STARTED);
            if (s->generation != generation) {
                return false;
            }
            Acknowledged(s);
            SetPosition(s, position);
            s->state = ZMD_TX_DATA;
            MoveOn(s);
        } else if (s->state == ZMD_TX_DATA) {
            Acknowledged(s, s->offset > position ? s->offset - position : 0);
            SetPosition(s, position);
            s->window = 1;
            s->goodAnswers = 0;
            s->waiting = 0; // the next tick sends from the asked position
        }
        return false;
    case ZDATA:
        if (s->state == ZMD_RX_DATA && position != s->offset) {
            SendHex(s, ZRPOS, s->offset);
            // Data behind the offset is a resend that crossed an answer: on a slow link each
            // ZRPOS in flight draws one, so only data ahead of it counts towards the bound. A
            // sender stuck behind is bounded by its own tries.
            if (position > s->offset) {
                ZmdOnRefused(s);
            }
            return false;
        }
        return true;
    case ZEOF:
        if (AwaitingFile(s)) {
            SendRinit(s); // the sender did not hear the ZRINIT that answered its ZEOF
        } else if (s->state == ZMD_RX_DATA && position == s->offset) {
            // Buffered data is written out here; a failure loses it, so it is no success.
            FILE* file = s->file;
            s->file = nullptr;
            if (file != nullptr && std::fclose(file) != 0) {
                AbortReceive(s, true);
                return false;
            }
            SendRinit(s);
            s->state = ZMD_RX_INIT;
            Progress(s);
            Raise(s, FILETRANSFER_EVT_RX_FINISHED);
        }
        return false;
    case ZCAN:
        if (sending) {
            Raise(s, FILETRANSFER_EVT_TX_CANCELED);
        }
        return false;
    case ZRQINIT:
        // A sender that started after the receiver, or did not hear its ZRINIT.
        if (AwaitingFile(s)) {
            SendRinit(s);
        }
        return false;
    case ZFILE:
    case ZCOMMAND:
        return true;
    default:
        return false;
    }
}

bool ZmdOnData(ZmdSession* s)
{
    const ZmdParser& p = s->parser;
    const bool more = p.frameEnd == ZCRCG || p.frameEnd == ZCRCQ;
    if (s->direction == ZMD_SENDING) {
        return more;
    }
    if (p.frameType == ZFILE && s->state == ZMD_RX_INIT) {
        const uint32_t generation = s->generation;
        ReceiveFileInfo(s);
        return s->generation == generation ? more : false;
    }
    if (p.frameType == ZFILE && s->state == ZMD_RX_DATA) {
        SendHex(s, ZRPOS, s->offset); // the sender did not hear the ZRPOS that answered it
        return more;
    }
    if (p.frameType == ZDATA && s->state == ZMD_RX_DATA) {
        if (s->file == nullptr || std::fwrite(p.data, 1, p.dataCount, s->file) != p.dataCount) {
            AbortReceive(s, true);
            return false;
        }
        s->offset += p.dataCount;
        Progress(s);
        const uint32_t generation = s->generation;
        Raise(s, FILETRANSFER_EVT_RX_POS, static_cast<int>(s->offset));
        if (s->generation != generation) {
            return false;
        }
        if (p.frameEnd == ZCRCQ || p.frameEnd == ZCRCW) {
            SendHex(s, ZACK, s->offset);
        }
        return more;
    }
    return more;
}

void ZmdOnRefused(ZmdSession* s)
{
    if (!Receiving(s)) {
        return;
    }
    const ZmdParser& p = s->parser;
    const uint8_t header[6] = {p.format,    p.frameType, p.header[0],
                               p.header[1], p.header[2], p.header[3]};
    if (s->refusals > 0 && std::memcmp(header, s->refused, sizeof header) == 0) {
        ++s->refusals;
    } else {
        std::memcpy(s->refused, header, sizeof header);
        s->refusals = 1;
    }
    if (s->refusals >= kMaxRefusals) {
        AbortReceive(s, true); // the peer sends the same thing again and again
    }
}

void ZmdOnCancel(ZmdSession* s)
{
    Raise(s, s->direction == ZMD_SENDING ? FILETRANSFER_EVT_TX_CANCELED
                                         : FILETRANSFER_EVT_RX_CANCELED);
}
