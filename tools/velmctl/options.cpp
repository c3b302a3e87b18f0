/*
 * One table drives the parsing, the check per command, the help and the rebuilding of a command
 * line. Each row points at the Options member it sets, so the parser has no code for single
 * options. ParseOptions fills an Options without regard to the command; CheckOptionsFor then holds
 * what was given against the command's name. Values stay text throughout. The table's order is
 * also the order of the help lines and the rebuilt options, and decides which misplaced option is
 * reported first.
 */
#include "options.h"

#include <algorithm>
#include <vector>

namespace {

// A row sets either flag or value. The code tests flag and otherwise goes through value, so a row
// with neither would use a null member pointer. A row with value also needs valueName, which the
// message about a missing value appends.
struct OptionRow {
    const wchar_t* name = nullptr;
    const wchar_t* shortName = nullptr;
    bool Options::*flag = nullptr;                          // a flag sets this, or
    std::optional<std::wstring> Options::*value = nullptr;  // an option with a value sets this
    const wchar_t* valueName = nullptr;
    const wchar_t* commands = nullptr;  // the commands that take it, blank-separated; null: all
    const wchar_t* help = nullptr;
};

const OptionRow kOptions[] = {
    {.name = L"--simulate",
     .flag = &Options::simulate,
     .help = L"use the simulated firmware (velmsim.dll beside velmctl.exe, or in a kit ..\\sim\\)"},
    {.name = L"--trace",
     .flag = &Options::trace,
     .help = L"print the library's diagnostic lines to stderr as they happen"},
    {.name = L"--threaded", .flag = &Options::threaded, .help = L"go through the _thread exports where there are any"},
    {.name = L"--json",
     .flag = &Options::json,
     .commands = L"probe read write dump monitor report sensors fan",
     .help = L"JSON output (monitor: JSON lines, one object per sample, then the summary)"},
    {.name = L"--csv",
     .flag = &Options::csv,
     .commands = L"dump monitor",
     .help = L"CSV output: dump one row per register, monitor one row per sample"},
    {.name = L"--decimal", .flag = &Options::decimal, .commands = L"read", .help = L"read: values in decimal"},
    {.name = L"--bits",
     .value = &Options::bits,
     .valueName = L"HIGH:LOW",
     .commands = L"read",
     .help = L"read: only bits HIGH to LOW of each value (msr: of the 64-bit value)"},
    {.name = L"--yes",
     .shortName = L"-y",
     .flag = &Options::yes,
     .commands = L"write fan",
     .help = L"write without asking (needed when not at a console)"},
    {.name = L"--mask",
     .value = &Options::mask,
     .valueName = L"M",
     .commands = L"write",
     .help = L"write only the bits set in M: read, merge, write, read back"},
    {.name = L"--read-back",
     .flag = &Options::readBack,
     .commands = L"write",
     .help = L"write: read the register back and print it"},
    {.name = L"--range",
     .value = &Options::range,
     .valueName = L"FIRST-LAST",
     .commands = L"dump monitor",
     .help = L"only the registers FIRST to LAST"},
    {.name = L"--extended",
     .flag = &Options::extended,
     .commands = L"dump monitor",
     .help = L"pci: the 4096-byte extended configuration space"},
    {.name = L"--interval",
     .value = &Options::interval,
     .valueName = L"MS",
     .commands = L"monitor",
     .help = L"monitor: milliseconds between samples (default 1000)"},
    {.name = L"--count",
     .value = &Options::count,
     .valueName = L"N",
     .commands = L"monitor",
     .help = L"monitor: stop after N samples (default: at Ctrl-C)"},
    {.name = L"--record",
     .value = &Options::record,
     .valueName = L"FILE",
     .commands = L"monitor",
     .help = L"monitor: also write the samples to FILE as a recording"},
    {.name = L"--profile",
     .value = &Options::profile,
     .valueName = L"FILE",
     .commands = L"sensors monitor fan",
     .help = L"the board profile that names the registers (a map only)"},
    {.name = L"--labels",
     .flag = &Options::labels,
     .commands = L"monitor",
     .help = L"monitor: under each table, the names the board's profile gives its registers"},
    {.name = L"--version", .flag = &Options::version, .commands = L"", .help = L"velmctl's and the library's versions"},
    {.name = L"--help", .shortName = L"-h", .flag = &Options::help, .help = L"this help, or a command's"},
};

// Names must match in full, with no abbreviations. The long and the short form lead to the same
// row, so later messages and rebuilt words can use the long name for both.
const OptionRow* FindOption(std::wstring_view name)
{
    for (const OptionRow& row : kOptions)
        if (name == row.name || (row.shortName && name == row.shortName)) return &row;
    return nullptr;
}

std::vector<std::wstring> CommandsOf(const OptionRow& row)
{
    std::vector<std::wstring> commands;
    // A view cannot be made from a null pointer, so callers must first rule out a row whose
    // commands is null.
    std::wstring_view list = row.commands;
    while (!list.empty()) {
        // At the last word find gives npos, which min turns into the length; the second min keeps
        // the removal from passing the end. "dump monitor" loses 5 characters after "dump", then 7
        // after "monitor", and the loop ends.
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
    // CheckOptionsFor asks for this list only after TakesOption has refused the command, so
    // commands is not null here.
    const std::vector<std::wstring> commands = CommandsOf(row);
    std::wstring list;
    // The separator goes before each name. Testing for the first name before the last keeps a
    // single command free of " and ".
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
    // The help starts at column 24: "  --range FIRST-LAST" has 20 characters and gets four blanks.
    return Padded(text, 24) + row.help + L'\n';
}

}  // namespace

std::wstring Padded(std::wstring text, size_t width)
{
    // The two extra characters keep the columns apart when text nearly fills the width: 23
    // characters with a width of 24 become 25.
    text.resize(std::max(text.size() + 2, width), L' ');
    return text;
}

Options ParseOptions(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::wstring word = argv[i];
        // A lone "-" counts as an option too, and is refused as unknown.
        if (!word.starts_with(L"-")) {
            options.words.push_back(word);
            continue;
        }
        std::optional<std::wstring> attached;
        // Only the first "=" splits, so "--record=a=b" gives the value "a=b". "--record=" attaches
        // an empty value, which still counts as given and leaves the next word alone.
        if (const size_t equals = word.find(L'='); equals != std::wstring::npos) {
            attached = word.substr(equals + 1);
            word.resize(equals);
        }
        const OptionRow* row = FindOption(word);
        if (!row) throw UsageError{L"unknown option " + word};
        if (row->flag) {
            // Refusing a value here keeps "--json=false" from switching JSON on.
            if (attached) throw UsageError{word + L" takes no value"};
            options.*(row->flag) = true;
            continue;
        }
        // A value is missing only at the end of the command line; otherwise the next word is
        // taken, whatever it starts with.
        if (!attached && i + 1 == argc) throw UsageError{word + L" needs a value: " + word + L" " + row->valueName};
        // ++i consumes the value, so the loop does not see it again as a word. When an option is
        // repeated, the last value stands.
        options.*(row->value) = attached ? *attached : std::wstring(argv[++i]);
    }
    return options;
}

