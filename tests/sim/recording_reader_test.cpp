// The recording reader on its own: what it refuses and where, its line
// limit, and the board profile a recording names.
#include "board/replay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmsim::Replay;
using velmsim::ReplayError;

// The result of a good parse is dropped, and "read" stands for it, so that success and failure can
// be compared as one string.
std::string Problem(const std::string& text)
{
    try {
        Replay::Parse(text);
    } catch (const ReplayError& error) {
        return error.message;
    }
    return "read";
}

// One line of 84 characters without a newline. The tests splice members in after its first brace
// or before its last one, so a key added at the end stands at column 85.
const std::string kSample = R"({"recording":1,"time":0,"device":"ec","selectors":{"BANK":0},"first":0,"values":[7]})";

TEST(RecordingReader, EachMistakeIsToldWithItsLineAndColumn)
{
    const struct {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"a bank the board lacks",
         R"({"recording":1,"time":0,"device":"hwm","selectors":{"BANK":16},"first":0,"values":[7]})",
         "1:60: the selectors of hwm: \"BANK\" is 16, out of range (0 to 15)"},
        {"a logical device the board lacks",
         R"({"recording":1,"time":0,"device":"sio","selectors":{"LDN":32},"first":0,"values":[7]})",
         "1:59: the selectors of sio: \"LDN\" is 32, out of range (0 to 31)"},
        {"two boards",
         kSample.substr(0, 1) + R"("board":"a",)" + kSample.substr(1) + "\n" + kSample.substr(0, 1) +
             R"("board":"b",)" + kSample.substr(1),
         "2:10: the sample names the board profile \"b\", line 1 \"a\""},
        {"an unknown key", kSample.substr(0, kSample.size() - 1) + R"(,"colour":1})",
         "1:85: unknown key \"colour\" in the sample"},
        {"back in time",
         R"({"recording":1,"time":500,"device":"ec","selectors":{"BANK":0},"first":0,"values":[7]})"
         "\n" +
             kSample,
         "2: the samples must follow each other in time"},
        {"only nulls", R"({"recording":1,"time":0,"device":"ec","selectors":{"BANK":0},"first":0,"values":[null]})",
         "the recording holds no register value"},
    };
    // Places differ in detail: samples out of order are told by line alone, and a recording
    // without any value has no place, as the whole of it is at fault.
    for (const auto& c : cases) EXPECT_EQ(Problem(c.text), c.problem) << c.what;
}

// A line at the limit is read; a byte more, and it is refused.
TEST(RecordingReader, ALineAtItsLimitIsReadAndOnePastItIsRefused)
{
    // Spaces before the closing brace fill the line up to the limit and keep it valid JSON.
    const std::string atLimit = kSample.substr(0, kSample.size() - 1) +
                                std::string(velmsim::kMaxRecordingLineBytes - kSample.size(), ' ') + "}";
    ASSERT_EQ(atLimit.size(), velmsim::kMaxRecordingLineBytes);
    // The newline does not count towards the limit. Both samples have time 0, so equal times are
    // in order.
    EXPECT_EQ(Problem(atLimit + "\n" + kSample), "read");
    // The long line comes second to show that its own number is told.
    EXPECT_EQ(Problem(kSample + "\n" + atLimit + " "),
              "2: the line is longer than 65536 bytes, the most a line may be");
}

TEST(RecordingReader, ARecordingNamesTheBoardItWasMadeOnAndAnOlderOneNone)
{
    // A recording without "board" is still read; it just names no profile.
    EXPECT_FALSE(Replay::Parse(kSample).Board());
    const Replay named = Replay::Parse(kSample.substr(0, 1) + R"("board":"k15",)" + kSample.substr(1));
    ASSERT_TRUE(named.Board());
    EXPECT_EQ(*named.Board(), "k15");
}

}  // namespace
