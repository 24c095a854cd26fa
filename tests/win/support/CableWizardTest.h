// A test of the wizard's pages on the stand-in cable: the stand-in configured, the prompts
// answered, Bluetooth idle, and the walk from the welcome page onto a cable.
#pragma once

#include <string>

#include "win/support/D2xxStubControl.h"
#include "win/support/TestPrompts.h"
#include "win/support/WizardDriver.h"

class CCableWizardTest : public CWizardPagesTest
{
protected:
    // Fails when the stand-in does not lie beside the test; makes m_bluetooth the application's.
    void SetUp() override;
    void TearDown() override
    {
        CloseWizard();
        CloseLink();
    }

    // Destroys the Zav driver, then the frame: the driver's worker may still report to the page
    // that listens to it.
    void CloseWizard();
    // Deletes the link and closes the cables; no Bluetooth, and the stand-in cleared.
    void CloseLink();

    // From the welcome page to the cable list.
    void ToCableList();
    // Opens the wizard on `cables` and opens the first one: identification begins.
    void OpenOnCable(const std::string& cables);

    CStubControl m_stub;
    CTestPrompts m_prompts;
    CIdleBluetooth m_bluetooth;
};
