// What velmctl can reach, as tables: the register devices of read/write and
// the register files of dump, each row bound to its exports.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One command-line argument of a device.
struct Field {
    const wchar_t* name;
    uint32_t max;
    bool isByteWidth = false;  // 1, 2 or 4: the access width, which bounds the values
};

inline constexpr size_t kMaxFields = 5;
using Numbers = std::array<uint32_t, kMaxFields>;

using ReadFn = bool (*)(const Numbers& at, Numbers& values);
using WriteFn = bool (*)(const Numbers& at, const Numbers& values);
// A readable remark on the values read, or empty.
using NoteFn = std::wstring (*)(const Numbers& at, const Numbers& values);

struct Device {
    const wchar_t* name;
    const wchar_t* variant;  // a second word naming the width (io), or null
    const wchar_t* summary;
    std::vector<Field> at;      // where: port, bank and index, ...
    std::vector<Field> values;  // what is read or written
    ReadFn read;
    WriteFn write;  // null: read only
    ReadFn readThreaded = nullptr;
    WriteFn writeThreaded = nullptr;
    NoteFn note = nullptr;
    const wchar_t* noteName = nullptr;
};

std::span<const Device> Devices();

// The export a request goes through, e.g. read_index_io_thread.
std::wstring ExportName(const wchar_t* verb, const Device& device, bool threaded);

// The largest value a value field can take, given the parsed location.
uint32_t ValueMax(const Device& device, const Field& field, const Numbers& at);

inline constexpr uint32_t kRegisterFileSize = 256;
using RegisterFile = std::array<uint8_t, kRegisterFileSize>;
using BurstReadFn = bool(__stdcall*)(const uint8_t* first, const uint8_t* indexes, uint32_t count, uint8_t* data);

// 256 registers behind one selector (bank or logical device), read in one burst.
struct RegisterBlock {
    const wchar_t* name;
    Field selector;
    bool selectorOptional;  // defaults to 0
    BurstReadFn burst;
    BurstReadFn burstThreaded;  // null: none
};

std::span<const RegisterBlock> RegisterBlocks();
// Null when there is no such block.
const RegisterBlock* FindRegisterBlock(std::wstring_view name);

std::wstring BurstExportName(const RegisterBlock& block, bool threaded);

// Reads every register of selector; data is untouched when it returns false.
bool ReadRegisterFile(const RegisterBlock& block, uint8_t selector, bool threaded, RegisterFile& data);
