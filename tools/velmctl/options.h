// The options of velmctl, one row each: what they set, which commands take
// them, and their help.  Plain C++, no Windows header, so the parser also
// builds natively under the fuzzer.
#pragma once

#include "usage_error.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

struct Options {
    bool simulate = false;
    bool trace = false;
    bool threaded = false;
    bool json = false;
    bool csv = false;
    bool readBack = false;
    bool yes = false;
    bool extended = false;
    bool decimal = false;
    bool version = false;
    bool help = false;
    bool labels = false;
    // Options with a value, as typed: each command checks its own.
    std::optional<std::wstring> interval;
    std::optional<std::wstring> count;
    std::optional<std::wstring> range;
    std::optional<std::wstring> mask;
    std::optional<std::wstring> bits;
    std::optional<std::wstring> record;
    std::optional<std::wstring> profile;
    std::vector<std::wstring> words;  // the command and its arguments

    bool operator==(const Options&) const = default;
};

using Args = std::span<const std::wstring>;

// Options may stand anywhere: no argument of a command starts with "-".
// A value follows its option as the next word or after "=".
Options ParseOptions(int argc, wchar_t** argv);

// Words that ParseOptions turns back into these options: every option set
// (a value after "="), then the command and its arguments.
std::vector<std::wstring> OptionWords(const Options& options);

// Refuses the options that the command does not take.
void CheckOptionsFor(const Options& options, const std::wstring& command);

// text and blanks up to width, or two blanks past text: a help column.
std::wstring Padded(std::wstring text, size_t width);

// The option list of the overall help.
std::wstring OptionsHelp();
// The lines of the options that command takes, for its own help.
std::wstring OptionsHelpFor(const std::wstring& command);
