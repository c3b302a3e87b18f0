// The operation list: one row an export that calls the firmware, with the
// method it executes, its parameters as the firmware names them and the
// lines it writes. The exports, the threaded twins and the checks of every
// other copy of the export list all start from these rows.
#pragma once

#include "operations/operation_rows.h"

// Every line of an operation begins with the manager's tag and the
// operation's own; the failure text carries its leading blank, so the one
// line written without it stays as hosts know it.
#define VELM_LINES(operationTag, success, failure) \
    .tag = operationTag, .successLine = L"[VELMWMIManager] [" operationTag L"] " success, \
    .failureLine = L"[VELMWMIManager] [" operationTag L"]" failure

// clang-format off
inline constexpr SingleOperation<Inputs<uint16_t>, Outputs<uint8_t>> kReadIoByte{
    .exportName = "read_io_byte", .threadedOrdinal = 0, .method = L"tova_hw_fun07",
    .in = {L"wPort"}, .out = {L"bData"},
    VELM_LINES(L"ReadIO_BYTE", L"ExecMethod Successful.", L" ExecMethod failed.")};
// With Outputs empty, CallSingle passes Execute a null out-parameter pointer and returns true once
// ExecMethod succeeds. Names in .in pair by position with the widths in Inputs: sizeof gives 2 and
// 1, so wPort is put as CIM_UINT16 and bData as CIM_UINT8.
inline constexpr SingleOperation<Inputs<uint16_t, uint8_t>, Outputs<>> kWriteIoByte{
    .exportName = "write_io_byte", .threadedOrdinal = 0, .method = L"tova_hw_fun08",
    .in = {L"wPort", L"bData"}, .out = {},
    VELM_LINES(L"WriteIO_BYTE", L"ExecMethod Successful.", L" ExecMethod failed.")};
// OrdinalOfMethod takes the export's ordinal from the last two characters of .method, here 4 * 10
// + 2 = 42, so the name has to end in two digits.
inline constexpr SingleOperation<Inputs<uint16_t>, Outputs<uint16_t>> kReadIoWord{
    .exportName = "read_io_word", .threadedOrdinal = 0, .method = L"tova_hw_fun42",
    .in = {L"wPort"}, .out = {L"wData"},
    VELM_LINES(L"ReadIO_WORD", L"ExecMethod Successful.", L" ExecMethod failed.")};
inline constexpr SingleOperation<Inputs<uint16_t, uint16_t>, Outputs<>> kWriteIoWord{
    .exportName = "write_io_word", .threadedOrdinal = 0, .method = L"tova_hw_fun43",
    .in = {L"wPort", L"wData"}, .out = {},
    VELM_LINES(L"WriteIO_WORD", L"ExecMethod Successful.", L" ExecMethod failed.")};
// The value is widened to 64 bits before StoreAs narrows it again. A VT_I4 of -1 is sign-extended,
// and the cast to uint32_t still stores 0xFFFFFFFF.
inline constexpr SingleOperation<Inputs<uint16_t>, Outputs<uint32_t>> kReadIoDword{
    .exportName = "read_io_dword", .threadedOrdinal = 0, .method = L"tova_hw_fun44",
    .in = {L"wPort"}, .out = {L"dwData"},
    VELM_LINES(L"ReadIO_DWORD", L"ExecMethod Successful.", L" ExecMethod failed.")};
// RunSingle's static_assert wants exactly a uint16_t and a uint32_t from the export, so changing a
// width here means changing the export as well.
inline constexpr SingleOperation<Inputs<uint16_t, uint32_t>, Outputs<>> kWriteIoDword{
    .exportName = "write_io_dword", .threadedOrdinal = 0, .method = L"tova_hw_fun45",
    .in = {L"wPort", L"dwData"}, .out = {},
    VELM_LINES(L"WriteIO_DWORD", L"ExecMethod Successful.", L" ExecMethod failed.")};
