// The seven creatable objects of the stand-in kit: stack manager, discovery, serial-port monitor
// and the four connection objects.
#pragma once

#include "Quillon/link/win32/BtKit.h"
#include "stubs/btkit/KitConnection.h"
#include "stubs/btkit/KitEvents.h"
#include "stubs/btkit/KitObject.h"

#include <memory>
#include <mutex>
#include <string>

// Each journals its class name with a '~' when it is destroyed.
class CKitApi : public TKitObject<IBFAPIX>
{
public:
    HRESULT STDMETHODCALLTYPE Load() override;

private:
    ~CKitApi() override;
};

class CKitDiscovery : public TKitObject<IBFBluetoothDiscoveryX>
{
public:
    CKitDiscovery();
    HRESULT STDMETHODCALLTYPE EnumRadios(IBFBluetoothRadiosX** radios) override;
    // Fires OnDiscoveryStarted at once and OnDiscoveryComplete after the search time.
    HRESULT STDMETHODCALLTYPE Discovery(IBFBluetoothRadioX* radio, VARIANT_BOOL async,
                                        IBFBluetoothDevicesX** devices) override;

private:
    ~CKitDiscovery() override;
    void* QueryOther(REFIID riid) override;

    CKitEventSource m_events;
};

// The serial ports the system lists (its serial-port map and its DOS device names).
class CKitPortMonitor : public TKitObject<IBFSerialPortMonitorX>
{
public:
    HRESULT STDMETHODCALLTYPE EnumSerialPorts(IBFSerialPortsX** ports) override;

private:
    ~CKitPortMonitor() override;
};

// What the connection objects share: the time-outs, the buffer, one connection at a time, and
// their events. `I` is the object's interface; `Events` its events interface.
template <class I, class Events>
class TKitClient : public TKitObject<I>
{
public:
    HRESULT STDMETHODCALLTYPE put_ReadTimeOut(LONG milliseconds) override;
    HRESULT STDMETHODCALLTYPE put_WriteTimeOut(LONG milliseconds) override;
    HRESULT STDMETHODCALLTYPE put_WriteBuffer(LONG bytes) override;
    HRESULT STDMETHODCALLTYPE Open(VARIANT_BOOL* opened) override;
    HRESULT STDMETHODCALLTYPE Read(BYTE* buffer, LONG size, LONG* count) override;
    HRESULT STDMETHODCALLTYPE Write(const BYTE* buffer, LONG size, LONG* count) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_ReadBuffer(LONG* bytes) override;

protected:
    explicit TKitClient(const char* name);
    ~TKitClient() override;
    void* QueryOther(REFIID riid) override;
    // Makes the connection from the members set; NULL when it cannot be opened. Called locked.
    virtual std::shared_ptr<CKitConnection> Connect() = 0;
    void Journal(const char* member, const std::wstring& value = std::wstring());

    const std::string m_name;
    std::mutex m_mutex;
    LONG m_readTimeout = 0;
    LONG m_writeTimeout = 0;
    LONG m_writeBuffer = 0;
    std::shared_ptr<CKitConnection> m_connection;
    CKitEventSource m_events;

private:
    std::shared_ptr<CKitConnection> Current();
};

// A Serial Port Profile connection object of one stack; its far end is a simulated device.
template <class I, class Events>
class TKitBluetoothClient : public TKitClient<I, Events>
{
public:
    explicit TKitBluetoothClient(const char* name) : TKitClient<I, Events>(name) {}
    HRESULT STDMETHODCALLTYPE put_Address(BSTR address) override;
    HRESULT STDMETHODCALLTYPE put_Authentication(VARIANT_BOOL authenticate) override;
    HRESULT STDMETHODCALLTYPE put_Radio(IBFBluetoothRadioX* radio) override;
    HRESULT STDMETHODCALLTYPE put_Service(BSTR service) override;

private:
    // Opens only to a known device, through a radio, for the Serial Port Profile, and (with
    // authentication) only to a paired device.
    std::shared_ptr<CKitConnection> Connect() override;

    std::wstring m_address;
    bool m_authenticate = false;
    bool m_hasRadio = false;
    std::wstring m_service;
};

// The serial-port connection object, over a real COM port.
class CKitSerialClient : public TKitClient<IBFSerialClientX, IBFSerialClientXEvents>
{
public:
    CKitSerialClient() : TKitClient("Serial") {}
    HRESULT STDMETHODCALLTYPE put_Port(BSTR port) override;
    HRESULT STDMETHODCALLTYPE put_BaudRate(LONG rate) override;

private:
    std::shared_ptr<CKitConnection> Connect() override;

    std::wstring m_port;
    LONG m_baudRate = -1;
};

typedef TKitBluetoothClient<IBFBlueSoleilClientX, IBFBlueSoleilClientXEvents> CKitBlueSoleilClient;
typedef TKitBluetoothClient<IBFWidCommClientX, IBFWidCommClientXEvents> CKitWidCommClient;
typedef TKitBluetoothClient<IBFMicrosoftClientX, IBFMicrosoftClientXEvents> CKitMicrosoftClient;
