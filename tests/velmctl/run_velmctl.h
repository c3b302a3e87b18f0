// Runs velmctl's core in this process and keeps what it printed, with a
// console and a clock the test controls.
#pragma once

#include "velmctl.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct VelmctlRun {
    int status;
    std::string out;
    std::string err;
};

// A console that answers with the lines given, a clock that moves only
// when velmctl waits (and then steps the simulated board's clock with it).
class TestSurroundings {
public:
    TestSurroundings();
    TestSurroundings(const TestSurroundings&) = delete;
    TestSurroundings& operator=(const TestSurroundings&) = delete;
    // Standard input, output and error all a console; colour or not.
    TestSurroundings& AtConsole(bool colour = false);
    TestSurroundings& Typing(std::vector<std::wstring> lines);
    // Every clock reading moves the clock on by that much (a slow firmware).
    TestSurroundings& ReadingsTake(uint64_t ms);
    // The wait after that many waits reports Ctrl-C.
    TestSurroundings& InterruptAtWait(unsigned waits);
    // Calls step with the wait's number (from 1) at each wait: what the
    // test changes between two samples.
    TestSurroundings& AtEachWait(std::function<void(unsigned wait)> step);

    const Surroundings& Get() const { return surroundings_; }
    uint64_t NowMs() const { return nowMs_; }
    unsigned MovesUp() const { return movesUp_; }
    unsigned Prompts() const { return prompts_; }

private:
    Surroundings surroundings_;
    std::deque<std::wstring> typed_;
    uint64_t nowMs_ = 0;
    uint64_t readingCostMs_ = 0;
    unsigned waits_ = 0;
    unsigned interruptAtWait_ = 0;  // 0: never
    std::function<void(unsigned wait)> atEachWait_;
    unsigned movesUp_ = 0;
    unsigned prompts_ = 0;
};

// args: what follows the program name.  Nothing is a console.
VelmctlRun Velmctl(std::vector<std::wstring> args);
VelmctlRun Velmctl(std::vector<std::wstring> args, const TestSurroundings& surroundings);

// args with prefix in front.
std::vector<std::wstring> Prefixed(std::vector<std::wstring> prefix, const std::vector<std::wstring>& args);

bool Contains(const std::string& text, const std::string& part);

// text in a file of this process's own in the temporary folder, name its end.
std::filesystem::path WriteFile(const std::string& name, const std::string& text);

// A run of velmctl and what its output must hold.
struct OutputParts {
    std::vector<std::wstring> args;
    std::vector<const char*> parts;
};
// Runs each case: every one exits with 0 and prints all its parts.
void ExpectOutputParts(std::span<const OutputParts> cases);
