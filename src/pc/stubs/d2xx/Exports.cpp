// The entry points of the stand-in ftd2xx.dll, over virtual cables, plus some of its own for tests.
#include "Quillon/link/win32/D2xx.h"
#include "stubs/d2xx/CableLibrary.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <type_traits>

#define D2XX_EXPORT extern "C" __declspec(dllexport)

namespace {

CCableLibrary& Library()
{
    return CCableLibrary::Instance();
}

// Counts the call, finds the open cable and applies a configured failure of this entry point.
// Beside "<entry point>" it counts "<entry point>@done" when the call returns, and
// "<entry point>@closed" when it met a handle that is not open or its cable was closed while it
// ran.
template <class Call>
FT_STATUS OnCable(const char* entryPoint, FT_HANDLE handle, Call&& call)
{
    const std::string name(entryPoint);
    Library().Count(entryPoint);
    std::shared_ptr<CVirtualCable> cable = Library().Find(handle);
    FT_STATUS status = FT_INVALID_HANDLE;
    if (!cable) {
        Library().Count((name + "@closed").c_str());
    } else if (cable->Setting().Fails(entryPoint)) {
        status = FT_IO_ERROR;
    } else {
        status = call(*cable);
        if (cable->Closed()) {
            Library().Count((name + "@closed").c_str());
        }
    }
    Library().Count((name + "@done").c_str());
    return status;
}

} // namespace

D2XX_EXPORT FT_STATUS WINAPI FT_Open(int deviceNumber, FT_HANDLE* handle)
{
    Library().Count("FT_Open");
    return Library().Open(deviceNumber, handle);
}

D2XX_EXPORT FT_STATUS WINAPI FT_OpenEx(PVOID arg1, DWORD flags, FT_HANDLE* handle)
{
    Library().Count("FT_OpenEx");
    return Library().OpenBy(static_cast<const char*>(arg1), flags, handle);
}

D2XX_EXPORT FT_STATUS WINAPI FT_ListDevices(PVOID arg1, PVOID arg2, DWORD flags)
{
    Library().Count("FT_ListDevices");
    if (flags == FT_LIST_NUMBER_ONLY) {
        return Library().ListCount(static_cast<DWORD*>(arg1));
    }
    if ((flags & FT_LIST_BY_INDEX) != 0) {
        const DWORD index = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(arg1));
        return Library().ListText(index, static_cast<char*>(arg2), flags & ~FT_LIST_BY_INDEX);
    }
    return FT_NOT_SUPPORTED;
}

D2XX_EXPORT FT_STATUS WINAPI FT_Close(FT_HANDLE handle)
{
    Library().Count("FT_Close");
    return Library().Close(handle);
}

