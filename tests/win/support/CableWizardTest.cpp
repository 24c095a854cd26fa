// CCableWizardTest: the stand-in cable's set-up and teardown, and the walk onto a cable.
#include "win/support/CableWizardTest.h"

#include <gtest/gtest.h>

#include "Quillon/protocols/ZavDriver.h"
#include "Quillon/wizard/QuillonApp.h"

void CCableWizardTest::SetUp()
{
    ASSERT_TRUE(m_stub.Ready()) << "ftd2xx.dll (the stand-in) must lie beside the test";
    theApp.m_pBluetooth = &m_bluetooth;
}

void CCableWizardTest::CloseWizard()
{
    theApp.DeleteZavDriver();
    Close();
}

void CCableWizardTest::CloseLink()
{
    theApp.ReplaceLink(nullptr);
    theApp.m_ftdiManager.Close();
    theApp.m_pBluetooth = nullptr;
    m_stub.Configure("");
}

void CCableWizardTest::ToCableList()
{
    Next(); // the interface choice
    Next(); // the cable list
    ASSERT_TRUE(IsCurrent("SubIpodCableSelectDlg"));
}

void CCableWizardTest::OpenOnCable(const std::string& cables)
{
    ASSERT_TRUE(m_stub.Configure(cables.c_str())) << cables;
    OpenFrame();
    ToCableList();
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    Next(); // the cable opens, identification begins
}
