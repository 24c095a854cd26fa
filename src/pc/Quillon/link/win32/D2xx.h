// The cable library's published C interface as this program binds it at run time.
#pragma once

#include <windows.h>

// An opaque value given out by the open call and passed back unchanged to the other calls. Callers
// never look inside it.
typedef PVOID FT_HANDLE;
typedef ULONG FT_STATUS;

// Status codes.
constexpr FT_STATUS FT_OK = 0;
// The program's callers compare a status with FT_OK alone, so any other value, listed here or not,
// counts as a failure.
constexpr FT_STATUS FT_INVALID_HANDLE = 1;
constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
constexpr FT_STATUS FT_IO_ERROR = 4;
constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
constexpr FT_STATUS FT_INVALID_ARGS = 16;
constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
constexpr FT_STATUS FT_OTHER_ERROR = 18;

// FT_ListDevices and FT_OpenEx.
constexpr DWORD FT_LIST_NUMBER_ONLY = 0x80000000;
// Flags in the high bits choose the kind of listing and combine with an FT_OPEN_BY_ value in the
// low bits that chooses the text. 0x40000000 | 2 = 0x40000002 asks for the description of one
// device.
constexpr DWORD FT_LIST_BY_INDEX = 0x40000000;
constexpr DWORD FT_LIST_ALL = 0x20000000;
constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr DWORD FT_OPEN_BY_DESCRIPTION = 2;

// Line settings.
constexpr UCHAR FT_BITS_8 = 8;
constexpr UCHAR FT_BITS_7 = 7;
// The value is a code and not the number of stop bits: 0 stands for one stop bit.
constexpr UCHAR FT_STOP_BITS_1 = 0;
constexpr UCHAR FT_STOP_BITS_2 = 2;
constexpr UCHAR FT_PARITY_NONE = 0;
constexpr USHORT FT_FLOW_NONE = 0x0000;

// FT_Purge.
constexpr ULONG FT_PURGE_RX = 1;
constexpr ULONG FT_PURGE_TX = 2;

// FT_SetEventNotification and the event word of FT_GetStatus.
constexpr DWORD FT_EVENT_RXCHAR = 1;
// Event values are single bits, so a mask of 1 | 2 = 3 asks for both, and an event word is tested
// with & and not with ==.
constexpr DWORD FT_EVENT_MODEM_STATUS = 2;

// The text buffer FT_ListDevices fills per device.
constexpr int FT_LIST_TEXT_SIZE = 64;

// WINAPI has to match the library's calling convention, since these types are applied to raw
// addresses and the compiler cannot check them.
typedef FT_STATUS(WINAPI* PFN_FT_Open)(int deviceNumber, FT_HANDLE* handle);
typedef FT_STATUS(WINAPI* PFN_FT_OpenEx)(PVOID arg1, DWORD flags, FT_HANDLE* handle);
// The meaning of the arguments follows `flags`. For a count, arg1 points to a DWORD and arg2 is
// NULL; by index, arg1 is the number itself cast to a pointer and arg2 is the text buffer.
typedef FT_STATUS(WINAPI* PFN_FT_ListDevices)(PVOID arg1, PVOID arg2, DWORD flags);
typedef FT_STATUS(WINAPI* PFN_FT_Close)(FT_HANDLE handle);
typedef FT_STATUS(WINAPI* PFN_FT_Read)(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead,
                                       LPDWORD bytesReturned);
typedef FT_STATUS(WINAPI* PFN_FT_Write)(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite,
                                        LPDWORD bytesWritten);
typedef FT_STATUS(WINAPI* PFN_FT_ResetDevice)(FT_HANDLE handle);
typedef FT_STATUS(WINAPI* PFN_FT_SetBaudRate)(FT_HANDLE handle, ULONG baudRate);
typedef FT_STATUS(WINAPI* PFN_FT_SetDataCharacteristics)(FT_HANDLE handle, UCHAR wordLength,
                                                         UCHAR stopBits, UCHAR parity);
typedef FT_STATUS(WINAPI* PFN_FT_SetFlowControl)(FT_HANDLE handle, USHORT flowControl,
                                                 UCHAR xonChar, UCHAR xoffChar);
typedef FT_STATUS(WINAPI* PFN_FT_SetBreakOff)(FT_HANDLE handle);
typedef FT_STATUS(WINAPI* PFN_FT_Purge)(FT_HANDLE handle, ULONG mask);
// Both times are in milliseconds.
typedef FT_STATUS(WINAPI* PFN_FT_SetTimeouts)(FT_HANDLE handle, ULONG readTimeout,
                                              ULONG writeTimeout);
typedef FT_STATUS(WINAPI* PFN_FT_GetQueueStatus)(FT_HANDLE handle, DWORD* rxBytes);
typedef FT_STATUS(WINAPI* PFN_FT_GetStatus)(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                            DWORD* eventWord);
typedef FT_STATUS(WINAPI* PFN_FT_SetEventNotification)(FT_HANDLE handle, DWORD mask, PVOID param);
