// The stand-in Bluetooth kit's COM server entry points: class objects, registration, and two
// calls of its own for tests (settings and journal).
#include "Quillon/link/win32/BtKit.h"
#include "stubs/btkit/KitJournal.h"
#include "stubs/btkit/KitObjects.h"
#include "stubs/btkit/KitUnknown.h"
#include "stubs/btkit/KitWorld.h"

#include <olectl.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#define BTKIT_EXPORT extern "C" __declspec(dllexport)

namespace {

HMODULE g_module = nullptr;
std::atomic<long> g_locks{0};

struct KitClass
{
    const CLSID* clsid;
    const char* name;
    IUnknown* (*create)();
};

template <class T>
IUnknown* Create()
{
    return (new T())->Unknown();
}

IUnknown* CreateBlueSoleil()
{
    return (new CKitBlueSoleilClient("BlueSoleil"))->Unknown();
}
IUnknown* CreateWidComm()
{
    return (new CKitWidCommClient("WidComm"))->Unknown();
}
IUnknown* CreateMicrosoft()
{
    return (new CKitMicrosoftClient("Microsoft"))->Unknown();
}

const KitClass kClasses[] = {
    {&CLSID_BFAPIX, "BFAPIX", &Create<CKitApi>},
    {&CLSID_BFBluetoothDiscoveryX, "BFBluetoothDiscoveryX", &Create<CKitDiscovery>},
    {&CLSID_BFSerialPortMonitorX, "BFSerialPortMonitorX", &Create<CKitPortMonitor>},
    {&CLSID_BFBlueSoleilClientX, "BFBlueSoleilClientX", &CreateBlueSoleil},
    {&CLSID_BFWidCommClientX, "BFWidCommClientX", &CreateWidComm},
    {&CLSID_BFMicrosoftClientX, "BFMicrosoftClientX", &CreateMicrosoft},
    {&CLSID_BFSerialClientX, "BFSerialClientX", &Create<CKitSerialClient>},
};

// The class object of one kit class. A class the settings mark missing cannot be created.
class CKitClassFactory final : public TKitUnknown<IClassFactory>
{
public:
    explicit CKitClassFactory(const KitClass& kitClass) : m_class(kitClass) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        if (CKitWorld::Acquire()->Settings().IsMissing(m_class.name)) {
            KitJournal::Add(std::string("Create ") + m_class.name + " refused");
            return E_FAIL;
        }
        IUnknown* created = m_class.create();
        const HRESULT hr = created->QueryInterface(riid, object);
        created->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }

private:
    const KitClass& m_class;
};

std::wstring GuidText(REFGUID guid)
{
    wchar_t text[64] = {};
    StringFromGUID2(guid, text, 64);
    return text;
}

std::wstring ClassKey(const KitClass& kitClass)
{
    return L"Software\\Classes\\CLSID\\" + GuidText(*kitClass.clsid);
}

bool SetValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const LSTATUS status =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    for (const KitClass& kitClass : kClasses) {
        if (IsEqualCLSID(clsid, *kitClass.clsid)) {
            CKitClassFactory* factory = new CKitClassFactory(kitClass);
            const HRESULT hr = factory->QueryInterface(riid, object);
            factory->Release();
            return hr;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// The kit stays loaded once loaded: its hidden windows outlive its objects.
STDAPI DllCanUnloadNow()
{
    return S_FALSE;
}

// Machine-wide, under HKLM\Software\Classes: the only place Wine looks for classes.
STDAPI DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(g_module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return SELFREG_E_CLASS;
    }
    for (const KitClass& kitClass : kClasses) {
        const std::wstring key = ClassKey(kitClass);
        const std::wstring name(kitClass.name, kitClass.name + std::strlen(kitClass.name));
        if (!SetValue(HKEY_LOCAL_MACHINE, key, nullptr, name) ||
            !SetValue(HKEY_LOCAL_MACHINE, key + L"\\InprocServer32", nullptr, path) ||
            !SetValue(HKEY_LOCAL_MACHINE, key + L"\\InprocServer32", L"ThreadingModel",
                      L"Apartment")) {
            return SELFREG_E_CLASS;
        }
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    for (const KitClass& kitClass : kClasses) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey(kitClass).c_str());
    }
    return S_OK;
}

// The stand-in's own calls. Configure: the settings of the next use of the kit (null re-reads
// QUILLON_BTKIT or btkit.ini) and an empty journal; 1 when they were understood. Journal: the
// entries since then, each ended by '\n', into `buffer` (NUL-terminated when it fits); returns
// the length of the whole text.
BTKIT_EXPORT int WINAPI BtKitStub_Configure(const char* settings)
{
    return CKitWorld::Configure(settings) ? 1 : 0;
}

BTKIT_EXPORT int WINAPI BtKitStub_Journal(char* buffer, int size)
{
    const std::string text = KitJournal::Text();
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int>(text.size());
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        DisableThreadLibraryCalls(module);
        CKitWorld::SetModule(module);
    }
    return TRUE;
}
