// The seven creatable objects of the stand-in kit: stack manager, discovery, serial-port monitor
// and the four connection objects.
#include "stubs/btkit/KitObjects.h"

#include "stubs/btkit/KitCollections.h"
#include "stubs/btkit/KitJournal.h"
#include "stubs/btkit/PortConnection.h"
#include "stubs/btkit/SimConnection.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

// Answers the program's COM calls from the settings of the shared world and from the machine's
// real COM ports, noting calls in the journal. On a connection object the setters only store
// values; Open has the concrete class's Connect turn them into a connection, and Read, Write and
// get_ReadBuffer go to that connection until Close takes it away. m_mutex guards the stored values
// and the connection pointer, and Connect runs with it held. Events do not fire directly from
// here: discovery posts them to its sinks, and each connection is given the sinks of its client.
constexpr int kProbedPorts = 16;

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

// COM<n>: a port name the system may list.
bool IsPortName(const std::wstring& name)
{
    // At least one digit must follow the prefix: "com12" passes in either case, while "COM" and
    // "COM1A" do not. The size test comes first, so the digit scan never starts past the end.
    return name.size() > 3 && Upper(name.substr(0, 3)) == L"COM" &&
           std::all_of(name.begin() + 3, name.end(),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The name must have passed IsPortName, as three characters are skipped unchecked.
unsigned long PortNumber(const std::wstring& name)
{
    return std::wcstoul(name.c_str() + 3, nullptr, 10);
}

// Names are stored in upper case, so "com3" from one list and "COM3" from another make one entry;
// the probe in SystemPorts relies on that form when it looks for its own names.
void AddPort(std::vector<std::wstring>& ports, const std::wstring& name)
{
    if (!IsPortName(name)) {
        return;
    }
    const std::wstring upper = Upper(name);
    if (std::find(ports.begin(), ports.end(), upper) == ports.end()) {
        ports.push_back(upper);
    }
}

// The serial-port map of the registry, then every COM<n> DOS device (which holds the ports that
// are not in the map, such as those Wine maps to a terminal), in port-number order.
std::vector<std::wstring> SystemPorts()
{
    std::vector<std::wstring> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            wchar_t data[256];
            DWORD nameLength = 256;
            // One character is held back for the terminator, since registry text need not end in
            // one: at most 510 of the 512 bytes are filled, so the zero below lands at index 255
            // at the latest.
            DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
            DWORD type = 0;
            if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                              reinterpret_cast<BYTE*>(data), &dataBytes) != ERROR_SUCCESS) {
                break;
            }
            if (type == REG_SZ) {
                data[dataBytes / sizeof(wchar_t)] = 0;
                AddPort(ports, data);
            }
        }
        RegCloseKey(key);
    }
    std::vector<wchar_t> names(65536);
    const DWORD length = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
    // The names lie end to end, each closed by a zero, with an empty name after the last. For
    // "COM1", "NUL" the offset goes 0, 5, 9 and stops at the zero there. A failed query gives
    // length 0 and skips the loop.
    for (DWORD at = 0; at < length && names[at] != 0;) {
        const std::wstring name(names.data() + at);
        AddPort(ports, name);
        at += static_cast<DWORD>(name.size()) + 1;
    }
    // A port that Wine maps to a terminal after its start is in neither list, yet opens: the
    // first ports are tried by name (one that is in use answers "access denied").
    for (int number = 1; number <= kProbedPorts; ++number) {
        const std::wstring name = L"COM" + std::to_wstring(number);
        if (std::find(ports.begin(), ports.end(), name) != ports.end()) {
            continue;
        }
        // The device prefix is needed from COM10 upwards, which Windows does not open by the bare
        // name.
        const std::wstring path = L"\\\\.\\" + name;
        HANDLE port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (port != INVALID_HANDLE_VALUE) {
            CloseHandle(port);
            // Added without AddPort: the name is already upper case and was just found to be
            // absent.
            ports.push_back(name);
        } else if (GetLastError() == ERROR_ACCESS_DENIED) {
            ports.push_back(name);
        }
    }
    // Sorted by number, as a text sort would put COM10 before COM2.
    std::sort(ports.begin(), ports.end(), [](const std::wstring& a, const std::wstring& b) {
        return PortNumber(a) < PortNumber(b);
    });
    return ports;
}

