// The stand-in kit's small objects: radios, found devices and serial ports, and their collections.
#include "stubs/btkit/KitCollections.h"

#include "stubs/btkit/KitJournal.h"

namespace {

// Answers queries about radios and devices from the settings in m_world: those objects keep only
// an index and look the rest up at each call, while serial ports carry their own names. The
// collections check the index and create a new object for each item asked for, so asking twice
// gives two objects. Pair changes the state kept in m_world, not in the device object.
HRESULT CountOut(size_t count, LONG* out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = static_cast<LONG>(count);
    return S_OK;
}

} // namespace

HRESULT CKitRadio::get_Api(LONG* api)
{
    if (api == nullptr) {
        return E_POINTER;
    }
    *api = m_world->Settings().radios[m_index].stack;
    return S_OK;
}

HRESULT CKitRadio::get_Name(BSTR* name)
{
    return KitText(m_world->Settings().radios[m_index].name, name);
}

HRESULT CKitRadios::get_Count(LONG* count)
{
    return CountOut(m_world->Settings().radios.size(), count);
}

HRESULT CKitRadios::get_Items(LONG index, IBFBluetoothRadioX** radio)
{
    if (radio == nullptr) {
        return E_POINTER;
    }
    *radio = nullptr;
    // The sign is tested first, because a negative index cast to size_t would become huge. With
    // two radios, 0 and 1 pass and 2 is refused.
    if (index < 0 || static_cast<size_t>(index) >= m_world->Settings().radios.size()) {
        return E_INVALIDARG;
    }
    *radio = new CKitRadio(static_cast<size_t>(index));
    return S_OK;
}

HRESULT CKitDevice::get_Name(BSTR* name)
{
    return KitText(m_world->Settings().devices[m_index].name, name);
}

HRESULT CKitDevice::get_Address(BSTR* address)
{
    return KitText(m_world->Settings().devices[m_index].address, address);
}

HRESULT CKitDevice::get_Paired(VARIANT_BOOL* paired)
{
    if (paired == nullptr) {
        return E_POINTER;
    }
    *paired = m_world->IsPaired(m_index) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CKitDevice::Pair(BSTR pin, LONG* result)
{
    // Tested first, so that a call which cannot report its outcome neither pairs nor writes to the
    // journal.
    if (result == nullptr) {
        return E_POINTER;
    }
    const KitDeviceSetting& device = m_world->Settings().devices[m_index];
    const std::wstring pinText = KitArgText(pin);
    // Noted before the outcome is known, so refused and repeated attempts are in the journal too.
    KitJournal::Add("Pair " + KitJournal::Narrow(device.address), pinText);
    // Comes before the pin test: a paired device answers prAlreadyPaired even to a wrong pin.
    if (m_world->IsPaired(m_index)) {
        *result = prAlreadyPaired;
    } else if (pinText == device.pin) {
        m_world->SetPaired(m_index);
        *result = prSuccess;
    } else {
        *result = prAuthenticationFailed;
    }
    // A wrong pin is still S_OK; the outcome travels in result.
    return S_OK;
}

// The count is fixed here for the life of the collection. m_world can be used already, as the base
// class is constructed before m_count.
CKitDevices::CKitDevices(bool all)
    : m_count(all ? static_cast<LONG>(m_world->Settings().devices.size()) : 0)
{}

HRESULT CKitDevices::get_Count(LONG* count)
{
    return CountOut(static_cast<size_t>(m_count), count);
}

HRESULT CKitDevices::get_Items(LONG index, IBFBluetoothDeviceX** device)
{
    if (device == nullptr) {
        return E_POINTER;
    }
    *device = nullptr;
    const long long failFrom = m_world->Settings().devicesFailFrom;
    // With five devices and failFrom 3, items 0 to 2 are given and 3 and 4 fail, although
    // get_Count still says 5. A negative failFrom turns this off.
    if (index < 0 || index >= m_count || (failFrom >= 0 && index >= failFrom)) {
        return E_FAIL;
    }
    *device = new CKitDevice(static_cast<size_t>(index));
    return S_OK;
}

HRESULT CKitSerialPorts::get_Count(LONG* count)
{
    return CountOut(m_names.size(), count);
}

// Each port gets a copy of its name, so it does not depend on the collection afterwards.
HRESULT CKitSerialPorts::get_Items(LONG index, IBFSerialPortX** port)
{
    if (port == nullptr) {
        return E_POINTER;
    }
    *port = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= m_names.size()) {
        return E_INVALIDARG;
    }
    *port = new CKitSerialPort(m_names[static_cast<size_t>(index)]);
    return S_OK;
}
