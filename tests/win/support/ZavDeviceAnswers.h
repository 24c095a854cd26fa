// A Zav driver's talk with the virtual Zav device on a link: authentication and the two software
// records the device reports.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Quillon/link/SerialInterface.h"
#include "Quillon/protocols/ZavDriverUser.h"

// What a Zav driver reports from its worker, as texts in order ("Authenticated 1",
// "SoftwareVersion 33 3.4.5", "AuthenticateTimeout", ...).
class CZavAnswers : public IZavDriverUser
{
public:
    void OnAuthenticated(WORD value) override { Add("Authenticated " + std::to_string(value)); }
    void OnAuthenticateTimeout() override { Add("AuthenticateTimeout"); }
    void OnSoftwareVersion(WORD type, BYTE major, BYTE minor, BYTE build) override
    {
        Add("SoftwareVersion " + std::to_string(type) + " " + std::to_string(major) + "." +
            std::to_string(minor) + "." + std::to_string(build));
    }
    void OnSoftwareVersionTimeout() override { Add("SoftwareVersionTimeout"); }

    std::vector<std::string> Texts();

private:
    void Add(const std::string& text);

    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

// Authenticates and asks for the software versions over `link` with a driver of its own, and
// expects the virtual device's answers; the kit's events reach the driver through this thread's
// messages. The driver is deleted before it returns.
void ExpectTheZavDeviceAnswers(ISerialInterface* link);
