// CBTFramework6a: the Bluetooth manager over the Bluetooth kit's COM objects.
#include "Quillon/link/win32/BTFramework6a.h"

#include "Quillon/link/win32/BTF6aSerialClient.h"
#include "Quillon/link/win32/BluetoothUser.h"
#include "framework/core/Thread.h"

#include <new>

namespace {

// Connection members the manager sets on every open.
constexpr LONG kReadTimeOut = 10;
// In milliseconds, and added to the line time of the bytes. On a serial port at 115200 baud with
// 10 bits per byte, 1152 bytes need 100 ms, so such a write may take up to 110 ms.
constexpr LONG kWriteTimeOut = 10;
// In bytes. A full queue takes about 2.8 seconds to drain at 115200 baud (32768 / 11520 bytes per
// second).
constexpr LONG kWriteBuffer = 32768;

// A BSTR argument made from wide text, freed when it goes.
class CKitText
{
public:
    // Null text is still allocated as a string, so a NULL m_text means only that memory ran out.
    explicit CKitText(const wchar_t* text) : m_text(SysAllocString(text != nullptr ? text : L"")) {}
    ~CKitText() { SysFreeString(m_text); }
    // Not copyable, because two owners of one BSTR would free it twice.
    CKitText(const CKitText&) = delete;
    CKitText& operator=(const CKitText&) = delete;
    operator BSTR() const { return m_text; }
    bool IsValid() const { return m_text != nullptr; }

private:
    BSTR m_text;
};

// Takes a BSTR the kit handed over and frees it.
CString TakeText(BSTR text)
{
    // A BSTR carries its own length, so the copy does not stop at an embedded null character. The
    // caller must not use or free `text` afterwards.
    CString result(text != nullptr ? text : L"", text != nullptr ? SysStringLen(text) : 0);
    SysFreeString(text);
    return result;
}

// Creates one kit object: by class identifier in any server context, run, then asked for I.
// NULL when any step fails.
template <class I>
void CreateKitObject(REFCLSID clsid, TComPtr<I>& object)
{
    // Dropped first, so that a failure below leaves NULL and not an object from an earlier call.
    object.Release();
    TComPtr<IUnknown> unknown;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        unknown == nullptr) {
        return;
    }
    if (FAILED(OleRun(unknown))) {
        return;
    }
    object.QueryFrom(unknown);
}

// Wraps an opened connection object in a new link; closes the connection when no link can be
// made, so that it is not left open with nobody to close it.
template <class Link, class Client>
ISerialInterface* MakeLink(Client* client)
{
    // The link gets the manager's own connection object, already open. Without an exception on
    // failure, the caller sees either a link it owns or NULL.
    Link* link = new (std::nothrow) Link(client);
    if (link == nullptr) {
        client->Close();
    }
    return link;
}

} // namespace

// The text only labels the radio list. ConnectDevice chooses by the numeric value, so changing a
// name here does not change how a device is connected.
CString BTStackName(LONG stack)
{
    switch (stack) {
    case apiBlueSoleil:
        return L"BlueSoleil";
    case apiMicrosoft:
        return L"Microsoft";
    case apiToshiba:
        return L"Toshiba";
    case apiWidComm:
        return L"WidComm";
    default:
        return CString();
    }
}

CBTFramework6a::~CBTFramework6a()
{
    // The loader may not have reached the API lock yet; waiting for the thread itself makes sure
    // it never runs on a deleted manager.
    if (m_pLoaderThread != nullptr) {
        // The wait must come before the API lock is taken. The loader needs that lock to finish,
        // so holding it here would block both threads for good.
        m_pLoaderThread->Wait();
        delete m_pLoaderThread;
        m_pLoaderThread = nullptr;
    }
    // The lock is scoped to this body, so it is given up before the members, m_apiLock among them,
    // are destroyed.
    CSingleLock lock(&m_apiLock, true);
    if (m_bInitialised) {
        Uninit();
    }
}

