/*
 * Translates between command-line words and VelmdOptions, in both directions. ParseVelmdOptions
 * looks each word up in the table of options that take a value, then among the flags and commands,
 * and checks the combinations once all words are read. OptionWords writes the options back as
 * words that the parser accepts, so a new option has to be added to both. Bad input ends in a
 * UsageError whose text is meant for the user, and no partly filled options are returned.
 */
#include "options.h"

#include "wide_text.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

namespace {

// Words that are commands; the two with dashes are here too, so they count as the one command a
// line may have.
const std::map<std::string, Command> kCommands = {
    {"run", Command::Run},
    {"install", Command::Install},
    {"uninstall", Command::Uninstall},
    {"service", Command::Service},
    {"help", Command::Help},
    {"--help", Command::Help},
    {"--version", Command::Version},
    {"check-control", Command::CheckControl},
};

// Takes a decimal number of seconds within least and most, both included, and returns
// milliseconds; what is left below one is dropped. "1.5" gives 1500 and "0.1004" gives 100.
std::chrono::milliseconds Seconds(const std::string& option, const std::string& text, double least, double most)
{
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The end must be the end of the text, so "5s" is refused, as is an empty text. The range is
    // tested as a negated "inside", because NaN fails every comparison and would slip through a
    // test for "outside".
    if (error != std::errc() || end != text.data() + text.size() || !(seconds >= least && seconds <= most)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", least, most);
        throw UsageError(option + " takes seconds from " + range + ", not \"" + text + "\"");
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

struct ValueOption {
    const char* name;
    std::function<void(VelmdOptions&, const std::string&)> set;
};

// The options that take a value, each with the function that stores it. The table is built on the
// first call and lives until the process ends, so the pointers FindValueOption returns stay valid.
const std::vector<ValueOption>& ValueOptions()
{
    static const std::vector<ValueOption> options = {
        {"--profile", [](VelmdOptions& o, const std::string& v) { o.profile = v; }},
        {"--listen", [](VelmdOptions& o, const std::string& v) { o.listen = ParseListenAddress(v); }},
        {"--min-interval",
         [](VelmdOptions& o, const std::string& v) { o.minInterval = Seconds("--min-interval", v, 0, 3600); }},
        {"--read-timeout",
         [](VelmdOptions& o, const std::string& v) { o.readTimeout = Seconds("--read-timeout", v, 0.1, 600); }},
        {"--request-timeout",
         [](VelmdOptions& o, const std::string& v) { o.requestTimeout = Seconds("--request-timeout", v, 0.1, 600); }},
        {"--idle-timeout",
         [](VelmdOptions& o, const std::string& v) { o.idleTimeout = Seconds("--idle-timeout", v, 0.1, 3600); }},
        {"--history",
         [](VelmdOptions& o, const std::string& v) {
             // Seconds gives milliseconds and the history is kept in whole seconds: "90.5" becomes
             // 90500 and then 90.
             o.historySeconds = unsigned(Seconds("--history", v, 60, 86400).count() / 1000);
         }},
        {"--log", [](VelmdOptions& o, const std::string& v) { o.log = v; }},
        {"--control", [](VelmdOptions& o, const std::string& v) { o.control = v; }},
        {"--token-file", [](VelmdOptions& o, const std::string& v) { o.tokenFile = v; }},
        {"--supervised-by", [](VelmdOptions& o, const std::string& v) { o.supervisedBy = v; }},
    };
    return options;
}

// Null means only that the word takes no value: it may still be a flag or a command.
const ValueOption* FindValueOption(const std::string& name)
{
    for (const ValueOption& option : ValueOptions())
        if (name == option.name) return &option;
    return nullptr;
}

// The reverse of Seconds, using integers so that nothing is lost in rounding.
std::string SecondsText(std::chrono::milliseconds value)
{
    const long long ms = value.count();
    // Adding 1000 and cutting the first digit keeps the leading zeros of the fraction: 2050 ms has
    // the rest 50, 1050 becomes "050", and the result is "2.050". Whole seconds get no point: 2000
    // gives "2".
    return std::to_string(ms / 1000) + (ms % 1000 ? "." + std::to_string(1000 + ms % 1000).substr(1) : "");
}

}  // namespace

ListenAddress ParseListenAddress(const std::string& text)
{
    // The last colon divides host and port, since an IPv6 address has colons of its own:
    // "[::1]:9723" splits into "[::1]" and "9723".
    const size_t colon = text.rfind(':');
    const std::string problem = "--listen takes ADDRESS:PORT (127.0.0.1:9723, [::1]:9723), not \"" + text + "\"";
    if (colon == std::string::npos || colon == 0) throw UsageError(problem);
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // The brackets need at least one character between them, so "[]:9723" is refused. They are
        // stripped here, and OptionWords puts them back.
        if (host.size() < 3 || host.back() != ']') throw UsageError(problem);
        host = host.substr(1, host.size() - 2);
    }
    // Parsed into an unsigned wider than the port, so that 65536 is seen as too large instead of
    // wrapping to 0.
    unsigned port = 0;
    const char* digits = text.data() + colon + 1;
    const auto [end, error] = std::from_chars(digits, text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || digits == end || port > 65535)
        throw UsageError(problem);
    return {host, uint16_t(port)};
}

// Words are handled from left to right and a repeated option overwrites the earlier value. Without
// a command the default, Run, stays.
VelmdOptions ParseVelmdOptions(const std::vector<std::string>& words)
{
    VelmdOptions options;
    bool commandSeen = false;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i], value;
        const size_t equals = word.find('=');
        // Only a word starting with two dashes is split, and at its first equals sign: "--log=a=b"
        // gives the option --log and the value "a=b".
        const bool inline_value = word.starts_with("--") && equals != std::string::npos;
        if (inline_value) {
            value = word.substr(equals + 1);
            word = word.substr(0, equals);
        }
        if (const ValueOption* option = FindValueOption(word)) {
            if (!inline_value) {
                if (i + 1 == words.size()) throw UsageError(word + " needs a value");
                // The next word is the value whatever it looks like, even if it starts with
                // dashes; the increment keeps the loop from reading it again as an option.
                value = words[++i];
            }
            // Flags below must come without "=": "--simulate=1" matches none of the branches and
            // is reported as an unknown option.
            option->set(options, value);
        } else if (word == "--simulate" && !inline_value) {
            options.simulate = true;
        } else if (word == "--allow-remote" && !inline_value) {
            options.allowRemote = true;
        } else if (word == "--dry-run" && !inline_value) {
            // The file of check-control is tested before the commands, so a file called "run" is
            // taken as the file. This works only after check-control itself was read, and only
            // while no control file is set.
            options.dryRun = true;
        } else if (options.command == Command::CheckControl && !options.control && !word.starts_with("-")) {
            options.control = word;
        } else if (const auto command = kCommands.find(word); command != kCommands.end() && !commandSeen) {
            options.command = command->second;
            // A second command falls through to the error below.
            commandSeen = true;
        } else {
            throw UsageError("unknown " + std::string(word.starts_with("-") ? "option" : "command") + " \"" + word +
                             "\" (velmd help)");
        }
    }
    // The combinations are checked after the loop, so the order of the options on the line does
    // not matter.
    if (options.simulate && options.profile) throw UsageError("--simulate and --profile exclude each other");
    if (options.command == Command::CheckControl && !options.control)
        throw UsageError("check-control needs the control file: velmd check-control FILE");
    if ((options.dryRun || options.tokenFile) && !options.control)
        throw UsageError(std::string(options.dryRun ? "--dry-run" : "--token-file") + " needs --control FILE");
    // Help, Version and Uninstall do without a board, so they need neither --profile nor
    // --simulate.
    const bool readsBoard = options.command == Command::Run || options.command == Command::Install ||
                            options.command == Command::Service || options.command == Command::CheckControl;
    if (readsBoard && !options.simulate && !options.profile)
        throw UsageError("a real board needs --profile FILE, a map of its sensors (or --simulate)");
    return options;
}

