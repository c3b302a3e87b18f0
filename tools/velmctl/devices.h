// The register devices of read and write, one row each, bound to their exports.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One command-line argument of a device.
struct Field {
    const wchar_t* name = nullptr;
    uint32_t max = 0;
    bool isByteWidth = false;  // 1, 2 or 4: the access width, which bounds the values
    bool isAddress = false;    // where the access starts in the device's address space
};

inline constexpr size_t kMaxFields = 5;
using Numbers = std::array<uint32_t, kMaxFields>;

using ReadFn = bool (*)(const Numbers& at, Numbers& values);
using WriteFn = bool (*)(const Numbers& at, const Numbers& values);
// A readable remark on the values read, or empty.
using NoteFn = std::wstring (*)(const Numbers& at, const Numbers& values);

struct Device {
    const wchar_t* name = nullptr;
    const wchar_t* variant = nullptr;  // a second word naming the width (io), or null
    const wchar_t* summary = nullptr;
    std::vector<Field> at{};      // where: port, bank and index, ...
    std::vector<Field> values{};  // what is read or written
    ReadFn read = nullptr;
    WriteFn write = nullptr;  // null: read only
    ReadFn readThreaded = nullptr;
    WriteFn writeThreaded = nullptr;
    NoteFn note = nullptr;
    const wchar_t* noteName = nullptr;
    bool joinedValues = false;  // the values are the halves of one number, high first (msr)
    // An access covers accessBytes (or its width field's bytes) from its
    // address field, and must end inside the addresses 0 to spaceSize-1.
    uint64_t spaceSize = 0;  // 0: no address field
    unsigned accessBytes = 1;
};

std::span<const Device> Devices();
// Null when there is no such device.
const Device* FindDevice(std::wstring_view name, std::wstring_view variant);
// A device velmctl's own code names; one missing from the table is a fault
// of velmctl, thrown as std::logic_error with the name.
const Device& DeviceNamed(std::wstring_view name, std::wstring_view variant = L"");

// The export a request goes through, e.g. read_index_io_thread.
std::wstring ExportName(const wchar_t* verb, const Device& device, bool threaded);

// The bytes of CPUID registers, lowest first, as text: unprintable ones as
// dots, NULs left out where dropNul (the padding of the brand string).
std::wstring CpuidText(std::initializer_list<uint32_t> words, bool dropNul);

// The last address the access at that location touches, within the
// device's space or not.
uint64_t AccessLast(const Device& device, const Numbers& at);

// The largest value a value field can take, given the parsed location.
uint32_t ValueMax(const Device& device, const Field& field, const Numbers& at);