// Two ordinals belong to this row: 13, from the end of the method name, and 30 for the "_thread"
// twin.
inline constexpr SingleOperation<Inputs<uint16_t, uint8_t>, Outputs<uint8_t>> kReadIndexIo{
    .exportName = "read_index_io", .threadedOrdinal = 30, .method = L"tova_hw_fun13",
    .in = {L"wIndexPort", L"Index"}, .out = {L"Data"},
    VELM_LINES(L"ReadIndexIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
// A name missing from .in would still compile and leave a null pointer in the array; keep three
// names for the three widths.
inline constexpr SingleOperation<Inputs<uint16_t, uint8_t, uint8_t>, Outputs<>> kWriteIndexIo{
    .exportName = "write_index_io", .threadedOrdinal = 31, .method = L"tova_hw_fun14",
    .in = {L"wIndexPort", L"Index", L"Data"}, .out = {},
    VELM_LINES(L"WriteIndexIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
// Width travels as an ordinary input. The output is stored as four bytes whatever Width says, so
// the caller's variable has to be a full uint32_t.
inline constexpr SingleOperation<Inputs<uint32_t, uint8_t>, Outputs<uint32_t>> kReadMem{
    .exportName = "read_mem", .threadedOrdinal = 0, .method = L"tova_hw_fun09",
    .in = {L"dwAddr", L"Width"}, .out = {L"dwData"},
    VELM_LINES(L"ReadMem", L"ExecMethod Successful.", L" ExecMethod failed.")};
// CallSingle tries all three Puts even when an early one fails, then returns before ExecMethod, so
// a rejected parameter means no write is attempted.
inline constexpr SingleOperation<Inputs<uint32_t, uint8_t, uint32_t>, Outputs<>> kWriteMem{
    .exportName = "write_mem", .threadedOrdinal = 0, .method = L"tova_hw_fun10",
    .in = {L"dwAddr", L"Width", L"dwData"}, .out = {},
    VELM_LINES(L"WriteMem", L"ExecMethod Successful.", L" ExecMethod failed.")};
// Bus, Dev and Func share a width, so the compiler cannot catch a change in their order. ViewOf
// counts five inputs and one output as six argument slots.
inline constexpr SingleOperation<Inputs<uint8_t, uint8_t, uint8_t, uint16_t, uint8_t>, Outputs<uint32_t>> kReadPci{
    .exportName = "read_pci", .threadedOrdinal = 0, .method = L"tova_hw_fun11",
    .in = {L"Bus", L"Dev", L"Func", L"Reg", L"Width"}, .out = {L"dwData"},
    VELM_LINES(L"ReadPCI", L"ExecMethod Successful.", L" ExecMethod failed.")};
// The missing blank in the failure line is the firmware tools' established text.
inline constexpr SingleOperation<Inputs<uint8_t, uint8_t, uint8_t, uint16_t, uint8_t, uint32_t>, Outputs<>> kWritePci{
    .exportName = "write_pci", .threadedOrdinal = 0, .method = L"tova_hw_fun12",
    .in = {L"Bus", L"Dev", L"Func", L"Reg", L"Width", L"dwData"}, .out = {},
    VELM_LINES(L"WritePCI", L"ExecMethod Successful.", L"ExecMethod failed.")};
// The first pointer given to RunSingle receives DataHi. Each output is stored as it arrives: if
// DataHi comes back and DataLo does not, the call returns false with the first variable already
// overwritten.
inline constexpr SingleOperation<Inputs<uint32_t>, Outputs<uint32_t, uint32_t>> kReadMsr{
    .exportName = "read_msr", .threadedOrdinal = 0, .method = L"tova_hw_fun15",
    .in = {L"Index"}, .out = {L"DataHi", L"DataLo"},
    VELM_LINES(L"ReadMSR", L"ExecMethod Successful.", L" ExecMethod failed.")};
inline constexpr SingleOperation<Inputs<uint32_t, uint32_t, uint32_t>, Outputs<>> kWriteMsr{
    .exportName = "write_msr", .threadedOrdinal = 0, .method = L"tova_hw_fun16",
    .in = {L"Index", L"DataHi", L"DataLo"}, .out = {},
    VELM_LINES(L"WriteMSR", L"ExecMethod Successful.", L" ExecMethod failed.")};
// Four outputs reach kMaxOutParams; a fifth would fail the static_assert in ViewOf. The success
// line is logged before the outputs are fetched, so it can appear for a call that returns false.
inline constexpr SingleOperation<Inputs<uint32_t>, Outputs<uint32_t, uint32_t, uint32_t, uint32_t>> kReadCpuid{
    .exportName = "read_cpuid", .threadedOrdinal = 0, .method = L"tova_hw_fun17",
    .in = {L"Index"}, .out = {L"Eax", L"Ebx", L"Ecx", L"Edx"},
    VELM_LINES(L"ReadCPUID", L"ExecMethod Successful.", L" ExecMethod failed.")};
inline constexpr SingleOperation<Inputs<uint8_t, uint8_t>, Outputs<uint8_t>> kReadSio{
    .exportName = "read_sio", .threadedOrdinal = 34, .method = L"tova_hw_fun19",
    .in = {L"LDN", L"Index"}, .out = {L"Data"},
    VELM_LINES(L"ReadSIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
inline constexpr SingleOperation<Inputs<uint8_t, uint8_t, uint8_t>, Outputs<>> kWriteSio{
    .exportName = "write_sio", .threadedOrdinal = 35, .method = L"tova_hw_fun20",
    .in = {L"LDN", L"Index", L"Data"}, .out = {},
    VELM_LINES(L"WriteSIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
// The tag and wording go into the log exactly as written here: "[VELMWMIManager] [read_hwm]
// ExecMethod successfully."
inline constexpr SingleOperation<Inputs<uint8_t, uint8_t>, Outputs<uint8_t>> kReadHwm{
    .exportName = "read_hwm", .threadedOrdinal = 36, .method = L"tova_hw_fun21",
    .in = {L"Bank", L"Index"}, .out = {L"Data"},
    VELM_LINES(L"read_hwm", L"ExecMethod successfully.", L" ExecMethod failed.")};
inline constexpr SingleOperation<Inputs<uint8_t, uint8_t, uint8_t>, Outputs<>> kWriteHwm{
    .exportName = "write_hwm", .threadedOrdinal = 37, .method = L"tova_hw_fun22",
    .in = {L"Bank", L"Index", L"Data"}, .out = {},
    VELM_LINES(L"write_hwm", L"ExecMethod successfully.", L" ExecMethod failed.")};
inline constexpr SingleOperation<Inputs<uint8_t>, Outputs<uint8_t>> kReadEc{
    .exportName = "read_ec", .threadedOrdinal = 32, .method = L"tova_hw_fun28",
    .in = {L"Index"}, .out = {L"Data"},
    VELM_LINES(L"ReadEC", L"ExecMethod read_ec Successful.", L" ExecMethod read_ec failed.")};
// No field marks a row as a write: ViewOf derives reads from the number of outputs, zero here.
inline constexpr SingleOperation<Inputs<uint8_t, uint8_t>, Outputs<>> kWriteEc{
    .exportName = "write_ec", .threadedOrdinal = 33, .method = L"tova_hw_fun29",
    .in = {L"Index", L"Data"}, .out = {},
    VELM_LINES(L"WriteEC", L"ExecMethod Successful.", L" ExecMethod failed.")};

// OpenWMI hands this row's method name to OpenClass, so changing it also changes how the
// connection is opened. Designated initializers must follow the member order of BurstOperation,
// which is why VELM_LINES stands between .inParam and .paramsLine.
inline constexpr BurstRead kBurstReadHwm{
    .exportName = "burst_read_hwm", .threadedOrdinal = 38, .method = L"tova_hw_fun23", .inParam = L"BankIndexArray",
    VELM_LINES(L"burst_read_hwm", L"ExecMethod successfully.", L" ExecMethod failed."),
    .paramsLine = L"[VELMWMIManager] [burst_read_hwm] params:",
    .resultsLine = L"[VELMWMIManager] [burst_read_hwm] results:"};
// BurstWrite makes Data const, so RunBurst adds data as a third column and passes null for
// received. With banks {1, 2}, indexes {16, 17} and values {5, 6}, the elements are 1, 16, 5 and
// then 2, 17, 6.
inline constexpr BurstWrite kBurstWriteHwm{
    .exportName = "burst_write_hwm", .threadedOrdinal = 39, .method = L"tova_hw_fun24",
    .inParam = L"BankIndexDataArray",
    VELM_LINES(L"burst_write_hwm", L"ExecMethod successfully.", L" ExecMethod failed."),
    .paramsLine = L"[VELMWMIManager] [burst_write_hwm] params:"};
// .paramsLine and .resultsLine keep their null default, which means no line for the request or
// result text. Burst reads share kBurstResultParam, so the row names no out-parameter.
inline constexpr BurstRead kBurstReadEc{
    .exportName = "burst_read_ec", .threadedOrdinal = 40, .method = L"tova_hw_fun25", .inParam = L"BankIndexArray",
    VELM_LINES(L"BurstReadEC", L"ExecMethod Successful.", L" ExecMethod failed.")};
// An element takes three bytes against two for a read, so CheckedBurst reaches its length limit at
// a smaller count; past it, Of returns nullopt.
inline constexpr BurstWrite kBurstWriteEc{
    .exportName = "burst_write_ec", .threadedOrdinal = 41, .method = L"tova_hw_fun26",
    .inParam = L"BankIndexDataArray",
    VELM_LINES(L"BurstWriteEC", L"ExecMethod Successful.", L" ExecMethod failed.")};
// DecodeResult makes one byte from two characters: a count of 3 needs six, and element 2 comes
// from characters 4 and 5.
inline constexpr BurstRead kBurstReadSio{
    .exportName = "burst_read_sio", .threadedOrdinal = 0, .method = L"tova_hw_fun46", .inParam = L"LdnIndexArray",
    VELM_LINES(L"BurstReadSIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
// A row added after this one must stand before the #undef, which ends VELM_LINES, and needs its
// own ViewOf entry in kOperations.
inline constexpr BurstWrite kBurstWriteSio{
    .exportName = "burst_write_sio", .threadedOrdinal = 0, .method = L"tova_hw_fun47",
    .inParam = L"LdnIndexDataArray",
    VELM_LINES(L"BurstWriteSIO", L"ExecMethod Successful.", L" ExecMethod failed.")};
#undef VELM_LINES
// clang-format on

// Every row above, as data: what the checks compare the other copies of the
// export list with. A row left out here is an export that ExportTable finds
// in the DLL and not in the list.
inline constexpr OperationView kOperations[] = {
    ViewOf(kReadIoByte),   ViewOf(kWriteIoByte),   ViewOf(kReadIoWord),    ViewOf(kWriteIoWord), ViewOf(kReadIoDword),
    ViewOf(kWriteIoDword), ViewOf(kReadIndexIo),   ViewOf(kWriteIndexIo),  ViewOf(kReadMem),     ViewOf(kWriteMem),
    ViewOf(kReadPci),      ViewOf(kWritePci),      ViewOf(kReadMsr),       ViewOf(kWriteMsr),    ViewOf(kReadCpuid),
    ViewOf(kReadSio),      ViewOf(kWriteSio),      ViewOf(kReadHwm),       ViewOf(kWriteHwm),    ViewOf(kReadEc),
    ViewOf(kWriteEc),      ViewOf(kBurstReadHwm),  ViewOf(kBurstWriteHwm), ViewOf(kBurstReadEc), ViewOf(kBurstWriteEc),
    ViewOf(kBurstReadSio), ViewOf(kBurstWriteSio),
};
