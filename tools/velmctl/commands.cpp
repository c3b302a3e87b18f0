/*
 * Holds velmctl's command table and builds the help and version texts. A row found by FindCommand
 * carries the function to run, and the help command searches the same table, so a new row appears
 * in the overall help and under help COMMAND without further changes. The detail texts are
 * functions called when a command's help is printed, since several of them list the devices or
 * spaces tables. Wrong arguments to help leave as a thrown UsageError.
 */
#include "commands.h"

#include "devices.h"
#include "options.h"
#include "output.h"
#include "requests.h"
#include "spaces.h"
#include "versions.h"

#include <ostream>

namespace {

// Serves the help of both read and write: the flag filters the rows and is passed on to
// DeviceSynopsis.
std::wstring DeviceList(bool write)
{
    std::wstring list = L"devices:\n";
    for (const Device& device : Devices()) {
        // A device without a write function is read only, as cpuid is, and stays out of write's
        // list.
        if (write && !device.write) continue;
        // The two leading spaces are part of the padded text, so they count towards its width.
        list += Padded(L"  " + DeviceSynopsis(device, write), 34) + device.summary + L'\n';
    }
    return list;
}

// Needs no filter as DeviceList does: dump and monitor, whose help shows it, both only read.
std::wstring SpaceList()
{
    std::wstring list = L"spaces:\n";
    for (const Space& space : Spaces()) list += Padded(L"  " + SpaceSynopsis(space), 24) + space.summary + L'\n';
    return list;
}

// Shared by the help of read and write. The names are typed by hand, so they must follow the
// device rows that have threaded functions.
constexpr wchar_t kThreadedDevices[] = L"--threaded uses the _thread exports of index-io, sio, hwm and ec.\n";

// Only the device list comes from a table; the option lines are fixed text. As an example of
// --bits, 7:4 of the value 0x5A is 5.
std::wstring ReadDetails()
{
    return DeviceList(false) + kThreadedDevices +
           L"--decimal prints the values in decimal; --bits HIGH:LOW only those bits of each value\n"
           L"(of msr: of the 64-bit value HI:LO), as rdmsr -d and -f do.\n"
           L"--json prints one object: device, export, at, supported, ok, values (and field with --bits).\n";
}

// A worked case of --mask: with 0x5A in the register, mask 0x0F and VALUE 0x03, the high half
// stays and 0x53 is written.
std::wstring WriteDetails()
{
    return DeviceList(true) + kThreadedDevices +
           L"At a console velmctl asks before writing (y or yes goes ahead; anything else writes nothing,\n"
           L"exit status 5). With standard input or output redirected there is no one to ask: the write\n"
           L"needs --yes (-y), or is refused with exit status 2.\n"
           L"--mask M reads the register, changes only the bits set in M to those of VALUE, writes it and\n"
           L"reads it back; --read-back reads it back after a plain write. Either prints the value read back\n"
           L"and warns when it differs from what was written.\n"
           L"--json prints one object: device, export, at, supported, ok, values (written), mask and before\n"
           L"with --mask, read_back.\n";
}

// The space list follows the table, but the lines on bursts and --threaded name their spaces by
// hand and must be kept in step with how those are read.
std::wstring DumpDetails()
{
    return SpaceList() +
           L"hwm, ec and sio are read in one burst; when it fails, and in the other spaces, register by\n"
           L"register. A register that cannot be read shows as XX and the dump goes on: exit status 1 at the end.\n"
           L"--range FIRST-LAST dumps only those registers (io and mem take it instead of the argument).\n"
           L"--extended dumps pci's 4096-byte extended configuration space.\n"
           L"--threaded uses burst_read_hwm_thread, burst_read_ec_thread and the _thread single reads.\n"
           L"--json prints one object: space, selectors, first, last, values (null: unreadable), unreadable.\n"
           L"--csv prints address,value rows (an empty value: unreadable).\n";
}

// The JSON sample line quoted here is also the recording format that replay takes, so changing its
// keys affects more than this text.
std::wstring MonitorDetails()
{
    return SpaceList() +
           L"Samples the registers every --interval MS (default 1000), one burst a sample for hwm, ec and sio,\n"
           L"until --count N samples or Ctrl-C, then prints a summary of every register that changed: its\n"
           L"first, minimum, maximum and last value and how often it changed, most changes first.\n"
           L"At a console the table is redrawn in place, the changed registers coloured (red: since the\n"
           L"previous sample, yellow: since the first) or marked (* and +) where colour is not understood;\n"
           L"otherwise one table per sample, marked.\n"
           L"--json prints one line per sample, {\"recording\":1,\"time\":MS,\"device\":...,\"selectors\":{...},\n"
           L"\"first\":N,\"values\":[...]}, then {\"summary\":{...}}.\n"
           L"--csv prints time_ms and one column per register, a row per sample; the summary goes to stderr.\n"
           L"--record FILE also writes the sample lines to FILE: a recording, which the simulated firmware\n"
           L"replays with VELMSIM_REPLAY=FILE.\n"
           L"Exit status 1 when any register could not be read, 4 when FILE cannot be written.\n";
}

// The banks and logical devices are quoted as fixed ranges, which ProfileDetails repeats for the
// draft; a change to either command's range needs its own text changed.
std::wstring ReportDetails()
{
    return L"Starts with the date, velmctl's and the library's versions and the board's identification\n"
           L"(CPUID vendor and brand, the Super I/O chip ID), then reads CPUID leaves 0 and 1,\n"
           L"hardware-monitor banks 0-15, embedded-controller bank 0 and Super I/O logical devices 0x00-0x1f,\n"
           L"and lists the library's diagnostic lines. At a console it shows its progress on stderr once it\n"
           L"has taken a second.\n"
           L"--threaded uses the _thread bursts of hwm and ec.\n"
           L"Exit status 1 when any read failed, 3 when the interface is not usable.\n";
}

// Status 4 is for a profile that cannot be used. A real board without --profile is a usage error
// instead, which LoadBoardMap reports with its own status.
std::wstring SensorsDetails()
{
    return L"Prints every labelled sensor of the board's profile with its value, as lm-sensors' sensors does:\n"
           L"temperatures in degrees C, fan speeds in RPM, voltages in V (N/A: its registers could not be read),\n"
           L"each with the limits its profile gives and ALARM when one is crossed.\n"
           L"With --simulate the profile is the simulated board's own (VELMSIM_BOARD, or the default); on a\n"
           L"real board --profile FILE names one, a map of its registers: nothing is simulated.\n"
           L"--json prints one object: board, simulated, sensors [{label, kind, space, register, value, unit,\n"
           L"limits {min, max, crit}, alarm}].\n"
           L"Exit status 1 when a register could not be read, 4 when the profile cannot be used.\n";
}

// On an inverted range a higher percentage means a smaller raw duty: with raw values 0 to 255, 100
// percent would be 0.
std::wstring FanDetails()
{
    return L"Without arguments prints each fan of the board's profile: its mode (automatic: the firmware's\n"
           L"own curve drives it; manual: the duty written), its raw duty with the share of full speed it asks\n"
           L"for, and its speed. fan LABEL prints one. fan LABEL automatic hands the fan back to the firmware\n"
           L"(its mode register's automatic value, or its restore duty); fan LABEL manual sets its mode\n"
           L"register's manual value; fan LABEL duty PERCENT puts it in manual mode and writes the raw duty\n"
           L"that asks for PERCENT of full speed (its range, inverted or not). Writes ask first at a console\n"
           L"and need --yes elsewhere.\n"
           L"--json prints one object: fans [{label, automatic_mode, mode, duty, percent, rpm}].\n";
}

// A bad file gives check status 1, where the commands that need a profile to work end with the
// set-up status 4.
std::wstring ProfileDetails()
{
    return L"profile draft prints a board profile skeleton of the current board: its identification (with\n"
           L"--simulate the simulated board's, otherwise WMI's Win32_BaseBoard and Win32_BIOS) and, as fixed\n"
           L"contents, hardware-monitor banks 0-15, embedded-controller bank 0 and Super I/O devices 0x00-0x1f.\n"
           L"Label its fans, temperatures and voltages, then check it and name it in VELMSIM_BOARD.\n"
           L"profile check FILE says whether FILE is a board profile the simulated firmware takes; if not,\n"
           L"where (FILE:LINE:COLUMN) and what is wrong, with exit status 1.\n";
}

// Accepts no argument or one. As help is a row of the table itself, "help help" works like any
// other name.
int RunHelp(Session& session, Args args)
{
    // Checked before anything is printed, so a wrong call leaves standard output empty.
    if (args.size() > 1) throw UsageError{L"usage: velmctl help [COMMAND]"};
    if (args.empty()) {
        PrintOverallHelp(session.out);
        return kExitOk;
    }
    const Command* command = FindCommand(args[0]);
    // FindCommand returns null for an unknown name; the throw keeps the dereference below from
    // being reached with it.
    if (!command) throw UsageError{L"no such command: " + args[0]};
    PrintCommandHelp(session.out, *command);
    return kExitOk;
}

// One row per command, in the order the overall help prints them. A member left out keeps its
// default from Command: null details, as for probe, or an empty synopsis. The synopsis must not be
// null, because PrintCommandHelp reads its first character.
const Command kCommands[] = {
    {.name = L"probe", .summary = L"is the firmware interface usable (exit status 0 yes, 3 no)", .run = RunProbe},
    {.name = L"read",
     .synopsis = L"DEVICE ARGS...",
     .summary = L"read a register and print its value",
     .run = RunRead,
     .details = ReadDetails},
    {.name = L"write",
     .synopsis = L"DEVICE ARGS... VALUE",
     .summary = L"write a register, after asking",
     .run = RunWrite,
     .details = WriteDetails},
    {.name = L"dump",
     .synopsis = L"SPACE ARGS...",
     .summary = L"print a register space or a range of it as a table",
     .run = RunDump,
     .details = DumpDetails},
    {.name = L"monitor",
     .synopsis = L"SPACE ARGS...",
     .summary = L"sample registers over time, mark and sum up what changed",
     .run = RunMonitor,
     .details = MonitorDetails},
    {.name = L"report",
     .summary = L"read every register class once, for a bug report",
     .run = RunReport,
     .details = ReportDetails},
    {.name = L"sensors",
     .summary = L"the labelled sensors of the board's profile, in their units",
     .run = RunSensors,
     .details = SensorsDetails},
    {.name = L"fan",
     .synopsis = L"[LABEL [manual | automatic | duty PERCENT]]",
     .summary = L"the fans' modes and duties; a fan handed back or given a duty",
     .run = RunFan,
     .details = FanDetails},
    {.name = L"profile",
     .synopsis = L"draft | check FILE",
     .summary = L"draft a board profile, or check one",
     .run = RunProfile,
     .details = ProfileDetails},
    {.name = L"help", .synopsis = L"[COMMAND]", .summary = L"this help, or a command's", .run = RunHelp},
};

}  // namespace

