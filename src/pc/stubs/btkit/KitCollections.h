// The stand-in kit's small objects: radios, found devices and serial ports, and their collections.
#pragma once

#include "Quillon/link/win32/BtKit.h"
#include "stubs/btkit/KitObject.h"

#include <string>
#include <vector>

// Radio `index` of the settings.
class CKitRadio : public TKitObject<IBFBluetoothRadioX>
{
public:
    explicit CKitRadio(size_t index) : m_index(index) {}
    HRESULT STDMETHODCALLTYPE get_Api(LONG* api) override;
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;

private:
    const size_t m_index;
};

// Every radio of the settings.
class CKitRadios : public TKitObject<IBFBluetoothRadiosX>
{
public:
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_Items(LONG index, IBFBluetoothRadioX** radio) override;
};

// Device `index` of the settings; pairing changes the world's record of it.
class CKitDevice : public TKitObject<IBFBluetoothDeviceX>
{
public:
    explicit CKitDevice(size_t index) : m_index(index) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_Address(BSTR* address) override;
    HRESULT STDMETHODCALLTYPE get_Paired(VARIANT_BOOL* paired) override;
    HRESULT STDMETHODCALLTYPE Pair(BSTR pin, LONG* result) override;

private:
    const size_t m_index;
};

// The devices of a search: all of the settings' devices, or none. Items fail from the settings'
// devices-fail-from on.
class CKitDevices : public TKitObject<IBFBluetoothDevicesX>
{
public:
    explicit CKitDevices(bool all);
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_Items(LONG index, IBFBluetoothDeviceX** device) override;

private:
    const LONG m_count;
};

class CKitSerialPort : public TKitObject<IBFSerialPortX>
{
public:
    explicit CKitSerialPort(std::wstring name) : m_name(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override { return KitText(m_name, name); }

private:
    const std::wstring m_name;
};

class CKitSerialPorts : public TKitObject<IBFSerialPortsX>
{
public:
    explicit CKitSerialPorts(std::vector<std::wstring> names) : m_names(std::move(names)) {}
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_Items(LONG index, IBFSerialPortX** port) override;

private:
    const std::vector<std::wstring> m_names;
};