void CBTFramework6a::Init()
{
    // S_FALSE (COM already initialised on this thread) counts as success and needs its own
    // CoUninitialize. A failure, such as a thread already in the other threading model, must not
    // be undone, which is why the outcome is remembered.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_bComInitialised = SUCCEEDED(hr);

    CreateKitObject(CLSID_BFAPIX, m_pApi);
    CreateKitObject(CLSID_BFBluetoothDiscoveryX, m_pDiscovery);
    CreateKitObject(CLSID_BFSerialPortMonitorX, m_pPortMonitor);
    CreateKitObject(CLSID_BFBlueSoleilClientX, m_pBlueSoleilClient);
    CreateKitObject(CLSID_BFWidCommClientX, m_pWidCommClient);
    CreateKitObject(CLSID_BFMicrosoftClientX, m_pMicrosoftClient);
    CreateKitObject(CLSID_BFSerialClientX, m_pSerialClient);
    // Set even when some or all kit objects are missing. The operations therefore check the
    // pointer they need as well as, or instead of, this flag.
    m_bInitialised = true;

    if (m_pDiscovery != nullptr) {
        // Held as a raw pointer, so Uninit has to disconnect and release it by hand. Without a
        // sink no search would ever report its completion.
        m_pDiscoveryEvents =
            new (std::nothrow) DiscoverySink(this, &CBTFramework6a::OnDiscoveryEvent);
        if (m_pDiscoveryEvents != nullptr) {
            m_pDiscoveryEvents->Advise(m_pDiscovery);
        }
    }
}

void CBTFramework6a::LoadApiAsync()
{
    // The pointer stays set after the thread has ended, so a finished or failed load is not
    // started again. Only a thread that could not be created leaves it NULL for another try.
    if (m_pLoaderThread != nullptr) {
        return;
    }
    // Created suspended so that m_bAutoDelete is cleared before the thread runs. A quick load
    // could otherwise end and delete the thread object while this method still uses it.
    CWinThread* thread = AfxBeginThread(&CBTFramework6a::ApiLoadThreadProc, this,
                                        THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        return;
    }
    thread->m_bAutoDelete = false; // the destructor waits for it
    m_pLoaderThread = thread;
    thread->ResumeThread();
}

UINT CBTFramework6a::ApiLoadThreadProc(void* param)
{
    CBTFramework6a* self = static_cast<CBTFramework6a*>(param);
    // Held until Load returns, so an operation called meanwhile blocks its thread for that long.
    // Polling IsApiLoaded first avoids the wait.
    CSingleLock lock(&self->m_apiLock, true);
    if (self->m_pApi != nullptr && SUCCEEDED(self->m_pApi->Load())) {
        self->m_bApiLoaded = true;
    }
    return 0;
}

void CBTFramework6a::Uninit()
{
    // The devices, the sink and the kit pointers are all given up before CoUninitialize, since COM
    // objects must not be released once COM is gone from the thread. CoUninitialize counts per
    // thread, so this must run on the thread that ran Init.
    ClearDevices();
    if (m_pDiscoveryEvents != nullptr) {
        m_pDiscoveryEvents->Unadvise();
        m_pDiscoveryEvents->Release();
        m_pDiscoveryEvents = nullptr;
    }
    m_pRadio.Release();
    m_pPortMonitor.Release();
    m_pDiscovery.Release();
    m_pApi.Release();
    m_pBlueSoleilClient.Release();
    m_pWidCommClient.Release();
    m_pMicrosoftClient.Release();
    m_pSerialClient.Release();
    m_bApiLoaded = false;
    // Only what Init initialised, and only once, however often Uninit runs.
    if (m_bComInitialised) {
        m_bComInitialised = false;
        CoUninitialize();
    }
}

bool CBTFramework6a::GetRadios(std::vector<BTRadioEntry>& radios)
{
    CSingleLock lock(&m_apiLock, true);
    // The caller has to select a radio again before it can search, pair or connect to a device.
    m_pRadio.Release();
    radios.clear();
    if (!m_bInitialised || m_pDiscovery == nullptr) {
        return true;
    }
    TComPtr<IBFBluetoothRadiosX> collection;
    LONG count = 0;
    if (FAILED(m_pDiscovery->EnumRadios(&collection)) || collection == nullptr ||
        FAILED(collection->get_Count(&count))) {
        return true;
    }
    for (LONG i = 0; i < count; ++i) {
        TComPtr<IBFBluetoothRadioX> radio;
        LONG api = 0;
        BSTR name = nullptr;
        if (FAILED(collection->get_Items(i, &radio)) || radio == nullptr ||
            FAILED(radio->get_Api(&api)) || FAILED(radio->get_Name(&name))) {
            // Stops at the first failure and does not skip the entry, so positions in `radios`
            // match the kit's. With three radios and a failure at index 1, only radio 0 is listed.
            break;
        }
        BTRadioEntry entry;
        // For example, stack value 2 and the name "Dongle" give "Toshiba - Dongle".
        entry.text = BTStackName(api) + L" - " + TakeText(name);
        entry.index = static_cast<int>(i);
        radios.push_back(entry);
    }
    return true;
}

