// The ZMODEM session record shared by the framing layer and the engine, and the protocol's
// constants.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Bytes of the protocol.
constexpr uint8_t ZPAD = '*';
constexpr uint8_t ZDLE = 0x18; // also CAN
constexpr uint8_t XON = 0x11;
constexpr uint8_t XOFF = 0x13;

// The byte after ZPAD ZDLE that gives a header's format.
constexpr uint8_t ZFMT_BIN16 = 'A';
constexpr uint8_t ZFMT_HEX = 'B';
constexpr uint8_t ZFMT_BIN32 = 'C';     // binary with CRC-32, and so is the data that follows
constexpr uint8_t ZFMT_BIN16_ALT = 'D'; // read like ZFMT_BIN16

// Frame-end codes of data subpackets, each sent as ZDLE and the code.
constexpr uint8_t ZCRCE = 'h'; // frame ends, a header follows
constexpr uint8_t ZCRCG = 'i'; // another subpacket follows, no answer
constexpr uint8_t ZCRCQ = 'j'; // another subpacket follows, answer with ZACK
constexpr uint8_t ZCRCW = 'k'; // frame ends, answer with ZACK

constexpr uint32_t ZMD_MAX_DATA = 1024;    // bytes in one file block sent
constexpr uint32_t ZMD_RX_BUFFER = 0x2800; // the longest subpacket taken; ZRINIT advertises it
constexpr uint32_t ZMD_NAME_MAX = 128;     // characters of a name that goes on the wire

enum ZmdFrameType : uint8_t
{
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
    ZFERR = 12,
    ZCRC = 13,
    ZCHALLENGE = 14,
    ZCOMPL = 15,
    ZCAN = 16,
    ZFREECNT = 17,
    ZCOMMAND = 18,
};

// Engine events: 0 to 8 belong to the sending side, 9 to 16 to the receiving side.
enum ZmdEvent : int
{
    FILETRANSFER_EVT_TX_STARTED = 0,
    FILETRANSFER_EVT_TX_FINISHED = 1,
    FILETRANSFER_EVT_TX_ABORTED = 2,
    FILETRANSFER_EVT_TX_CANCELED = 3,
    FILETRANSFER_EVT_TX_STOPPED = 4,
    FILETRANSFER_EVT_TX_TIMEOUT = 5,
    FILETRANSFER_EVT_TX_SIZE = 6,
    FILETRANSFER_EVT_TX_DATE = 7,
    FILETRANSFER_EVT_TX_POS = 8,
    FILETRANSFER_EVT_RX_STARTED = 9,
    FILETRANSFER_EVT_RX_FINISHED = 10,
    FILETRANSFER_EVT_RX_ABORTED = 11,
    FILETRANSFER_EVT_RX_CANCELED = 12,
    FILETRANSFER_EVT_RX_STOPPED = 13,
    FILETRANSFER_EVT_RX_SIZE = 14,
    FILETRANSFER_EVT_RX_POS = 16,
};

enum ZmdDirection : int32_t
{
    ZMD_IDLE = 0,
    ZMD_SENDING = 1,
    ZMD_RECEIVING = 2,
};

enum ZmdState : uint32_t
{
    ZMD_STATE_IDLE = 0,
    ZMD_TX_RQINIT = 1, // ZRQINIT sent, waiting for ZRINIT
    ZMD_TX_RINIT = 2,  // ZRINIT received; passes at once to ZMD_TX_FILE
    ZMD_TX_FILE = 3,   // ZFILE sent, waiting for ZRPOS
    ZMD_TX_DATA = 4,   // blocks being sent
    ZMD_TX_EOF = 5,    // ZEOF sent, waiting for ZRINIT
    ZMD_TX_FIN = 6,    // ZFIN sent, waiting for the peer's ZFIN
    ZMD_TX_OO = 7,     // the peer's ZFIN received: write "OO"
    ZMD_TX_DONE = 8,
    ZMD_RX_INIT = 10, // ZRINIT sent, waiting for ZFILE
    ZMD_RX_DATA = 11, // receiving the file's data
    ZMD_RX_DONE = 12, // the peer's ZFIN answered, or the receive was aborted
};

// Input parser states.
enum ZmdParserState : int32_t
{
    ZMD_P_HUNT = 0,   // waiting for '*'
    ZMD_P_PAD = 1,    // the ZDLE after '*'
    ZMD_P_FORMAT = 2, // the format byte
    ZMD_P_TYPE = 3,   // the frame type
    ZMD_P_HEADER = 4, // P0 to P3
    ZMD_P_HEADER_CRC = 5,
    ZMD_P_LINE_END = 6, // a hex header's CR and 0x8A
    ZMD_P_DATA_START = 7,
    ZMD_P_DATA = 8,
    ZMD_P_FRAME_END = 9,
    ZMD_P_DATA_CRC = 10,
};

