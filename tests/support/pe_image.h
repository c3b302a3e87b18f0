// Reading a loaded module's own PE headers: its export and import tables.
#pragma once

#include <windows.h>

template <class T>
T* At(HMODULE module, DWORD rva)
{
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + rva);
}

// The headers of the process's own width (PE32 on x86, PE32+ on x64).
inline const IMAGE_NT_HEADERS& Headers(HMODULE module)
{
    return *At<const IMAGE_NT_HEADERS>(module, At<const IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
}

inline const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int entry)
{
    return Headers(module).OptionalHeader.DataDirectory[entry];
}

// The first import descriptor; the list ends at one without a name.
inline const IMAGE_IMPORT_DESCRIPTOR* Imports(HMODULE module)
{
    return At<IMAGE_IMPORT_DESCRIPTOR>(module, Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
}
