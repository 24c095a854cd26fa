// One open connection of a stand-in kit connection object: a simulated Serial Port Profile link
// or a real serial port.
#pragma once

#include <windows.h>

// Read, Write and Available come from the program's worker thread, Close from the thread that
// closes the connection object; a read under way may outlast Close, never the object itself.
class CKitConnection
{
public:
    virtual ~CKitConnection() = default;
    // Waits up to the read time-out for `size` bytes; what came.
    virtual HRESULT Read(BYTE* buffer, LONG size, LONG* count) = 0;
    virtual HRESULT Write(const BYTE* buffer, LONG size, LONG* count) = 0;
    // Bytes received and not yet read.
    virtual HRESULT Available(LONG* count) = 0;
    // Ends the connection: no further events, reads and writes give nothing.
    virtual void Close() = 0;
};
