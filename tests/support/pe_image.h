// Reading a loaded module's own PE headers: its export and import tables.
#pragma once

#include <windows.h>

template <class T>
T* At(HMODULE module, DWORD rva)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

inline const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int entry)
{
    const auto* dos = At<IMAGE_DOS_HEADER>(module, 0);
    return At<IMAGE_NT_HEADERS32>(module, dos->e_lfanew)->OptionalHeader.DataDirectory[entry];
}

// The first import descriptor; the list ends at one without a name.
inline const IMAGE_IMPORT_DESCRIPTOR* Imports(HMODULE module)
{
    return At<IMAGE_IMPORT_DESCRIPTOR>(module, Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
}
