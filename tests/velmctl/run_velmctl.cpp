/*
 * Calls RunVelmctl directly with string streams and a Surroundings whose callbacks read and change
 * the TestSurroundings object. A test sets that object up through the chained setters, passes it
 * to Velmctl, then checks the returned status and text and the object's counters. The wait
 * callback moves both the test's own clock and the board's, so the two advance together. The
 * counters and the clock carry over when one object serves several runs.
 */
#include "velmctl/run_velmctl.h"

#include "support/sim_records.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Every velmctl test runs on a frozen board clock: the board moves only when
// velmctl waits or the test advances it.
class FrozenBoardClock : public testing::Environment {
public:
    void SetUp() override { VelmSim_FreezeClock(TRUE); }
};

// Registered during static initialisation, so SetUp runs before the first test. googletest owns
// the object and deletes it.
const testing::Environment* const kFrozenBoardClock = testing::AddGlobalTestEnvironment(new FrozenBoardClock);

}  // namespace

TestSurroundings::TestSurroundings()
{
    surroundings_.console.readLine = [this]() -> std::optional<std::wstring> {
        ++prompts_;
        // Running out of typed lines answers as end of input, so a prompt too many cannot hang the
        // test. The prompt is counted either way.
        if (typed_.empty()) return std::nullopt;
        std::wstring line = typed_.front();
        typed_.pop_front();
        return line;
    };
    surroundings_.console.moveUp = [this](std::wostream&, unsigned) { ++movesUp_; };
    surroundings_.clock.nowMs = [this] {
        const uint64_t now = nowMs_;
        // The cost is added after the value is taken: with a cost of 5, successive readings give
        // 0, 5, 10.
        nowMs_ += readingCostMs_;
        return now;
    };
    surroundings_.clock.wait = [this](uint32_t ms) {
        // Counting starts at 1, so interruptAtWait_ 0 does not match. An interrupted wait moves
        // neither clock and skips the step.
        if (++waits_ == interruptAtWait_) return false;
        if (atEachWait_) atEachWait_(waits_);
        nowMs_ += ms;
        VelmSim_AdvanceClock(ms);
        return true;
    };
}

TestSurroundings& TestSurroundings::AtConsole(bool colour)
{
    Console& console = surroundings_.console;
    console.inputIsConsole = console.outputIsConsole = console.errorIsConsole = true;
    console.colour = colour;
    return *this;
}

TestSurroundings& TestSurroundings::Typing(std::vector<std::wstring> lines)
{
    typed_.assign(lines.begin(), lines.end());
    return *this;
}

TestSurroundings& TestSurroundings::ReadingsTake(uint64_t ms)
{
    readingCostMs_ = ms;
    return *this;
}

TestSurroundings& TestSurroundings::InterruptAtWait(unsigned waits)
{
    interruptAtWait_ = waits;
    return *this;
}

TestSurroundings& TestSurroundings::AtEachWait(std::function<void(unsigned wait)> step)
{
    atEachWait_ = std::move(step);
    return *this;
}

VelmctlRun Velmctl(std::vector<std::wstring> args, const TestSurroundings& surroundings)
{
    args.insert(args.begin(), L"velmctl");
    std::vector<wchar_t*> argv;
    // argv points into the strings of args, so args must not grow or move its elements after this.
    for (std::wstring& arg : args) argv.push_back(arg.data());
    std::wostringstream out;
    std::wostringstream err;
    const int status = RunVelmctl(static_cast<int>(argv.size()), argv.data(), out, err, surroundings.Get());
    return {status, Narrow(out.str()), Narrow(err.str())};
}

VelmctlRun Velmctl(std::vector<std::wstring> args)
{
    return Velmctl(std::move(args), TestSurroundings());
}

std::vector<std::wstring> Prefixed(std::vector<std::wstring> prefix, const std::vector<std::wstring>& args)
{
    prefix.insert(prefix.end(), args.begin(), args.end());
    return prefix;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

void ExpectOutputParts(std::span<const OutputParts> cases)
{
    for (const OutputParts& c : cases) {
        const VelmctlRun run = Velmctl(c.args);
        EXPECT_EQ(run.status, kExitOk);
        for (const char* part : c.parts) EXPECT_TRUE(Contains(run.out, part)) << part << " in\n" << run.out;
    }
}

std::filesystem::path WriteFile(const std::string& name, const std::string& text)
{
    // The process id keeps test processes running side by side apart; a second call with the same
    // name overwrites the file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velmctl_" + std::to_string(GetCurrentProcessId()) + "_" + name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
