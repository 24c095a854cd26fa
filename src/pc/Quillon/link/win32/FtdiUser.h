// The receiver of a cable manager's event-thread notifications.
#pragma once

// Both are called on the manager's event thread, holding the manager's listener lock, and must
// return quickly.
class IFtdiUser
{
public:
    // The cable's event status has the received-character bit.
    virtual void OnRxChar() = 0;
    // The event status has the modem-status bit; called before OnRxChar when both are set.
    virtual void OnModemStatus() = 0;

protected:
    ~IFtdiUser() = default; // never deleted through this interface
};