struct ZmdSession;

// Hands one complete header or subpacket to the link. The result is not used.
using ZmdWriteFn = int (*)(void* context, const uint8_t* data, int length);
// Reports an engine event (ZmdEvent) with its value.
using ZmdEventFn = void (*)(ZmdSession* session, void* context, int event, int value);

// The input parser's working fields; cleared as a whole by ZmdReset.
struct ZmdParser
{
    int32_t state = ZMD_P_HUNT;
    int32_t escapesOn = 0;     // a ZDLE byte starts an escape
    int32_t escapePending = 0; // the previous byte was a ZDLE taken as an escape
    int32_t hexMode = 0;       // each header byte arrives as two hex digits
    int32_t needHigh = 0;
    int32_t needLow = 0;
    uint8_t hexByte = 0;
    uint32_t canRun = 0; // CAN bytes received in a row
    uint8_t format = 0;
    uint8_t frameType = 0; // type of the last header received
    uint8_t header[4] = {};
    uint32_t headerCount = 0;
    uint8_t headerCrcBytes[4] = {};
    int32_t headerCrcCount = 0;
    int32_t lineEndCount = 0;
    uint32_t headerCrc = 0;
    int32_t escapeControl = 0; // escape control characters in output; from the peer's ZRINIT
    // Damage was answered: the parser hunts for the next intact header, answering nothing it
    // skips on the way.
    int32_t resync = 0;
    uint8_t data[ZMD_RX_BUFFER] = {};
    uint32_t dataCount = 0;
    uint8_t frameEnd = 0;
    uint8_t dataCrcBytes[4] = {};
    int32_t dataCrcCount = 0;
    uint32_t dataCrc = 0;
};

// One transfer session. The owner fills in the callbacks; ZmdReset clears the rest.
struct ZmdSession
{
    ZmdWriteFn write = nullptr;
    void* context = nullptr; // passed back in every callback
    int32_t direction = ZMD_IDLE;
    uint32_t state = ZMD_STATE_IDLE;
    uint32_t tries = 0;          // writings of the sender's current step without an answer
    uint32_t blocksInWindow = 0; // data blocks sent since the last acknowledgement
    uint32_t window = 0;         // blocks that may go before an acknowledgement, 1 to 10
    uint32_t goodAnswers = 0;    // answers that moved the sender on since the last setback
    ZmdEventFn event = nullptr;
    // The name on the wire, cut to ZMD_NAME_MAX: sending, the name sent in ZFILE; receiving, the
    // last component of the peer's name.
    char remoteName[ZMD_NAME_MAX + 1] = {};
    int32_t keepOwnName = 0; // receiving: write under the caller's name, not the peer's
    FILE* file = nullptr;
    uint32_t offset = 0;     // next byte to send, or bytes written
    uint32_t blockStart = 0; // position of the last data block sent
    uint32_t size = 0;       // sending: the file's size; receiving: the size the peer announced
    int32_t timerActive = 0; // the sender's retry tick runs
    uint32_t waiting = 0;    // the sender waits for an answer to its last step
    uint32_t elapsed = 0;    // milliseconds since the sender's last step
    ZmdParser parser;

    // Local names in full and wide: only names that go on the wire are narrowed and cut.
    std::wstring localPath; // sending: the file read; receiving: the file name to write
    std::wstring localDir;  // receiving: prefix of the file written
    // Receiving: milliseconds without a byte from the peer, and whether that limit is watched.
    uint32_t silence = 0;
    int32_t silenceWatch = 0;
    // Bumped by every start and reset, so that code running after a callback can tell that the
    // owner restarted or reset the session from inside it.
    uint32_t generation = 0;
    // Sending: the peer answered ZABORT or ZSKIP, so the ZFIN that follows ends a failed send.
    int32_t peerAborted = 0;
    // Receiving: the last header written as a refusal (ZNAK or ZRPOS) was for this header
    // (format, type, P0 to P3), `refusals` times in a row without progress in between.
    uint8_t refused[6] = {};
    uint32_t refusals = 0;
    // Receiving: the last header repeated this many times in the current silence.
    uint32_t repeats = 0;
    // The line's rate in baud (0: unknown), and the microseconds of output it still carries by
    // that rate; the sender's retry interval starts once it is empty. Kept across resets.
    uint32_t lineRate = 0;
    uint64_t lineBusyUs = 0;
};
