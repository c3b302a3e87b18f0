/*
 * Turns an argument list into an exit status. Version and help are answered at once; otherwise the
 * first word picks a command, which runs in a fresh Session with the remaining words. A UsageError
 * thrown on the way ends as one line on err and kExitUsage, while other exceptions pass through to
 * the caller.
 */
#include "velmctl.h"

#include "commands.h"
#include "options.h"
#include "session.h"
#include "simulation.h"

#include <ostream>

namespace {

int Dispatch(const Options& options, std::wostream& out, std::wostream& err, const Surroundings& surroundings)
{
    if (options.version) {
        if (!options.words.empty()) throw UsageError{L"--version takes no command"};
        PrintVersion(out);
        return kExitOk;
    }
    if (options.words.empty()) {
        if (options.help) {
            PrintOverallHelp(out);
            return kExitOk;
        }
        throw UsageError{L"which command? (velmctl help)"};
    }
    const Command* command = FindCommand(options.words[0]);
    if (!command) throw UsageError{L"unknown command \"" + options.words[0] + L"\" (velmctl help)"};
    if (options.help) {
        PrintCommandHelp(out, *command);
        return kExitOk;
    }
    // Comes after --help, which is answered without this check, and before the Session, so that an
    // option the command does not take stops the run before it starts.
    CheckOptionsFor(options, command->name);
    Session session(options, out, err, surroundings);
    const int status = command->run(session, std::span(options.words).subspan(1));
    ReportLaterBoardProblems(err);
    return status;
}

}  // namespace

int RunVelmctl(int argc, wchar_t** argv, std::wostream& out, std::wostream& err, const Surroundings& surroundings)
{
    try {
        const Options options = ParseOptions(argc, argv);
        return Dispatch(options, out, err, surroundings);
    } catch (const UsageError& error) {
        err << L"velmctl: " << error.message << L'\n';
        return kExitUsage;
    }
}
