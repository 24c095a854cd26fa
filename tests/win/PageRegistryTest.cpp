// The page registry: registration by name, look-up by text, and access from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Quillon/wizard/PageRegistry.h"
#include "win/support/StandInPage.h"

namespace {

// The inner block bounds the page's life: the name is unknown before it, finds the page within it
// and is unknown again once the page is destroyed.
TEST(PageRegistryTest, PagesRegisterForTheirLifeUnderTheirExactName)
{
    EXPECT_EQ(FindPage("SubZavConnectedDlg"), nullptr);
    {
        CStandInPage page("SubZavConnectedDlg");
        EXPECT_EQ(FindPage("SubZavConnectedDlg"), &page);
        // Built at run time, so its characters lie at another address than the literal's: the
        // look-up must compare text, not pointers.
        std::string sameText = std::string("SubZav") + "ConnectedDlg";
        EXPECT_EQ(FindPage(sameText.c_str()), &page);
        // Other case, a trailing space, a mere prefix and an empty name all have to miss.
        for (const char* other :
             {"subzavconnecteddlg", "SubZavConnectedDlg ", "SubZavConnected", ""}) {
            EXPECT_EQ(FindPage(other), nullptr) << '"' << other << '"';
        }
        EXPECT_EQ(FindPage(nullptr), nullptr);
    }
    EXPECT_EQ(FindPage("SubZavConnectedDlg"), nullptr);
}

TEST(PageRegistryTest, ANameRegisteredAgainNamesTheNewPage)
{
    CStandInPage first("SubSdCardSavedDlg");
    // Registering the same page twice under one name is accepted.
    RegisterPage(&first, "SubSdCardSavedDlg");
    CStandInPage second("SubSdCardSavedDlg");
    EXPECT_EQ(FindPage("SubSdCardSavedDlg"), &second);
    // One removal clears the name altogether; it does not fall back to `first`, although that page
    // still exists.
    UnregisterPage("SubSdCardSavedDlg");
    EXPECT_EQ(FindPage("SubSdCardSavedDlg"), nullptr);
    UnregisterPage("SubSdCardSavedDlg"); // absent: nothing happens
    UnregisterPage(nullptr);
}

TEST(PageRegistryTest, LookUpsFromOtherThreadsSeeAConsistentMap)
{
    // Declared before the readers and registered throughout, so it outlives the threads that
    // compare against its address.
    CStandInPage stable("SubLegacyConnectedDlg");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                if (FindPage("SubLegacyConnectedDlg") != &stable) {
                    ++wrong;
                }
                // This name comes and goes while the readers run, so null and `stable` are both
                // right answers; any other pointer is counted as wrong.
                CWizardSubDialog* churn = FindPage("SubChurnDlg");
                if (churn != nullptr && churn != &stable) {
                    ++wrong;
                }
            }
        });
    }
    // Registering and removing other names rehashes the map under the readers.
    for (int round = 0; round < 2000; ++round) {
        std::string name = "SubChurn" + std::to_string(round);
        RegisterPage(&stable, name.c_str());
        RegisterPage(&stable, "SubChurnDlg");
        UnregisterPage(name.c_str());
        UnregisterPage("SubChurnDlg");
    }
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    // Read after the joins, when no reader can still add to it.
    EXPECT_EQ(wrong, 0);
}

} // namespace
