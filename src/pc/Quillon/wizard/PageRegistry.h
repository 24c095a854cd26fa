// The process-wide page registry: pages find each other by name.
#pragma once

#include <string>
#include <unordered_map>

#include "framework/core/Sync.h"

class CWizardSubDialog;

// Name (8-bit text, compared exactly) -> page, not owned. Every operation holds
// g_pageRegistryLock, so they may be called from any thread.
extern std::unordered_map<std::string, CWizardSubDialog*> g_pageRegistry;
extern CCriticalSection g_pageRegistryLock;

// Maps `name` to `page`; a name already present then names the new page.
void RegisterPage(CWizardSubDialog* page, const char* name);
// Removes the name's entry if there is one.
void UnregisterPage(const char* name);
// The page registered under `name`, or null.
CWizardSubDialog* FindPage(const char* name);
