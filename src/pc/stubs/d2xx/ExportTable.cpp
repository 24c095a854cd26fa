// Hiding one export of a loaded module from GetProcAddress.
#include "stubs/d2xx/ExportTable.h"

#include <cstring>

namespace {

// The slot of `name` in the module's table of export addresses; nullptr when it has none.
DWORD* ExportSlot(HMODULE module, const char* name)
{
    BYTE* base = reinterpret_cast<BYTE*>(module);
    // The tables are read where the loader mapped the module, so each address stored in them is an
    // offset from this base.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A zero offset means the module exports nothing at all, so there are no tables to follow.
    if (dir.VirtualAddress == 0) {
        return nullptr;
    }
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) == 0) {
            // Names and ordinals run in parallel, but the addresses have their own order: a name
            // found at i = 2 with ordinals[2] = 5 has its address in functions[5], not
            // functions[2].
            return &functions[ordinals[i]];
        }
    }
    return nullptr;
}

// The export table normally lies in read-only memory, so the slot is made writable for the one
// store and then gets its old protection back.
void WriteSlot(DWORD* slot, DWORD value)
{
    DWORD old = 0;
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) {
        *slot = value;
        VirtualProtect(slot, sizeof *slot, old, &old);
    }
}

} // namespace

DWORD HideExport(HMODULE module, const char* name)
{
    DWORD* slot = ExportSlot(module, name);
    if (slot == nullptr) {
        return 0;
    }
    // Must be read before the slot is cleared, as RestoreExport needs it later. It is an offset
    // from the module's base, not a pointer.
    const DWORD address = *slot;
    WriteSlot(slot, 0);
    return address;
}

// A hidden export is still found here, because HideExport clears only the address and leaves the
// name and ordinal tables alone.
void RestoreExport(HMODULE module, const char* name, DWORD address)
{
    if (DWORD* slot = ExportSlot(module, name)) {
        WriteSlot(slot, address);
    }
}
