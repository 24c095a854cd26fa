// The Bluetooth kit's COM interfaces, class identifiers and values, shared by the program and the
// stand-in kit.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <ole2.h>
#include <oleauto.h>

// Every kit object is a dual interface: its members are called through the vtable, and objects
// travel in event arguments as VT_DISPATCH. Properties are get_/put_ pairs; text is a BSTR, a
// flag a VARIANT_BOOL. The objects may be called from any thread; their events fire on the
// thread that created them.

// A radio's API property: the Bluetooth stack it belongs to.
enum BFApi : LONG
{
    apiBlueSoleil = 0,
    apiMicrosoft = 1,
    apiToshiba = 2,
    apiWidComm = 3
};

// The result of IBFBluetoothDeviceX::Pair.
enum BFPairResult : LONG
{
    prSuccess = 0,
    prAlreadyPaired = 1,
    prAuthenticationFailed = 2,
    prDeviceBusy = 3,
    prInvalidParameter = 4,
    prBluetoothNotReady = 5,
    prRejected = 6,
    prDeviceNotAccessable = 7,
    prFail = 8
};

// The serial client's BaudRate values (only the one the program uses).
enum BFBaudRate : LONG
{
    br115200 = 12
};

// Dispatch ids of IBFBluetoothDiscoveryXEvents. OnDiscoveryStarted(Radio);
// OnDiscoveryComplete(Radio, Devices), whose Devices may be VT_EMPTY.
enum BFDiscoveryEventId : DISPID
{
    dispidOnDiscoveryComplete = 201,
    dispidOnDiscoveryStarted = 202
};

// Dispatch ids of every connection's events interface. OnError(Operation) carries the failed
// operation as VT_I4; the others carry nothing.
enum BFClientEventId : DISPID
{
    dispidOnConnect = 201,
    dispidOnDisconnect = 202,
    dispidOnError = 203,
    dispidOnRead = 204,
    dispidOnWrite = 205
};

// The Serial Port Profile service class, as IBFBluetoothClientX::put_Service takes it.
inline constexpr const wchar_t* kBFSerialPortService = L"{00001101-0000-1000-8000-00805F9B34FB}";

struct IBFBluetoothRadioX;
struct IBFBluetoothDeviceX;

// The stack manager.
struct IBFAPIX : public IDispatch
{
    // Loads the installed stacks; blocks until done.
    virtual HRESULT STDMETHODCALLTYPE Load() = 0;
};

// One local radio.
struct IBFBluetoothRadioX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE get_Api(LONG* api) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
};

struct IBFBluetoothRadiosX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Items(LONG index, IBFBluetoothRadioX** radio) = 0;
};

// One remote device found by a search.
struct IBFBluetoothDeviceX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Address(BSTR* address) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Paired(VARIANT_BOOL* paired) = 0;
    // Pairs with `pin`; `result` is a BFPairResult.
    virtual HRESULT STDMETHODCALLTYPE Pair(BSTR pin, LONG* result) = 0;
};

struct IBFBluetoothDevicesX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Items(LONG index, IBFBluetoothDeviceX** device) = 0;
};

// The radios and the device search; a connection-point container for
// IBFBluetoothDiscoveryXEvents.
struct IBFBluetoothDiscoveryX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE EnumRadios(IBFBluetoothRadiosX** radios) = 0;
    // With `async` true the search runs on and its devices arrive with OnDiscoveryComplete;
    // `devices` is then what is known so far.
    virtual HRESULT STDMETHODCALLTYPE Discovery(IBFBluetoothRadioX* radio, VARIANT_BOOL async,
                                                IBFBluetoothDevicesX** devices) = 0;
};

struct IBFSerialPortX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
};

struct IBFSerialPortsX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Items(LONG index, IBFSerialPortX** port) = 0;
};

// The serial ports of the system.
struct IBFSerialPortMonitorX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE EnumSerialPorts(IBFSerialPortsX** ports) = 0;
};

