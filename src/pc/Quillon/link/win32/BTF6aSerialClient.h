// CBTF6aSerialClient: the Bluetooth link over one opened connection object of the kit, in its
// four instances (BlueSoleil, WidComm, Microsoft and serial port).
#pragma once

#include "Quillon/link/win32/BTSerialClient.h"
#include "Quillon/link/win32/BtKit.h"
#include "Quillon/link/win32/ComPtr.h"
#include "Quillon/link/win32/EventHandler.h"

#include <atomic>
#include <mutex>
#include <new>

// Made by the Bluetooth manager from a connection object it has just opened; the caller owns it.
// Reads and writes come from the listener's worker thread and go straight to the kit; the kit's
// events arrive on the user-interface thread and are forwarded at once to the listener. The
// manager reuses one connection object per stack, so at most one link per object may exist.
template <class ClientPtr, class Client, class Events>
class CBTF6aSerialClient : public BTSerialClient
{
public:
    typedef TEventHandler<CBTF6aSerialClient, Client, Events> Sink;

    explicit CBTF6aSerialClient(Client* client) : m_pClient(client)
    {
        m_pUser.SetGuard(&m_userLock);
        m_pEvents = new (std::nothrow) Sink(this, &CBTF6aSerialClient::OnClientEvent);
        if (m_pEvents != nullptr) {
            m_pEvents->Advise(m_pClient);
        }
    }

    // The sink goes first, so that nothing the kit reports while closing reaches the link.
    ~CBTF6aSerialClient() override
    {
        if (m_pEvents != nullptr) {
            m_pEvents->Unadvise();
            m_pEvents->Release();
            m_pEvents = nullptr;
        }
        Close();
        m_pClient.Release();
    }

    CBTF6aSerialClient(const CBTF6aSerialClient&) = delete;
    CBTF6aSerialClient& operator=(const CBTF6aSerialClient&) = delete;

    int IsBluetooth() override { return 1; }

    // One kit read; never more than `size`, 0 when the kit fails.
    int Read(BYTE* buffer, int size) override
    {
        if (size <= 0 || m_pClient == nullptr) {
            return 0;
        }
        LONG count = 0;
        if (FAILED(m_pClient->Read(buffer, size, &count)) || count <= 0) {
            return 0;
        }
        return count < size ? static_cast<int>(count) : size;
    }

    int BytesAvailable() override
    {
        LONG count = 0;
        if (m_pClient == nullptr || FAILED(m_pClient->get_ReadBuffer(&count)) || count < 0) {
            return 0;
        }
        return static_cast<int>(count);
    }

    // One kit write, not repeated for a remainder.
    int Write(const BYTE* buffer, int size) override
    {
        if (size <= 0 || m_pClient == nullptr) {
            return 0;
        }
        LONG count = 0;
        if (FAILED(m_pClient->Write(buffer, size, &count)) || count <= 0) {
            return 0;
        }
        return count < size ? static_cast<int>(count) : size;
    }

    // The rate is the connection's (a serial port stays at the rate it was opened with).
    int SetBaudRate(int baud) override { return baud; }

    // A failing kit Close is ignored: the link counts as closed.
    void Close() override
    {
        if (m_bOpen.exchange(false) && m_pClient != nullptr) {
            m_pClient->Close();
        }
        m_bConnected = false;
    }

    // The sink's handler: maps the kit's connection events to the listener.
    HRESULT OnClientEvent(Sink*, DISPID dispId, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                          EXCEPINFO*, UINT*)
    {
        switch (dispId) {
        case dispidOnConnect:
            m_bConnected = true;
            m_pUser.Notify([](ISerialInterfaceUser* user) { user->OnConnected(); });
            break;
        case dispidOnDisconnect:
            m_bConnected = false;
            m_pUser.Notify([](ISerialInterfaceUser* user) { user->OnDisconnected(); });
            break;
        case dispidOnError:
            m_pUser.Notify([](ISerialInterfaceUser* user) { user->OnDisconnected(); });
            break;
        case dispidOnRead:
            m_pUser.Notify([](ISerialInterfaceUser* user) { user->OnDataAvailable(); });
            break;
        default:
            break;
        }
        return S_OK;
    }

    std::atomic<bool> m_bOpen{true};       // the kit connection is open and must be closed
    std::atomic<bool> m_bConnected{false}; // the kit reported OnConnect and no OnDisconnect since
    ClientPtr m_pClient;                   // one reference
    Sink* m_pEvents = nullptr;             // owned; NULL when it could not be made

private:
    std::recursive_mutex m_userLock; // serialises listener changes with a notification under way
};

typedef CBTF6aSerialClient<TComPtr<IBFBlueSoleilClientX>, IBFBlueSoleilClientX,
                           IBFBlueSoleilClientXEvents>
    CBTF6aBlueSoleilClient;
typedef CBTF6aSerialClient<TComPtr<IBFWidCommClientX>, IBFWidCommClientX, IBFWidCommClientXEvents>
    CBTF6aWidCommClient;
typedef CBTF6aSerialClient<TComPtr<IBFMicrosoftClientX>, IBFMicrosoftClientX,
                           IBFMicrosoftClientXEvents>
    CBTF6aMicrosoftClient;
typedef CBTF6aSerialClient<TComPtr<IBFSerialClientX>, IBFSerialClientX, IBFSerialClientXEvents>
    CBTF6aSerialPortClient;