std::vector<std::wstring> OptionWords(const Options& options)
{
    std::vector<std::wstring> words;
    for (const OptionRow& row : kOptions) {
        if (row.flag && options.*(row.flag)) words.emplace_back(row.name);
        // Joining with "=" keeps name and value in one word, so a value that is empty, starts with
        // "-" or holds another "=" is parsed back unchanged.
        if (row.value && options.*(row.value)) words.push_back(std::wstring(row.name) + L"=" + *(options.*(row.value)));
    }
    words.insert(words.end(), options.words.begin(), options.words.end());
    return words;
}

void CheckOptionsFor(const Options& options, const std::wstring& command)
{
    for (const OptionRow& row : kOptions) {
        // An option with a value counts as given even when the value is empty.
        const bool given = row.flag ? options.*(row.flag) : (options.*(row.value)).has_value();
        if (given && !TakesOption(row, command))
            throw UsageError{std::wstring(row.name) + L" is for " + CommandList(row)};
    }
    // dump and monitor take both options, so the check by row lets the pair through.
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
    // Rows for every command are left out here, although TakesOption accepts them; the heading
    // below names them instead.
    for (const OptionRow& row : kOptions)
        if (row.commands && TakesOption(row, command)) help += HelpLine(row);
    // A command without options of its own gets no heading either.
    if (help.empty()) return help;
    return L"options of its own (--simulate, --trace, --threaded and --help go with every command):\n" + help;
}
