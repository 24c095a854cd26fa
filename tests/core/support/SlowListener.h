// A link listener whose notification takes a while, for tests that detaching it waits for a
// notification under way.
#pragma once

#include "Quillon/link/SerialInterfaceUser.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

class SlowListener : public ISerialInterfaceUser
{
public:
    void OnDataAvailable() override
    {
        m_inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_returned = true;
    }
    void OnSpareEvent() override {}

    std::atomic<bool> m_inside{false};   // a notification has begun
    std::atomic<bool> m_returned{false}; // and returned
};

} // namespace testsupport