// Never fails: a null radio, or one that cannot give its name, is journalled as "(none)". The BSTR
// received belongs to this function and is freed once copied.
std::wstring RadioName(IBFBluetoothRadioX* radio)
{
    BSTR name = nullptr;
    if (radio == nullptr || FAILED(radio->get_Name(&name))) {
        return L"(none)";
    }
    std::wstring text = KitArgText(name);
    SysFreeString(name);
    return text;
}

} // namespace

// Stack manager.

HRESULT CKitApi::Load()
{
    // Journalled before the delay, so that a test can tell a load still in progress from one that
    // has ended. The delay blocks the calling thread.
    KitJournal::Add("Load");
    const KitSettings& settings = m_world->Settings();
    if (settings.loadDelay > 0) {
        Sleep(static_cast<DWORD>(settings.loadDelay));
    }
    KitJournal::Add(settings.loadFails ? "Load failed" : "Load done");
    return settings.loadFails ? E_FAIL : S_OK;
}

CKitApi::~CKitApi()
{
    KitJournal::Add("~BFAPIX");
}

// Discovery.

CKitDiscovery::CKitDiscovery() : m_events(Unknown(), __uuidof(IBFBluetoothDiscoveryXEvents)) {}

CKitDiscovery::~CKitDiscovery()
{
    KitJournal::Add("~BFBluetoothDiscoveryX");
}

// Returns the pointer without a reference; TKitObject::QueryInterface adds it. As m_events
// forwards AddRef and Release to this object, holding the container keeps the whole object alive.
void* CKitDiscovery::QueryOther(REFIID riid)
{
    return IsEqualIID(riid, IID_IConnectionPointContainer)
               ? static_cast<IConnectionPointContainer*>(&m_events)
               : nullptr;
}

HRESULT CKitDiscovery::EnumRadios(IBFBluetoothRadiosX** radios)
{
    if (radios == nullptr) {
        return E_POINTER;
    }
    *radios = new CKitRadios();
    // The collection starts with a count of 1, and that reference passes to the caller.
    return S_OK;
}

HRESULT CKitDiscovery::Discovery(IBFBluetoothRadioX* radio, VARIANT_BOOL async,
                                 IBFBluetoothDevicesX** devices)
{
    if (devices == nullptr) {
        return E_POINTER;
    }
    *devices = nullptr;
    KitJournal::Add("Discovery " + KitJournal::Narrow(RadioName(radio)) +
                    (async != VARIANT_FALSE ? " async" : " sync"));
    const KitSettings& settings = m_world->Settings();
    // Both failures leave *devices null and post no event, though the attempt is already in the
    // journal.
    if (radio == nullptr || settings.discoveryFails) {
        return E_FAIL;
    }
    // An asynchronous search knows nothing yet; its devices come with OnDiscoveryComplete.
    *devices = new CKitDevices(async == VARIANT_FALSE);
    // The events are posted for a synchronous search too. KitObjectArg takes a reference on the
    // radio for each event, so it outlives the caller's own reference until the event is done.
    m_events.Sinks()->Post(dispidOnDiscoveryStarted, {KitObjectArg(radio)});
    VARIANT found;
    VariantInit(&found);
    if (!settings.completeWithoutDevices) {
        CKitDevices* all = new CKitDevices(true);
        found = KitObjectArg(all);
        // Drops the creation reference: the count went from 1 to 2 in KitObjectArg and is now 1,
        // owned by the VARIANT, which Post takes over. With completeWithoutDevices the VARIANT
        // stays VT_EMPTY instead.
        all->Release();
    }
    // Dispatch order: Devices first, then Radio.
    m_events.Sinks()->Post(dispidOnDiscoveryComplete, {found, KitObjectArg(radio)},
                           static_cast<UINT>(std::max<long long>(settings.searchTime, 1)));
    // A search time of 0 still becomes a delay of 1 ms, while OnDiscoveryStarted was posted with
    // none.
    return S_OK;
}

// Serial-port monitor.

HRESULT CKitPortMonitor::EnumSerialPorts(IBFSerialPortsX** ports)
{
    if (ports == nullptr) {
        return E_POINTER;
    }
    *ports = new CKitSerialPorts(SystemPorts());
    return S_OK;
}

