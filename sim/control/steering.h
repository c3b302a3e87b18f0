// What tests steer and observe besides the register model: injected faults,
// call counts, ExecMethod records and the instance's settings.
#pragma once

#include "velmsim.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace velmsim {

constexpr wchar_t kClassName[] = L"VELMHW";
constexpr size_t kMaxRecordChars = 65536;

struct Fault {
    VelmSimMode mode;
    HRESULT hr;
};

// Counts the call and tells the fault injected into it, if any.
std::optional<Fault> Received(VelmSimCall call, std::wstring_view name);

inline bool IsMode(const std::optional<Fault>& fault, VelmSimMode mode)
{
    return fault && fault->mode == mode;
}

struct ExecRecord {
    std::wstring text;  // method and Puts, at most kMaxRecordChars
    std::wstring path;
    DWORD threadId;
    int apartmentType;
};
bool Recording();
void Record(ExecRecord record);

std::wstring InstanceName();
unsigned ExecDelayMicroseconds();
std::optional<std::wstring> DataArrayOverride();

// The object path of the instance with that key, escaped as WMI writes it,
// and the key of an instance path (nothing when the path is malformed).
std::wstring InstancePathOf(std::wstring_view name);
std::optional<std::wstring> InstanceKeyOf(std::wstring_view path);

}  // namespace velmsim
