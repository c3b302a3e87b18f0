#include "options.h"

#include "output.h"

#include <algorithm>
#include <vector>

namespace {

struct OptionRow {
    const wchar_t* name;
    const wchar_t* shortName;  // or null
    bool Options::*flag;       // a flag sets this, or
    std::optional<std::wstring> Options::*value;  // an option with a value sets this
    const wchar_t* valueName;
    const wchar_t* commands;  // the commands that take it, blank-separated; null: all
    const wchar_t* help;
};

const OptionRow kOptions[] = {
    {L"--simulate", nullptr, &Options::simulate, nullptr, nullptr, nullptr,
     L"use the simulated firmware (velmsim.dll beside velmctl.exe, or in a kit ..\\sim\\)"},
    {L"--trace", nullptr, &Options::trace, nullptr, nullptr, nullptr,
     L"print the library's diagnostic lines to stderr as they happen"},
    {L"--threaded", nullptr, &Options::threaded, nullptr, nullptr, nullptr,
     L"go through the _thread exports where there are any"},
    {L"--json", nullptr, &Options::json, nullptr, nullptr, L"probe read write dump monitor report sensors",
     L"JSON output (monitor: JSON lines, one object per sample, then the summary)"},
    {L"--csv", nullptr, &Options::csv, nullptr, nullptr, L"dump monitor",
     L"CSV output: dump one row per register, monitor one row per sample"},
    {L"--decimal", nullptr, &Options::decimal, nullptr, nullptr, L"read", L"read: values in decimal"},
    {L"--bits", nullptr, nullptr, &Options::bits, L"HIGH:LOW", L"read",
     L"read: only bits HIGH to LOW of each value (msr: of the 64-bit value)"},
    {L"--yes", L"-y", &Options::yes, nullptr, nullptr, L"write",
     L"write without asking (needed when not at a console)"},
    {L"--mask", nullptr, nullptr, &Options::mask, L"M", L"write",
     L"write only the bits set in M: read, merge, write, read back"},
    {L"--read-back", nullptr, &Options::readBack, nullptr, nullptr, L"write",
     L"write: read the register back and print it"},
    {L"--range", nullptr, nullptr, &Options::range, L"FIRST-LAST", L"dump monitor",
     L"only the registers FIRST to LAST"},
    {L"--extended", nullptr, &Options::extended, nullptr, nullptr, L"dump monitor",
     L"pci: the 4096-byte extended configuration space"},
    {L"--interval", nullptr, nullptr, &Options::interval, L"MS", L"monitor",
     L"monitor: milliseconds between samples (default 1000)"},
    {L"--count", nullptr, nullptr, &Options::count, L"N", L"monitor",
     L"monitor: stop after N samples (default: at Ctrl-C)"},
    {L"--record", nullptr, nullptr, &Options::record, L"FILE", L"monitor",
     L"monitor: also write the samples to FILE as a recording"},
    {.name = L"--profile", .shortName = nullptr, .flag = nullptr, .value = &Options::profile, .valueName = L"FILE",
     .commands = L"sensors monitor", .help = L"the board profile that names the registers (a map only)"},
    {.name = L"--labels", .shortName = nullptr, .flag = &Options::labels, .value = nullptr, .valueName = nullptr,
     .commands = L"monitor", .help = L"monitor: under each table, the names the board's profile gives its registers"},
    {L"--version", nullptr, &Options::version, nullptr, nullptr, L"", L"velmctl's and the library's versions"},
    {L"--help", L"-h", &Options::help, nullptr, nullptr, nullptr, L"this help, or a command's"},
};

const OptionRow* FindOption(std::wstring_view name)
{
    for (const OptionRow& row : kOptions)
        if (name == row.name || (row.shortName && name == row.shortName)) return &row;
    return nullptr;
}

std::vector<std::wstring> CommandsOf(const OptionRow& row)
{
    std::vector<std::wstring> commands;
    std::wstring_view list = row.commands;
    while (!list.empty()) {
        const size_t end = std::min(list.find(L' '), list.size());
        commands.emplace_back(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return commands;
}

bool TakesOption(const OptionRow& row, const std::wstring& command)
{
    if (!row.commands) return true;
    const std::vector<std::wstring> commands = CommandsOf(row);
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// "dump and monitor", "read, write and dump".
std::wstring CommandList(const OptionRow& row)
{
    const std::vector<std::wstring> commands = CommandsOf(row);
    std::wstring list;
    for (size_t i = 0; i < commands.size(); ++i)
        list += (i == 0 ? L"" : i + 1 == commands.size() ? L" and " : L", ") + commands[i];
    return list;
}

std::wstring HelpLine(const OptionRow& row)
{
    std::wstring text = L"  ";
    if (row.shortName) text += std::wstring(row.shortName) + L", ";
    text += row.name;
    if (row.valueName) text += std::wstring(L" ") + row.valueName;
    return Padded(text, 24) + row.help + L'\n';
}

}  // namespace

Options ParseOptions(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::wstring word = argv[i];
        if (!word.starts_with(L"-")) {
            options.words.push_back(word);
            continue;
        }
        std::optional<std::wstring> attached;
        if (const size_t equals = word.find(L'='); equals != std::wstring::npos) {
            attached = word.substr(equals + 1);
            word.resize(equals);
        }
        const OptionRow* row = FindOption(word);
        if (!row) throw UsageError{L"unknown option " + word};
        if (row->flag) {
            if (attached) throw UsageError{word + L" takes no value"};
            options.*(row->flag) = true;
            continue;
        }
        if (!attached && i + 1 == argc) throw UsageError{word + L" needs a value: " + word + L" " + row->valueName};
        options.*(row->value) = attached ? *attached : std::wstring(argv[++i]);
    }
    return options;
}

void CheckOptionsFor(const Options& options, const std::wstring& command)
{
    for (const OptionRow& row : kOptions) {
        const bool given = row.flag ? options.*(row.flag) : (options.*(row.value)).has_value();
        if (given && !TakesOption(row, command))
            throw UsageError{std::wstring(row.name) + L" is for " + CommandList(row)};
    }
    if (options.json && options.csv) throw UsageError{L"--json and --csv exclude each other"};
}

std::wstring OptionsHelp()
{
    std::wstring help;
    for (const OptionRow& row : kOptions) help += HelpLine(row);
    return help;
}

std::wstring OptionsHelpFor(const std::wstring& command)
{
    std::wstring help;
    for (const OptionRow& row : kOptions)
        if (row.commands && TakesOption(row, command)) help += HelpLine(row);
    if (help.empty()) return help;
    return L"options of its own (--simulate, --trace, --threaded and --help go with every command):\n" + help;
}
