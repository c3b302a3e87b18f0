// The burst rows: one firmware method each, with its in-parameter and lines.
#pragma once

#include "operations/operation_tables.h"

// clang-format off
inline constexpr BurstOperation kBurstReadHwm{
    L"tova_hw_fun23", L"BankIndexArray", L"[VELMWMIManager] [burst_read_hwm] ExecMethod successfully.",
    L"[VELMWMIManager] [burst_read_hwm] ExecMethod failed.", L"[VELMWMIManager] [burst_read_hwm] params:",
    L"[VELMWMIManager] [burst_read_hwm] results:"};
// The last field is null because a write passes no receiving array, and CallBurst returns before
// it would log results.
inline constexpr BurstOperation kBurstWriteHwm{
    L"tova_hw_fun24", L"BankIndexDataArray", L"[VELMWMIManager] [burst_write_hwm] ExecMethod successfully.",
    L"[VELMWMIManager] [burst_write_hwm] ExecMethod failed.", L"[VELMWMIManager] [burst_write_hwm] params:",
    nullptr};
// With both last fields null, CallBurst logs neither the request nor the result text, only the
// success or failure line.
inline constexpr BurstOperation kBurstReadEC{L"tova_hw_fun25", L"BankIndexArray",
                                             L"[VELMWMIManager] [BurstReadEC] ExecMethod Successful.",
                                             L"[VELMWMIManager] [BurstReadEC] ExecMethod failed.", nullptr, nullptr};
// Each element is bank, index and value, two digits each: bank 1, index 0x2F and value 0x80 travel
// as "012f80".
inline constexpr BurstOperation kBurstWriteEC{L"tova_hw_fun26", L"BankIndexDataArray",
                                              L"[VELMWMIManager] [BurstWriteEC] ExecMethod Successful.",
                                              L"[VELMWMIManager] [BurstWriteEC] ExecMethod failed.", nullptr, nullptr};
// The request has four characters an element, the logical device number before the index; the
// answer has two.
inline constexpr BurstOperation kBurstReadSIO{L"tova_hw_fun46", L"LdnIndexArray",
                                              L"[VELMWMIManager] [BurstReadSIO] ExecMethod Successful.",
                                              L"[VELMWMIManager] [BurstReadSIO] ExecMethod failed.", nullptr, nullptr};
// The fields are positional and all wide strings, so two swapped by mistake would still compile,
// and CallBurst would use the wrong text as method, parameter name or log line.
inline constexpr BurstOperation kBurstWriteSIO{L"tova_hw_fun47", L"LdnIndexDataArray",
                                               L"[VELMWMIManager] [BurstWriteSIO] ExecMethod Successful.",
                                               L"[VELMWMIManager] [BurstWriteSIO] ExecMethod failed.", nullptr, nullptr};
// clang-format on