bool CBTFramework6a::GetSerialPorts(std::vector<CString>& ports)
{
    CSingleLock lock(&m_apiLock, true);
    ports.clear();
    if (!m_bInitialised || m_pPortMonitor == nullptr) {
        // True with an empty list: the result does not tell a missing monitor or a kit failure
        // from a system without ports.
        return true;
    }
    TComPtr<IBFSerialPortsX> collection;
    LONG count = 0;
    if (FAILED(m_pPortMonitor->EnumSerialPorts(&collection)) || collection == nullptr ||
        FAILED(collection->get_Count(&count))) {
        return true;
    }
    for (LONG i = 0; i < count; ++i) {
        TComPtr<IBFSerialPortX> port;
        BSTR name = nullptr;
        if (FAILED(collection->get_Items(i, &port)) || port == nullptr ||
            FAILED(port->get_Name(&name))) {
            break;
        }
        ports.push_back(TakeText(name));
    }
    return true;
}

bool CBTFramework6a::GetDevices(std::vector<BTDeviceEntry>& devices)
{
    CSingleLock lock(&m_apiLock, true);
    CSingleLock listLock(&m_deviceListLock, true);
    devices.clear();
    // The stored list is about to be replaced while a search runs, so its indexes are not handed
    // out.
    if (!m_bInitialised || m_bDiscovering) {
        return true;
    }
    for (size_t i = 0; i < m_devices.size(); ++i) {
        IBFBluetoothDeviceX* device = m_devices[i];
        BSTR name = nullptr;
        if (FAILED(device->get_Name(&name))) {
            break;
        }
        // Taken over at once, so the name is freed even when a later property of this device
        // fails.
        const CString deviceName = TakeText(name);
        BSTR address = nullptr;
        if (FAILED(device->get_Address(&address))) {
            break;
        }
        const CString deviceAddress = TakeText(address);
        VARIANT_BOOL paired = VARIANT_FALSE;
        if (FAILED(device->get_Paired(&paired))) {
            break;
        }
        // The index is the position in m_devices and holds only until the next completed search
        // rebuilds that list. VARIANT_TRUE is -1, which the entry's constructor turns into true.
        devices.emplace_back(static_cast<int>(i), deviceName, deviceAddress, paired);
    }
    return true;
}

bool CBTFramework6a::StartDiscovery()
{
    CSingleLock lock(&m_apiLock, true);
    if (m_pRadio != nullptr && m_pDiscovery != nullptr && !m_bDiscovering) {
        TComPtr<IBFBluetoothDevicesX> devices; // what the kit knows so far: not looked at
        // Asynchronous: the call starts the search, and the result comes later through
        // OnDiscoveryEvent.
        if (SUCCEEDED(m_pDiscovery->Discovery(m_pRadio, VARIANT_TRUE, &devices))) {
            m_bDiscovering = true;
        }
    }
    // Also true when a search was already running, in which case no second one is started.
    return m_bDiscovering;
}

bool CBTFramework6a::StopDiscovery()
{
    CSingleLock lock(&m_apiLock, true);
    // Only the flag changes. The completion event of the kit's search still arrives later,
    // replaces the device list if it brings one, and notifies the user.
    m_bDiscovering = false;
    return false;
}

bool CBTFramework6a::SelectRadio(int index)
{
    CSingleLock lock(&m_apiLock, true);
    if (m_bDiscovering) {
        return false;
    }
    // Dropped before the checks, so any failure from here on leaves no radio selected.
    m_pRadio.Release();
    if (m_pDiscovery == nullptr) {
        return false;
    }
    TComPtr<IBFBluetoothRadiosX> collection;
    LONG count = 0;
    if (FAILED(m_pDiscovery->EnumRadios(&collection)) || collection == nullptr ||
        FAILED(collection->get_Count(&count))) {
        return false;
    }
    if (index >= 0 && index < count) {
        TComPtr<IBFBluetoothRadioX> radio;
        if (SUCCEEDED(collection->get_Items(index, &radio))) {
            m_pRadio = radio;
        }
    }
    return m_pRadio != nullptr;
}

