// CBTFramework6a: the Bluetooth manager over the Bluetooth kit's COM objects.
#pragma once

#include "Quillon/link/win32/Bluetooth.h"
#include "Quillon/link/win32/BtKit.h"
#include "Quillon/link/win32/ComPtr.h"
#include "Quillon/link/win32/EventHandler.h"
#include "framework/core/Sync.h"

#include <atomic>
#include <vector>

class CWinThread;

// "BlueSoleil", "Microsoft", "Toshiba", "WidComm" for the stack values 0 to 3; empty otherwise.
CString BTStackName(LONG stack);

// The user-interface thread calls every operation and receives the kit's events; the loader
// thread only loads. The API lock is held by every operation but Init, LoadApiAsync, Uninit and
// IsApiLoaded, and for the whole load; the device-list lock by GetDevices and by the rebuild of
// the list when a search completes (which takes the API lock inside it).
class CBTFramework6a : public CBluetooth
{
public:
    typedef TEventHandler<CBTFramework6a, IBFBluetoothDiscoveryX, IBFBluetoothDiscoveryXEvents>
        DiscoverySink;

    CBTFramework6a() = default;
    // Waits for a load under way, then uninitialises when Init has run.
    ~CBTFramework6a() override;

    CBTFramework6a(const CBTFramework6a&) = delete;
    CBTFramework6a& operator=(const CBTFramework6a&) = delete;

    void Init() override;
    void LoadApiAsync() override;
    void Uninit() override;
    bool IsApiLoaded() override { return m_bApiLoaded; }
    bool GetRadios(std::vector<BTRadioEntry>& radios) override;
    bool GetSerialPorts(std::vector<CString>& ports) override;
    bool GetDevices(std::vector<BTDeviceEntry>& devices) override;
    bool StartDiscovery() override;
    bool StopDiscovery() override;
    bool SelectRadio(int index) override;
    bool SelectRadio(const BTRadioEntry& radio) override;
    bool PairDevice(int index, const wchar_t* pin) override;
    bool PairDevice(const BTDeviceEntry& device, const wchar_t* pin) override;
    ISerialInterface* OpenSerialPort(const wchar_t* port) override;
    ISerialInterface* OpenSerialPort(const CString& port) override;
    ISerialInterface* ConnectDevice(int index) override;
    ISerialInterface* ConnectDevice(const BTDeviceEntry& device) override;

private:
    // The tests reach the manager's state through it (tests/win/support/BluetoothManagerSeam.h).
    friend struct BluetoothManagerSeam;

    // The discovery sink's handler (dispatch ids 201 and 202); S_OK.
    HRESULT OnDiscoveryEvent(DiscoverySink* sink, DISPID dispId, REFIID riid, LCID lcid, WORD flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* exceptionInfo,
                             UINT* argumentError);
    // The loader thread's procedure; `param` is the manager.
    static UINT ApiLoadThreadProc(void* param);
    // Releases the stored devices (takes the API lock).
    void ClearDevices();
    // Sets the Serial Port Profile members on `client` and opens it; true when it opened.
    bool OpenBluetoothClient(IBFBluetoothClientX* client, IBFBluetoothDeviceX* device);
    // Sets the serial members on the serial client and opens it; true when it opened.
    bool OpenSerialClient(const wchar_t* port);

    std::atomic<bool> m_bInitialised{false};
    std::atomic<bool> m_bApiLoaded{false};
    std::atomic<bool> m_bDiscovering{false};
    CCriticalSection m_deviceListLock;
    TComPtr<IBFAPIX> m_pApi;
    TComPtr<IBFBluetoothDiscoveryX> m_pDiscovery;
    TComPtr<IBFSerialPortMonitorX> m_pPortMonitor;
    TComPtr<IBFBlueSoleilClientX> m_pBlueSoleilClient;
    TComPtr<IBFMicrosoftClientX> m_pMicrosoftClient;
    TComPtr<IBFWidCommClientX> m_pWidCommClient;
    TComPtr<IBFSerialClientX> m_pSerialClient;
    TComPtr<IBFBluetoothRadioX> m_pRadio;
    DiscoverySink* m_pDiscoveryEvents = nullptr;
    std::vector<TComPtr<IBFBluetoothDeviceX>> m_devices;
    CWinThread* m_pLoaderThread = nullptr;
    CCriticalSection m_apiLock;
    bool m_bComInitialised = false; // Init's COM initialisation succeeded and is still to undo
};
