// CBluetooth: the Bluetooth manager's interface, with the records of its radio and device lists.
#pragma once

#include "framework/core/CString.h"

#include <vector>

class CBluetoothUser;
class ISerialInterface;

// One listed radio: stack name, " - ", radio name; `index` is its position in the kit's list.
struct BTRadioEntry
{
    CString text;
    int index = 0;
};

// One device of the last finished search; `index` is what PairDevice and ConnectDevice take.
struct BTDeviceEntry
{
    BTDeviceEntry() = default;
    // Any non-zero `pairedValue` counts as paired.
    BTDeviceEntry(int entryIndex, const CString& entryName, const CString& entryAddress,
                  int pairedValue)
        : name(entryName), address(entryAddress), index(entryIndex), paired(pairedValue != 0)
    {}

    CString name;
    CString address;
    int index = 0;
    bool paired = false;
};

// Everything the wizard does with Bluetooth. Every operation runs on the user-interface thread;
// the stacks load on a thread of their own. Kit failures become false, 0, a partial list or a
// NULL link, never an exception.
class CBluetooth
{
public:
    virtual ~CBluetooth() = default;

    // Initialises COM on this thread and creates the kit's objects; a missing object is left out.
    virtual void Init() = 0;
    // Starts loading the stacks on a thread of its own, once per run.
    virtual void LoadApiAsync() = 0;
    // Gives back every kit object and uninitialises COM.
    virtual void Uninit() = 0;
    // The stacks have loaded; takes no lock, so it may be polled while they load.
    virtual bool IsApiLoaded() = 0;
    // The radios of every stack; drops the radio selection. True.
    virtual bool GetRadios(std::vector<BTRadioEntry>& radios) = 0;
    // The system's serial ports. True.
    virtual bool GetSerialPorts(std::vector<CString>& ports) = 0;
    // The devices of the last finished search; empty while a search runs. True.
    virtual bool GetDevices(std::vector<BTDeviceEntry>& devices) = 0;
    // Starts a search on the selected radio; true when one runs afterwards.
    virtual bool StartDiscovery() = 0;
    // Counts the search as ended (the kit search runs on); false.
    virtual bool StopDiscovery() = 0;
    // Selects a radio of GetRadios' list; false (none selected) for a bad index, and false with
    // the selection kept while a search runs.
    virtual bool SelectRadio(int index) = 0;
    virtual bool SelectRadio(const BTRadioEntry& radio) = 0;
    // Pairs a device of GetDevices' list with `pin`; true when the kit paired it or it was paired.
    virtual bool PairDevice(int index, const wchar_t* pin) = 0;
    virtual bool PairDevice(const BTDeviceEntry& device, const wchar_t* pin) = 0;
    // Opens a serial port at 115200 baud as a new link (the caller owns it); NULL on failure.
    virtual ISerialInterface* OpenSerialPort(const wchar_t* port) = 0;
    virtual ISerialInterface* OpenSerialPort(const CString& port) = 0;
    // Opens a Serial Port Profile connection to a device of GetDevices' list, through the
    // selected radio's stack, as a new link (the caller owns it); NULL on failure.
    virtual ISerialInterface* ConnectDevice(int index) = 0;
    virtual ISerialInterface* ConnectDevice(const BTDeviceEntry& device) = 0;

    // The device page while it is shown; not owned.
    CBluetoothUser* m_pUser = nullptr;
};