// Parsing the result gives the same options, except for the command and supervisedBy, which are
// not written. The times and the address are written even at their defaults, so the words do not
// depend on what a later default may be. Words are not quoted here; joining them into one command
// line needs that done.
std::vector<std::string> OptionWords(const VelmdOptions& options)
{
    const VelmdOptions defaults;
    std::vector<std::string> words;
    if (options.simulate) words.push_back("--simulate");
    if (options.profile) words.insert(words.end(), {"--profile", *options.profile});
    // A colon in the host means IPv6, which needs its brackets again: host "::1" and port 9723
    // give "[::1]:9723".
    const bool v6 = options.listen.host.find(':') != std::string::npos;
    words.insert(words.end(), {"--listen", (v6 ? "[" + options.listen.host + "]" : options.listen.host) + ":" +
                                               std::to_string(options.listen.port)});
    if (options.allowRemote) words.push_back("--allow-remote");
    const std::pair<const char*, std::chrono::milliseconds> times[] = {
        {"--min-interval", options.minInterval},
        {"--read-timeout", options.readTimeout},
        {"--request-timeout", options.requestTimeout},
        {"--idle-timeout", options.idleTimeout},
        {"--history", std::chrono::seconds(options.historySeconds)},
    };
    for (const auto& [name, value] : times) words.insert(words.end(), {name, SecondsText(value)});
    if (options.log) words.insert(words.end(), {"--log", *options.log});
    if (options.control) words.insert(words.end(), {"--control", *options.control});
    if (options.dryRun) words.push_back("--dry-run");
    if (options.tokenFile) words.insert(words.end(), {"--token-file", *options.tokenFile});
    return words;
}

