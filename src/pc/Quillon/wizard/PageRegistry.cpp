// The page registry and its lock.
#include "Quillon/wizard/PageRegistry.h"

// Keeps one shared map from names to page pointers, which the three functions change or read under
// a single lock, ignoring a null name.
std::unordered_map<std::string, CWizardSubDialog*> g_pageRegistry;
CCriticalSection g_pageRegistryLock;

void RegisterPage(CWizardSubDialog* page, const char* name)
{
    if (name == nullptr) {
        return;
    }
    CSingleLock lock(&g_pageRegistryLock, true);
    // The key is a std::string copy, so the caller's buffer need not outlive the call.
    g_pageRegistry[name] = page;
}

void UnregisterPage(const char* name)
{
    if (name == nullptr) {
        return;
    }
    CSingleLock lock(&g_pageRegistryLock, true);
    g_pageRegistry.erase(name);
}

CWizardSubDialog* FindPage(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    CSingleLock lock(&g_pageRegistryLock, true);
    auto found = g_pageRegistry.find(name);
    return found != g_pageRegistry.end() ? found->second : nullptr;
}
