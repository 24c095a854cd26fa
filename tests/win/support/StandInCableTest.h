// A test of the cable manager and link over the stand-in ftd2xx.dll: the stand-in's control, the
// message boxes answered and recorded, and the manager and link that a case opens.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Quillon/link/win32/FtdiManager.h"
#include "Quillon/link/win32/FtdiSerialInterface.h"
#include "Quillon/wizard/FtdiPrompts.h"
#include "win/support/D2xxStubControl.h"
#include "win/support/TestPrompts.h"

class CStandInCableTest : public testing::Test
{
protected:
    // Fails when the stand-in does not lie beside the test.
    void SetUp() override;
    // Deletes the link, then the manager, and clears the stand-in's cables (which also puts back
    // an entry point that a case hid).
    void TearDown() override;

    // A new manager over the cables of `settings` (the stand-in's format), listed.
    CFtdiManager& Manager(const std::string& settings);
    // A new manager over the one cable of `settings`, that cable opened as the cable page opens
    // it, and a link on it; false (with the step that failed reported) when it did not open.
    bool OpenCable(const std::string& settings);
    // The texts of the message boxes shown since the last call.
    std::vector<std::wstring> TakeMessages();

    CStubControl m_stub;
    CTestPrompts m_prompts;
    // What the manager reports, shown as the program shows it; outlives the manager.
    CFtdiPrompts m_ftdiPrompts;
    std::unique_ptr<CFtdiManager> m_manager;
    std::unique_ptr<CFtdiSerialInterface> m_link;

private:
    size_t m_taken = 0;
};