// Relative paths are resolved against the current folder of this process, so this must run where
// the user typed them. The files need not exist.
VelmdOptions WithAbsolutePaths(VelmdOptions options)
{
    for (std::optional<std::string>* path : {&options.profile, &options.log, &options.control, &options.tokenFile}) {
        std::error_code error;
        // An unset option goes through as an empty path, and its result is not used. If a path
        // cannot be resolved, it stays as it was given.
        const std::filesystem::path absolute = std::filesystem::absolute(WideOf(path->value_or("")), error);
        if (*path && !error) **path = Utf8Of(absolute.wstring());
    }
    return options;
}

// The defaults are typed into the text, so a change to one in VelmdOptions has to be made here as
// well. The percent signs are literal: the text must not be used as a printf format.
std::string VelmdHelp()
{
    return "velmd: the board's sensors as a service (Prometheus metrics, a JSON API, a live dashboard)\n"
           "\n"
           "  velmd run [OPTIONS]        serve in the foreground until Ctrl-C\n"
           "  velmd install [OPTIONS]    register the service \"velmd\", which then serves with OPTIONS\n"
           "  velmd uninstall            remove the service\n"
           "  velmd check-control FILE   check a fan control file against the board (docs/fan-control.md)\n"
           "  velmd --version            the versions of velmd and VELM_WMI.dll\n"
           "\n"
           "  --simulate                 the simulated board (VELMSIM_BOARD names its profile)\n"
           "  --profile FILE             a real board, its sensors named by the board profile FILE\n"
           "  --listen ADDRESS:PORT      where to listen (default 127.0.0.1:9723)\n"
           "  --allow-remote             allow an ADDRESS other than a loopback one\n"
           "  --min-interval SECONDS     requests within this share one board read (default 1)\n"
           "  --read-timeout SECONDS     a board read taking longer is reported as hanging (default 2)\n"
           "  --request-timeout SECONDS  a request must arrive whole within this (default 10)\n"
           "  --idle-timeout SECONDS     an idle connection is closed after this (default 30)\n"
           "  --history SECONDS          readings kept for /api/history, one a second (default 3600)\n"
           "  --log FILE                 the log file (the service's default: velmd.log in\n"
           "                             %ProgramData%\\velmd)\n"
           "  --control FILE             control the fans as FILE says; every fan goes back to the\n"
           "                             firmware when velmd stops or its control process dies\n"
           "  --dry-run                  with --control: log the duties, write nothing\n"
           "  --token-file FILE          with --control: steering over HTTP (PUT /api/fans/duty,\n"
           "                             /api/fans/curve) for requests with the token of FILE\n";
}