CKitPortMonitor::~CKitPortMonitor()
{
    KitJournal::Add("~BFSerialPortMonitorX");
}

// Connection objects.

template <class I, class Events>
TKitClient<I, Events>::TKitClient(const char* name)
    : m_name(name), m_events(this->Unknown(), __uuidof(Events))
{}

// Closes a connection the program left open, before the members it was made from go away. It calls
// the connection directly, so the journal shows no "Close" that the program did not ask for. No
// lock is taken, since the last reference is gone.
template <class I, class Events>
TKitClient<I, Events>::~TKitClient()
{
    if (m_connection) {
        m_connection->Close();
    }
    KitJournal::Add("~" + m_name);
}

template <class I, class Events>
void* TKitClient<I, Events>::QueryOther(REFIID riid)
{
    return IsEqualIID(riid, IID_IConnectionPointContainer)
               ? static_cast<IConnectionPointContainer*>(&m_events)
               : nullptr;
}

template <class I, class Events>
void TKitClient<I, Events>::Journal(const char* member, const std::wstring& value)
{
    KitJournal::Add(m_name + "." + member + (value.empty() ? "" : " " + KitJournal::Narrow(value)));
}

// Stored for the next Open; a connection already open is not touched. The same holds for the other
// setters.
template <class I, class Events>
HRESULT TKitClient<I, Events>::put_ReadTimeOut(LONG milliseconds)
{
    Journal("ReadTimeOut", std::to_wstring(milliseconds));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readTimeout = milliseconds;
    return S_OK;
}

// Only the serial-port object passes this value and the write buffer on; the Bluetooth Connect
// uses the read time-out alone.
template <class I, class Events>
HRESULT TKitClient<I, Events>::put_WriteTimeOut(LONG milliseconds)
{
    Journal("WriteTimeOut", std::to_wstring(milliseconds));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeTimeout = milliseconds;
    return S_OK;
}

template <class I, class Events>
HRESULT TKitClient<I, Events>::put_WriteBuffer(LONG bytes)
{
    Journal("WriteBuffer", std::to_wstring(bytes));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeBuffer = bytes;
    return S_OK;
}

template <class I, class Events>
HRESULT TKitClient<I, Events>::Open(VARIANT_BOOL* opened)
{
    if (opened == nullptr) {
        return E_POINTER;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // One connection at a time: a second Open before Close is refused.
    bool made = false;
    // The lock is held throughout Connect, so setters on other threads wait and two simultaneous
    // calls cannot both make a connection. Failure shows in *opened, not in the result, which
    // stays S_OK; a refused second call leaves the first connection in place.
    if (!m_connection) {
        m_connection = Connect();
        made = m_connection != nullptr;
    }
    *opened = made ? VARIANT_TRUE : VARIANT_FALSE;
    Journal("Open", made ? L"1" : L"0");
    return S_OK;
}

// Hands out a shared copy, which keeps the connection object alive for the caller even if Close
// empties m_connection meanwhile.
template <class I, class Events>
std::shared_ptr<CKitConnection> TKitClient<I, Events>::Current()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connection;
}

// Reads and writes run outside the lock, so that a read waiting out its time-out does not hold
// up Close; the connection lives until they return.
template <class I, class Events>
HRESULT TKitClient<I, Events>::Read(BYTE* buffer, LONG size, LONG* count)
{
    std::shared_ptr<CKitConnection> connection = Current();
    // Without a connection the count is still set to 0, so a caller that looks only at the count
    // sees no data.
    if (!connection) {
        if (count != nullptr) {
            *count = 0;
        }
        return E_FAIL;
    }
    return connection->Read(buffer, size, count);
}

template <class I, class Events>
HRESULT TKitClient<I, Events>::Write(const BYTE* buffer, LONG size, LONG* count)
{
    std::shared_ptr<CKitConnection> connection = Current();
    if (!connection) {
        if (count != nullptr) {
            *count = 0;
        }
        return E_FAIL;
    }
    return connection->Write(buffer, size, count);
}

template <class I, class Events>
HRESULT TKitClient<I, Events>::get_ReadBuffer(LONG* bytes)
{
    std::shared_ptr<CKitConnection> connection = Current();
    if (!connection) {
        if (bytes != nullptr) {
            *bytes = 0;
        }
        return E_FAIL;
    }
    return connection->Available(bytes);
}

