// ZMODEM engine over a session record: starts, the sender's steps, the retry tick and the
// reactions to received headers, data and cancels.
#pragma once

#include "Quillon/protocols/ZmodemSession.h"

#include <cstddef>

// A receive that hears nothing from the peer for this long ends with FILETRANSFER_EVT_RX_ABORTED.
constexpr uint32_t ZMD_RX_SILENCE_LIMIT_MS = 30000;

// Starts sending the file at `path` (opened by its full wide path) as `remoteName`, or, when that
// is null or empty, as the path's own text. 1 started (ZRQINIT written), 0 refused or failed.
int ZmdStartSend(ZmdSession* s, const wchar_t* path, const char* remoteName);
// Starts receiving into `directory` immediately followed by `name` (or by the peer's name when
// keepName is 0). 1 started (ZRINIT written), 0 refused while a transfer is under way.
int ZmdStartReceive(ZmdSession* s, const wchar_t* directory, const wchar_t* name, int keepName);
// Makes the session idle and closes its file.
void ZmdReset(ZmdSession* s);
// Feeds the sender's retry timer and the receiver's silence limit.
void ZmdTick(ZmdSession* s, uint32_t elapsedMs);
// The sender's state machine: runs steps until one waits for an answer.
void ZmdSendStep(ZmdSession* s);

// Called by the parser. ZmdOnHeader: true when a data subpacket follows the header. ZmdOnData:
// true when another subpacket of the same frame follows.
bool ZmdOnHeader(ZmdSession* s);
bool ZmdOnData(ZmdSession* s);
void ZmdOnCancel(ZmdSession* s);
// The receiver just refused the current header (ZNAK, or ZRPOS at its offset): the same header
// refused ten times in a row ends the receive as aborted.
void ZmdOnRefused(ZmdSession* s);

// The 8-bit form of a name for the wire: a character up to U+00FF becomes the byte of the same
// value. Returns the length, or -1 when another character occurs or the text with its NUL does
// not fit `capacity` bytes.
int ZmdToWireText(const wchar_t* text, char* out, size_t capacity);
