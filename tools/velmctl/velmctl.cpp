#include "velmctl.h"

#include "commands.h"
#include "session.h"

#include <algorithm>
#include <ostream>

namespace {

struct OptionFlag {
    const wchar_t* name;
    bool Options::*flag;
    const wchar_t* help;
};

const OptionFlag kOptions[] = {
    {L"--simulate", &Options::simulate, L"use the simulated firmware (velmsim.dll beside velmctl.exe)"},
    {L"--trace", &Options::trace, L"print the library's diagnostic lines to stderr as they happen"},
    {L"--threaded", &Options::threaded, L"go through the _thread exports where there are any"},
    {L"--json", &Options::json, L"JSON output, for probe, read and report"},
    {L"--read-back", &Options::readBack, L"write: read the register back and print it"},
    {L"--help", &Options::help, L"this help, or a command's"},
};

// Options may stand anywhere: no argument of a command starts with "-".
Options ParseOptions(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::wstring word = argv[i];
        if (word == L"-h") {
            options.help = true;
            continue;
        }
        if (!word.starts_with(L"-")) {
            options.words.push_back(word);
            continue;
        }
        const OptionFlag* known = nullptr;
        for (const OptionFlag& option : kOptions)
            if (word == option.name) known = &option;
        if (!known) throw UsageError{L"unknown option " + word};
        options.*(known->flag) = true;
    }
    return options;
}

std::wstring Padded(std::wstring text, size_t width)
{
    text.resize(std::max(text.size() + 2, width), L' ');
    return text;
}

void PrintOverallHelp(std::wostream& out)
{
    out << L"usage: velmctl [OPTIONS] COMMAND [ARGS...]\n"
           L"Reads and writes motherboard registers through the firmware's VELMHW interface (VELM_WMI.dll).\n\n"
           L"commands:\n";
    for (const Command& command : Commands())
        out << L"  " << Padded(std::wstring(command.name) + L" " + command.synopsis, 30) << command.summary << L'\n';
    out << L"  " << Padded(L"help [COMMAND]", 30) << L"this help, or a command's\n\noptions:\n";
    for (const OptionFlag& option : kOptions) out << L"  " << Padded(option.name, 14) << option.help << L'\n';
    out << L"\nNumbers are decimal or 0x-hex.\n"
           L"Exit status: 0 done, 1 a call failed, 2 bad arguments, 3 the firmware interface is not usable.\n";
}

void PrintCommandHelp(std::wostream& out, const Command& command)
{
    out << L"usage: velmctl [OPTIONS] " << command.name << L" " << command.synopsis << L'\n' << command.summary << L".\n";
    if (command.details) out << command.details();
}

int RunHelp(std::wostream& out, const std::vector<std::wstring>& words)
{
    if (words.size() > 2) throw UsageError{L"usage: velmctl help [COMMAND]"};
    if (words.size() == 1) {
        PrintOverallHelp(out);
        return kExitOk;
    }
    const Command* command = FindCommand(words[1]);
    if (!command) throw UsageError{L"no such command: " + words[1]};
    PrintCommandHelp(out, *command);
    return kExitOk;
}

int Dispatch(const Options& options, std::wostream& out, std::wostream& err)
{
    if (options.words.empty()) {
        if (options.help) {
            PrintOverallHelp(out);
            return kExitOk;
        }
        throw UsageError{L"which command? (velmctl help)"};
    }
    if (options.words[0] == L"help") return RunHelp(out, options.words);
    const Command* command = FindCommand(options.words[0]);
    if (!command) throw UsageError{L"unknown command \"" + options.words[0] + L"\" (velmctl help)"};
    if (options.help) {
        PrintCommandHelp(out, *command);
        return kExitOk;
    }
    if (options.json && !command->takesJson) throw UsageError{L"--json is for probe, read and report"};
    if (options.readBack && command->name != std::wstring_view(L"write"))
        throw UsageError{L"--read-back is for write"};
    Session session(options, out, err);
    return command->run(session, std::span(options.words).subspan(1));
}

}  // namespace

int RunVelmctl(int argc, wchar_t** argv, std::wostream& out, std::wostream& err)
{
    try {
        const Options options = ParseOptions(argc, argv);
        return Dispatch(options, out, err);
    } catch (const UsageError& error) {
        err << L"velmctl: " << error.message << L'\n';
        return kExitUsage;
    }
}