template <class I, class Events>
HRESULT TKitClient<I, Events>::Close()
{
    Journal("Close");
    std::shared_ptr<CKitConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out under the lock but closed outside it: from here on new reads and writes fail
        // at once, and other threads need not wait for the connection to shut down. A second Close
        // finds nothing and returns S_FALSE.
        connection.swap(m_connection);
    }
    if (!connection) {
        return S_FALSE;
    }
    connection->Close();
    return S_OK;
}

template <class I, class Events>
HRESULT TKitBluetoothClient<I, Events>::put_Address(BSTR address)
{
    // The base class depends on the template parameters, so its members are found only through
    // this->.
    this->Journal("Address", KitArgText(address));
    std::lock_guard<std::mutex> lock(this->m_mutex);
    m_address = KitArgText(address);
    return S_OK;
}

template <class I, class Events>
HRESULT TKitBluetoothClient<I, Events>::put_Authentication(VARIANT_BOOL authenticate)
{
    this->Journal("Authentication", authenticate != VARIANT_FALSE ? L"1" : L"0");
    std::lock_guard<std::mutex> lock(this->m_mutex);
    m_authenticate = authenticate != VARIANT_FALSE;
    return S_OK;
}

template <class I, class Events>
HRESULT TKitBluetoothClient<I, Events>::put_Radio(IBFBluetoothRadioX* radio)
{
    this->Journal("Radio", RadioName(radio));
    std::lock_guard<std::mutex> lock(this->m_mutex);
    // Only whether a radio was given is kept, so no reference is taken; a null radio makes Open
    // fail again.
    m_hasRadio = radio != nullptr;
    return S_OK;
}

template <class I, class Events>
HRESULT TKitBluetoothClient<I, Events>::put_Service(BSTR service)
{
    this->Journal("Service", KitArgText(service));
    std::lock_guard<std::mutex> lock(this->m_mutex);
    m_service = KitArgText(service);
    return S_OK;
}

// Open already holds m_mutex, which is not recursive, so the members are read here without
// locking; locking again would hang.
template <class I, class Events>
std::shared_ptr<CKitConnection> TKitBluetoothClient<I, Events>::Connect()
{
    const int index = this->m_world->FindDevice(m_address);
    // The service text is upper-cased before the comparison, so its letter case does not matter. A
    // negative index must be refused before it is used on the device list below.
    if (index < 0 || !m_hasRadio || Upper(m_service) != kBFSerialPortService) {
        return nullptr;
    }
    const KitDeviceSetting& device = this->m_world->Settings().devices[index];
    if (device.openFails || (m_authenticate && !this->m_world->IsPaired(index))) {
        return nullptr;
    }
    return std::make_shared<CSimConnection>(device, this->m_events.Sinks(), this->m_readTimeout);
}

HRESULT CKitSerialClient::put_Port(BSTR port)
{
    Journal("Port", KitArgText(port));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_port = KitArgText(port);
    return S_OK;
}

// Any rate is accepted and stored; one other than br115200 shows only later, when Connect returns
// null and Open reports VARIANT_FALSE.
HRESULT CKitSerialClient::put_BaudRate(LONG rate)
{
    Journal("BaudRate", std::to_wstring(rate));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_baudRate = rate;
    return S_OK;
}

std::shared_ptr<CKitConnection> CKitSerialClient::Connect()
{
    if (m_baudRate != br115200) {
        return nullptr;
    }
    return CPortConnection::Open(m_port, m_readTimeout, m_writeTimeout, m_writeBuffer,
                                 m_events.Sinks());
}

// The template bodies are in this source file only, so each interface pair needs its instantiation
// here; a new connection type without one would not link elsewhere.
template class TKitClient<IBFSerialClientX, IBFSerialClientXEvents>;
template class TKitBluetoothClient<IBFBlueSoleilClientX, IBFBlueSoleilClientXEvents>;
template class TKitBluetoothClient<IBFWidCommClientX, IBFWidCommClientXEvents>;
template class TKitBluetoothClient<IBFMicrosoftClientX, IBFMicrosoftClientXEvents>;