// The whole name must match, case included: "Read" and "rea" find nothing. The pointer leads into
// the static table, so it stays valid and is not the caller's to free.
const Command* FindCommand(std::wstring_view name)
{
    for (const Command& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// The list of commands comes from the table, but the exit statuses are written out here and again
// in several detail texts, so a changed meaning must be carried to each.
void PrintOverallHelp(std::wostream& out)
{
    out << L"usage: velmctl [OPTIONS] COMMAND [ARGS...]\n"
           L"Reads and writes motherboard registers through the firmware's VELMHW interface (VELM_WMI.dll).\n\n"
           L"commands:\n";
    // Name and synopsis are padded as one text, so the summaries line up whether or not a command
    // takes arguments.
    for (const Command& command : kCommands)
        out << Padded(L"  " + std::wstring(command.name) + L" " + command.synopsis, 32) << command.summary << L'\n';
    out << L"\noptions (each command's help lists those of its own):\n" << OptionsHelp();
    out << L"\nNumbers are decimal or 0x-hex. Writes ask first at a console and need --yes elsewhere.\n"
           L"Exit status: 0 done, 1 a call failed or a register could not be read, 2 bad arguments\n"
           L"(nothing was sent), 3 the firmware interface is not usable, 4 a set-up error (velmsim.dll\n"
           L"missing or not activated, a board profile that cannot be used, a file that cannot be written),\n"
           L"5 a write not confirmed.\n";
}

void PrintCommandHelp(std::wostream& out, const Command& command)
{
    // The space before the synopsis is printed only when there is one, so probe's usage line has
    // no trailing blank. The full stop is added here, which is why the table's summaries end
    // without one.
    out << L"usage: velmctl [OPTIONS] " << command.name << (*command.synopsis ? L" " : L"") << command.synopsis << L'\n'
        << command.summary << L".\n";
    // Probe and help have no detail function, and calling the null pointer would crash.
    if (command.details) out << command.details();
    out << OptionsHelpFor(command.name);
}

// The tool and the library have versions of their own; the path tells which copy of the DLL the
// second one belongs to.
void PrintVersion(std::wostream& out)
{
    out << L"velmctl " << ToolVersion() << L"\nVELM_WMI.dll: " << LibraryVersionText() << L" (" << LibraryPath()
        << L")\n";
}