// What every connection object offers. Time-outs are in milliseconds: Read waits up to
// ReadTimeOut for `size` bytes and reports what came; Write may take WriteTimeOut beyond the
// bytes' own line time. WriteBuffer is the size of the output queue; ReadBuffer counts the
// received bytes not yet read. A connection object serves one connection at a time: Open after
// Close opens a new one. Each is a connection-point container for its own events interface.
struct IBFClientX : public IDispatch
{
    virtual HRESULT STDMETHODCALLTYPE put_ReadTimeOut(LONG milliseconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WriteTimeOut(LONG milliseconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WriteBuffer(LONG bytes) = 0;
    // `opened` tells whether the connection was opened; the connection's state follows as events.
    virtual HRESULT STDMETHODCALLTYPE Open(VARIANT_BOOL* opened) = 0;
    virtual HRESULT STDMETHODCALLTYPE Read(BYTE* buffer, LONG size, LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const BYTE* buffer, LONG size, LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReadBuffer(LONG* bytes) = 0;
};

// A Serial Port Profile connection to a remote device through one stack.
struct IBFBluetoothClientX : public IBFClientX
{
    virtual HRESULT STDMETHODCALLTYPE put_Address(BSTR address) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Authentication(VARIANT_BOOL authenticate) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Radio(IBFBluetoothRadioX* radio) = 0;
    // The service class as braced GUID text (kBFSerialPortService).
    virtual HRESULT STDMETHODCALLTYPE put_Service(BSTR service) = 0;
};

struct IBFBlueSoleilClientX : public IBFBluetoothClientX
{};
struct IBFWidCommClientX : public IBFBluetoothClientX
{};
struct IBFMicrosoftClientX : public IBFBluetoothClientX
{};

// A serial (COM) port: 8 data bits, no parity, 1 stop bit at BaudRate.
struct IBFSerialClientX : public IBFClientX
{
    virtual HRESULT STDMETHODCALLTYPE put_Port(BSTR port) = 0;
    // A BFBaudRate value.
    virtual HRESULT STDMETHODCALLTYPE put_BaudRate(LONG rate) = 0;
};

// Events interfaces: dispinterfaces, known here only by their identifiers.
struct IBFBluetoothDiscoveryXEvents : public IDispatch
{};
struct IBFBlueSoleilClientXEvents : public IDispatch
{};
struct IBFWidCommClientXEvents : public IDispatch
{};
struct IBFMicrosoftClientXEvents : public IDispatch
{};
struct IBFSerialClientXEvents : public IDispatch
{};

// Interface identifiers, for __uuidof.
__CRT_UUID_DECL(IBFAPIX, 0xE642F083, 0x8E07, 0x41D6, 0xAC, 0x9F, 0x53, 0x94, 0x7E, 0x84, 0x17, 0x5D)
__CRT_UUID_DECL(IBFBluetoothDiscoveryX, 0x713A0501, 0xBA53, 0x4035, 0x8C, 0xEA, 0xF6, 0x9B, 0x97,
                0x23, 0xD4, 0x01)
__CRT_UUID_DECL(IBFSerialPortMonitorX, 0x82909E21, 0x804D, 0x487F, 0x8E, 0xA3, 0x5B, 0xC9, 0x0D,
                0x81, 0x49, 0xC1)
__CRT_UUID_DECL(IBFBlueSoleilClientX, 0x9DC6FCD3, 0xBB6C, 0x4277, 0x88, 0xF6, 0x88, 0x5D, 0x5A,
                0x1F, 0xE4, 0x00)
__CRT_UUID_DECL(IBFWidCommClientX, 0xA74E060B, 0x617E, 0x4DAC, 0xA0, 0x59, 0x51, 0x8D, 0xCC, 0x53,
                0xD9, 0xDB)
__CRT_UUID_DECL(IBFMicrosoftClientX, 0xC8982711, 0xC7E1, 0x44CF, 0x8F, 0x18, 0xA6, 0x00, 0x12, 0x9D,
                0x6E, 0xB7)
__CRT_UUID_DECL(IBFSerialClientX, 0xE89FF153, 0xB302, 0x479C, 0x90, 0x78, 0xC1, 0xB3, 0xB2, 0x1B,
                0x28, 0xED)
__CRT_UUID_DECL(IBFBluetoothDevicesX, 0x4E12F12F, 0x1317, 0x4B3F, 0x81, 0x54, 0x63, 0x3F, 0x6B,
                0x66, 0xFE, 0x27)
__CRT_UUID_DECL(IBFBluetoothDeviceX, 0xB98F7F8B, 0xCAD3, 0x45C3, 0xA1, 0x78, 0x48, 0xF6, 0x5A, 0xD7,
                0x62, 0xA5)
__CRT_UUID_DECL(IBFBluetoothRadioX, 0x74424A0C, 0xED9E, 0x4252, 0xB3, 0x6E, 0x6A, 0xB3, 0xD5, 0x55,
                0xE0, 0x25)
__CRT_UUID_DECL(IBFBluetoothRadiosX, 0xF86738E0, 0xB51B, 0x48BB, 0xA2, 0x11, 0xA3, 0x67, 0xBD, 0x67,
                0xF6, 0xA4)
__CRT_UUID_DECL(IBFSerialPortsX, 0xB42A0F76, 0x5E0E, 0x40E7, 0xA1, 0xB8, 0x2D, 0x5F, 0x98, 0x75,
                0xF3, 0x6D)
__CRT_UUID_DECL(IBFSerialPortX, 0xD5E94E6F, 0x90EA, 0x4090, 0x9F, 0x75, 0xDD, 0x58, 0xE1, 0x31,
                0x97, 0x8F)
__CRT_UUID_DECL(IBFBluetoothDiscoveryXEvents, 0xAFEA345F, 0xE441, 0x4A47, 0x95, 0xE0, 0x2B, 0x9A,
                0x15, 0xEB, 0xFC, 0x6A)
__CRT_UUID_DECL(IBFBlueSoleilClientXEvents, 0x2C0E1E1A, 0x2721, 0x4ACC, 0x9C, 0x7A, 0xB5, 0x7E,
                0xCF, 0x89, 0x13, 0x0A)
__CRT_UUID_DECL(IBFWidCommClientXEvents, 0x4C1B5669, 0xD338, 0x4AD6, 0xBC, 0x21, 0x8D, 0xD9, 0xC5,
                0x68, 0xAC, 0xEB)
__CRT_UUID_DECL(IBFMicrosoftClientXEvents, 0x9B66B892, 0x382A, 0x4633, 0x85, 0xCF, 0x00, 0x4C, 0xA2,
                0x92, 0x1E, 0x56)
__CRT_UUID_DECL(IBFSerialClientXEvents, 0x4A8F7047, 0xDEFC, 0x4527, 0xBD, 0x73, 0x8F, 0xC3, 0xD4,
                0x74, 0xAE, 0x1F)

// Class identifiers of the seven creatable kit classes.
inline constexpr CLSID CLSID_BFAPIX = {
    0x67B73B2E, 0x48D1, 0x4346, {0x80, 0xF5, 0xFF, 0x73, 0x81, 0x43, 0xCB, 0x93}};
inline constexpr CLSID CLSID_BFBluetoothDiscoveryX = {
    0x0218028B, 0xAD6A, 0x4335, {0x89, 0xBE, 0x63, 0xE8, 0xF7, 0xD4, 0x44, 0x2B}};
inline constexpr CLSID CLSID_BFSerialPortMonitorX = {
    0x9631562A, 0x7D68, 0x45B2, {0x8F, 0x19, 0x18, 0xDE, 0xCA, 0x28, 0x1E, 0x99}};
inline constexpr CLSID CLSID_BFBlueSoleilClientX = {
    0x8BD8F4CD, 0x34B3, 0x48EE, {0xAF, 0xD7, 0x23, 0xE2, 0xD5, 0x7A, 0xEF, 0xDD}};
inline constexpr CLSID CLSID_BFWidCommClientX = {
    0x4B921D92, 0x34EE, 0x4065, {0xA5, 0x99, 0xD4, 0xFC, 0xA6, 0x40, 0xD9, 0x05}};
inline constexpr CLSID CLSID_BFMicrosoftClientX = {
    0x8E23B119, 0x408C, 0x4415, {0x81, 0x4F, 0xBE, 0xA7, 0x96, 0x37, 0x13, 0x46}};
inline constexpr CLSID CLSID_BFSerialClientX = {
    0x2B381300, 0x21B9, 0x4186, {0xB2, 0x35, 0xB9, 0x97, 0x30, 0xBE, 0xFC, 0x34}};
