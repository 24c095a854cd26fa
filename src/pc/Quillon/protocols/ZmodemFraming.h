// ZMODEM framing: the header and data-subpacket writers and the byte-by-byte input parser.
#pragma once

#include "Quillon/protocols/ZmodemSession.h"

// Positions, sizes and offsets travel as four bytes, P0 the lowest.
void ZmdPutU32(uint8_t p[4], uint32_t value);
uint32_t ZmdGetU32(const uint8_t p[4]);

// Writers: each hands one complete header or subpacket to the session's write callback.
void ZmdSendHexHeader(ZmdSession* s, uint8_t frameType, const uint8_t p[4]);
// The binary ZDATA header (the only binary header this engine writes).
void ZmdSendBinHeader(ZmdSession* s, const uint8_t p[4]);
// One data subpacket ending with `frameEnd` (ZCRCE, ZCRCG, ZCRCQ or ZCRCW); nothing when its
// buffer cannot be allocated.
void ZmdSendData(ZmdSession* s, const uint8_t* data, uint32_t length, uint8_t frameEnd);
void ZmdSendNak(ZmdSession* s);
// A ZRPOS at the current offset, only while receiving ZDATA (true); otherwise nothing.
bool ZmdSendRpos(ZmdSession* s);
// Every write of the session goes here: to the write callback, and counted against the line.
void ZmdWrite(ZmdSession* s, const uint8_t* data, int length);
// The microseconds `bytes` take on the session's line at its rate (0 when the rate is unknown).
uint64_t ZmdWireUs(const ZmdSession* s, uint64_t bytes);

// Feeds received link bytes to the parser, which calls ZmdOnHeader, ZmdOnData and ZmdOnCancel.
// Returns how many bytes the session took: all of them, or those up to and including the byte at
// which it became idle (a transfer's end); what follows is not the session's.
uint32_t ZmdProcessInput(ZmdSession* s, const uint8_t* data, uint32_t count);
// The computed CRC equals the received CRC bytes (a CRC-16 high byte first, a CRC-32 low byte
// first).
bool ZmdCheckHeaderCrc(const ZmdSession* s);
bool ZmdCheckDataCrc(const ZmdSession* s);