bool CBTFramework6a::SelectRadio(const BTRadioEntry& radio)
{
    CSingleLock lock(&m_apiLock, true);
    // The overload takes the API lock again on the same thread, so the lock has to be re-entrant.
    // The other record and CString overloads rely on this too.
    return SelectRadio(radio.index);
}

bool CBTFramework6a::PairDevice(int index, const wchar_t* pin)
{
    CSingleLock lock(&m_apiLock, true);
    // The cast also rejects negative indexes: -1 becomes the largest size_t value, which is never
    // below the list's size.
    if (m_pRadio == nullptr || m_bDiscovering || static_cast<size_t>(index) >= m_devices.size()) {
        return false;
    }
    CKitText pinText(pin);
    LONG result = prFail;
    if (!pinText.IsValid() || FAILED(m_devices[index]->Pair(pinText, &result))) {
        return false;
    }
    return result == prSuccess || result == prAlreadyPaired;
}

bool CBTFramework6a::PairDevice(const BTDeviceEntry& device, const wchar_t* pin)
{
    CSingleLock lock(&m_apiLock, true);
    return PairDevice(device.index, pin);
}

// The caller holds the API lock and has checked that a radio is selected. `client` is NULL when
// Init could not create that stack's object.
bool CBTFramework6a::OpenBluetoothClient(IBFBluetoothClientX* client, IBFBluetoothDeviceX* device)
{
    if (client == nullptr) {
        return false;
    }
    BSTR address = nullptr;
    if (FAILED(device->get_Address(&address))) {
        return false;
    }
    const CString addressText = TakeText(address);
    CKitText addressArg(addressText);
    CKitText serviceArg(kBFSerialPortService);
    VARIANT_BOOL opened = VARIANT_FALSE;
    // The chain stops at the first failure, so Open runs only with every property set. Open can
    // succeed as a call and still report no connection, hence the separate test of `opened`.
    return addressArg.IsValid() && serviceArg.IsValid() &&
           SUCCEEDED(client->put_Address(addressArg)) &&
           SUCCEEDED(client->put_Authentication(VARIANT_TRUE)) &&
           SUCCEEDED(client->put_Radio(m_pRadio)) && SUCCEEDED(client->put_Service(serviceArg)) &&
           SUCCEEDED(client->put_ReadTimeOut(kReadTimeOut)) &&
           SUCCEEDED(client->put_WriteTimeOut(kWriteTimeOut)) &&
           SUCCEEDED(client->put_WriteBuffer(kWriteBuffer)) && SUCCEEDED(client->Open(&opened)) &&
           opened != VARIANT_FALSE;
}

ISerialInterface* CBTFramework6a::ConnectDevice(int index)
{
    CSingleLock lock(&m_apiLock, true);
    if (m_pRadio == nullptr || m_bDiscovering || static_cast<size_t>(index) >= m_devices.size()) {
        return nullptr;
    }
    LONG api = 0;
    if (FAILED(m_pRadio->get_Api(&api))) {
        return nullptr;
    }
    // Borrowed from m_devices without a reference of its own. The API lock keeps it valid, because
    // ClearDevices needs that lock to empty the list.
    IBFBluetoothDeviceX* device = m_devices[index];
    // Each stack has one connection object, created by Init and reused for every connection. It
    // serves one connection at a time, so an earlier link through the same stack has to be closed
    // first.
    switch (api) {
    case apiBlueSoleil:
        return OpenBluetoothClient(m_pBlueSoleilClient, device)
                   ? MakeLink<CBTF6aBlueSoleilClient>(m_pBlueSoleilClient.Get())
                   : nullptr;
    case apiWidComm:
        return OpenBluetoothClient(m_pWidCommClient, device)
                   ? MakeLink<CBTF6aWidCommClient>(m_pWidCommClient.Get())
                   : nullptr;
    default: // Microsoft, Toshiba and any other stack value
        return OpenBluetoothClient(m_pMicrosoftClient, device)
                   ? MakeLink<CBTF6aMicrosoftClient>(m_pMicrosoftClient.Get())
                   : nullptr;
    }
}