D2XX_EXPORT FT_STATUS WINAPI FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead,
                                     LPDWORD bytesReturned)
{
    return OnCable("FT_Read", handle,
                   [&](CVirtualCable& c) { return c.Read(buffer, bytesToRead, bytesReturned); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_Write(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite,
                                      LPDWORD bytesWritten)
{
    return OnCable("FT_Write", handle,
                   [&](CVirtualCable& c) { return c.Write(buffer, bytesToWrite, bytesWritten); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_ResetDevice(FT_HANDLE handle)
{
    return OnCable("FT_ResetDevice", handle, [](CVirtualCable& c) { return c.Check(); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_SetBaudRate(FT_HANDLE handle, ULONG baudRate)
{
    return OnCable("FT_SetBaudRate", handle,
                   [&](CVirtualCable& c) { return c.SetBaudRate(baudRate); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength,
                                                       UCHAR stopBits, UCHAR parity)
{
    return OnCable("FT_SetDataCharacteristics", handle, [&](CVirtualCable& c) {
        if ((wordLength != FT_BITS_7 && wordLength != FT_BITS_8) ||
            (stopBits != FT_STOP_BITS_1 && stopBits != FT_STOP_BITS_2) || parity > 4) {
            return FT_INVALID_PARAMETER;
        }
        return c.Check();
    });
}

D2XX_EXPORT FT_STATUS WINAPI FT_SetFlowControl(FT_HANDLE handle, USHORT, UCHAR, UCHAR)
{
    return OnCable("FT_SetFlowControl", handle, [](CVirtualCable& c) { return c.Check(); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_SetBreakOff(FT_HANDLE handle)
{
    return OnCable("FT_SetBreakOff", handle, [](CVirtualCable& c) { return c.Check(); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_Purge(FT_HANDLE handle, ULONG mask)
{
    return OnCable("FT_Purge", handle, [&](CVirtualCable& c) { return c.Purge(mask); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG)
{
    return OnCable("FT_SetTimeouts", handle,
                   [&](CVirtualCable& c) { return c.SetTimeouts(readTimeout); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes)
{
    return OnCable("FT_GetQueueStatus", handle,
                   [&](CVirtualCable& c) { return c.GetQueueStatus(rxBytes); });
}

D2XX_EXPORT FT_STATUS WINAPI FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                          DWORD* eventWord)
{
    return OnCable("FT_GetStatus", handle, [&](CVirtualCable& c) {
        if (c.Setting().statusDelay > 0) {
            Sleep(static_cast<DWORD>(c.Setting().statusDelay));
        }
        return c.GetStatus(rxBytes, txBytes, eventWord);
    });
}

D2XX_EXPORT FT_STATUS WINAPI FT_SetEventNotification(FT_HANDLE handle, DWORD mask, PVOID param)
{
    return OnCable("FT_SetEventNotification", handle,
                   [&](CVirtualCable& c) { return c.SetEventNotification(mask, param); });
}

// The stand-in's own calls. Configure: new settings text (null re-reads QUILLON_D2XX or
// ftd2xx.ini); 1 when they were understood. CallCount: calls of an entry point since then (and
// the "@done" and "@closed" counts of OnCable).
D2XX_EXPORT int WINAPI D2xxStub_Configure(const char* settings)
{
    return Library().Configure(settings) ? 1 : 0;
}

D2XX_EXPORT unsigned WINAPI D2xxStub_CallCount(const char* entryPoint)
{
    return entryPoint != nullptr ? Library().CallCount(entryPoint) : 0;
}

// Pull: cable `index`, when open, is pulled out; 1 when it was open. DeviceReport: the report
// of the legacy device on open cable `index` into `buffer` (NUL-ended, cut to `size`); returns the
// report's full length, 0 when there is none.
D2XX_EXPORT int WINAPI D2xxStub_Pull(int index)
{
    std::shared_ptr<CVirtualCable> cable = Library().FindOpen(index);
    if (!cable) {
        return 0;
    }
    cable->Pull();
    return 1;
}

D2XX_EXPORT int WINAPI D2xxStub_DeviceReport(int index, char* buffer, int size)
{
    std::shared_ptr<CVirtualCable> cable = Library().FindOpen(index);
    const std::string report = cable ? cable->DeviceReport() : std::string();
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(report.size(), static_cast<size_t>(size - 1));
        report.copy(buffer, n);
        buffer[n] = '\0';
    }
    return static_cast<int>(report.size());
}

// The exports must keep the signatures the program resolves them as.
static_assert(std::is_same_v<decltype(&FT_Open), PFN_FT_Open>);
static_assert(std::is_same_v<decltype(&FT_OpenEx), PFN_FT_OpenEx>);
static_assert(std::is_same_v<decltype(&FT_ListDevices), PFN_FT_ListDevices>);
static_assert(std::is_same_v<decltype(&FT_Close), PFN_FT_Close>);
static_assert(std::is_same_v<decltype(&FT_Read), PFN_FT_Read>);
static_assert(std::is_same_v<decltype(&FT_Write), PFN_FT_Write>);
static_assert(std::is_same_v<decltype(&FT_ResetDevice), PFN_FT_ResetDevice>);
static_assert(std::is_same_v<decltype(&FT_SetBaudRate), PFN_FT_SetBaudRate>);
static_assert(std::is_same_v<decltype(&FT_SetDataCharacteristics), PFN_FT_SetDataCharacteristics>);
static_assert(std::is_same_v<decltype(&FT_SetFlowControl), PFN_FT_SetFlowControl>);
static_assert(std::is_same_v<decltype(&FT_SetBreakOff), PFN_FT_SetBreakOff>);
static_assert(std::is_same_v<decltype(&FT_Purge), PFN_FT_Purge>);
static_assert(std::is_same_v<decltype(&FT_SetTimeouts), PFN_FT_SetTimeouts>);
static_assert(std::is_same_v<decltype(&FT_GetQueueStatus), PFN_FT_GetQueueStatus>);
static_assert(std::is_same_v<decltype(&FT_GetStatus), PFN_FT_GetStatus>);
static_assert(std::is_same_v<decltype(&FT_SetEventNotification), PFN_FT_SetEventNotification>);

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        // Before the loader returns, so that a "missing" setting is in force for GetProcAddress.
        Library().SetModule(module);
        // No device is made here: a device may start and join a thread, which cannot run while
        // the loader lock is held.
        Library().Configure(nullptr, false);
    }
    return TRUE;
}