ISerialInterface* CBTFramework6a::ConnectDevice(const BTDeviceEntry& device)
{
    CSingleLock lock(&m_apiLock, true);
    return ConnectDevice(device.index);
}

bool CBTFramework6a::OpenSerialClient(const wchar_t* port)
{
    if (m_pSerialClient == nullptr) {
        return false;
    }
    CKitText portArg(port);
    VARIANT_BOOL opened = VARIANT_FALSE;
    // br115200 is the kit's code for the rate (12), not the rate itself.
    return portArg.IsValid() && SUCCEEDED(m_pSerialClient->put_Port(portArg)) &&
           SUCCEEDED(m_pSerialClient->put_BaudRate(br115200)) &&
           SUCCEEDED(m_pSerialClient->put_ReadTimeOut(kReadTimeOut)) &&
           SUCCEEDED(m_pSerialClient->put_WriteTimeOut(kWriteTimeOut)) &&
           SUCCEEDED(m_pSerialClient->put_WriteBuffer(kWriteBuffer)) &&
           SUCCEEDED(m_pSerialClient->Open(&opened)) && opened != VARIANT_FALSE;
}

ISerialInterface* CBTFramework6a::OpenSerialPort(const wchar_t* port)
{
    // Unlike ConnectDevice, this needs no selected radio and also works while a search runs.
    CSingleLock lock(&m_apiLock, true);
    return OpenSerialClient(port) ? MakeLink<CBTF6aSerialPortClient>(m_pSerialClient.Get())
                                  : nullptr;
}

ISerialInterface* CBTFramework6a::OpenSerialPort(const CString& port)
{
    CSingleLock lock(&m_apiLock, true);
    return OpenSerialPort(port.GetString());
}

void CBTFramework6a::ClearDevices()
{
    CSingleLock lock(&m_apiLock, true);
    // Destroying the smart pointers gives up the manager's reference to each device.
    m_devices.clear();
}

HRESULT CBTFramework6a::OnDiscoveryEvent(DiscoverySink*, DISPID dispId, REFIID, LCID, WORD,
                                         DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
{
    if (dispId == dispidOnDiscoveryStarted) {
        m_bDiscovering = true;
        if (m_pUser != nullptr) {
            m_pUser->OnDiscoveryStarted();
        }
        return S_OK;
    }
    if (dispId != dispidOnDiscoveryComplete) {
        return S_OK;
    }

    // OnDiscoveryComplete(Radio, Devices): Devices comes first among the dispatch parameters.
    TComPtr<IBFBluetoothDevicesX> found;
    // With VT_EMPTY or no usable argument, `found` stays NULL and the search counts as ended
    // without a list.
    if (params != nullptr && params->cArgs >= 1 && params->rgvarg != nullptr) {
        const VARIANT& argument = params->rgvarg[0];
        if (argument.vt == VT_DISPATCH) {
            found.QueryFrom(argument.pdispVal);
        } else if (argument.vt == VT_UNKNOWN) {
            found.QueryFrom(argument.punkVal);
        }
    }
    if (found != nullptr) {
        CSingleLock listLock(&m_deviceListLock, true);
        // Cleared only once a new collection is at hand, so a search that brings none keeps the
        // previous devices.
        ClearDevices();
        // A collection that fails part-way keeps the devices read until then.
        LONG count = 0;
        if (SUCCEEDED(found->get_Count(&count))) {
            for (LONG i = 0; i < count; ++i) {
                TComPtr<IBFBluetoothDeviceX> device;
                if (FAILED(found->get_Items(i, &device)) || device == nullptr) {
                    break;
                }
                m_devices.push_back(device);
            }
        }
        // Cleared before the notification, because GetDevices returns an empty list while the flag
        // is set and OnDevicesFound is where the user may read it. The list lock is still held
        // here, so such a call enters it a second time on this thread.
        m_bDiscovering = false;
        if (m_pUser != nullptr) {
            m_pUser->OnDevicesFound();
        }
    } else {
        m_bDiscovering = false;
    }
    // Reached with or without a list, after the list lock is released. The pointer is tested again
    // because OnDevicesFound may have changed it.
    if (m_pUser != nullptr) {
        m_pUser->OnDiscoveryFinished();
    }
    return S_OK;
}
