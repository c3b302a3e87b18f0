// The living board through the control interface: readings that follow the
// board clock and the duties, the same on every run, and writes that hold.
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCpuFanDuty = 0x60, kCpuFanRpm = 0x62, kCpuPackage = 0x50;
constexpr uint32_t kCpuFanCount = 0x28, kCpuTemperature = 0x21, kVcore = 0x40, kThreeVolts = 0x42;

struct Register {
    VelmSimSpace space;
    uint32_t index;  // bank 0
};

// The board map's registers, as the README lists them.
const Register kLiving[] = {
    {VELMSIM_EC, 0x60}, {VELMSIM_EC, 0x61},  {VELMSIM_EC, 0x62},  {VELMSIM_EC, 0x63},  {VELMSIM_EC, 0x64},
    {VELMSIM_EC, 0x65}, {VELMSIM_HWM, 0x28}, {VELMSIM_HWM, 0x29}, {VELMSIM_HWM, 0x20}, {VELMSIM_HWM, 0x21},
    {VELMSIM_EC, 0x50}, {VELMSIM_EC, 0x51},  {VELMSIM_EC, 0x53},  {VELMSIM_HWM, 0x40}, {VELMSIM_HWM, 0x42},
};

unsigned Ec(uint32_t index)
{
    return unsigned(VelmSim_Peek(VELMSIM_EC, 0, index));
}
unsigned Hwm(uint32_t index)
{
    return unsigned(VelmSim_Peek(VELMSIM_HWM, 0, index));
}
unsigned CpuFanRpm()
{
    return Ec(kCpuFanRpm) << 8 | Ec(kCpuFanRpm + 1);
}

using Readings = std::vector<unsigned>;

Readings ReadAll()
{
    Readings readings;
    for (const Register& r : kLiving) readings.push_back(unsigned(VelmSim_Peek(r.space, 0, r.index)));
    return readings;
}

class Board : public testing::Test {
protected:
    void SetUp() override
    {
        VelmSim_FreezeClock(TRUE);
        VelmSim_Reset();
    }
};

// Ten minutes in steps of stepMs, the CPU fan at full duty from minute 2;
// the readings at every whole 10 s.
std::vector<Readings> TenMinutes(uint32_t stepMs)
{
    VelmSim_Reset();
    std::vector<Readings> samples;
    for (uint32_t ms = 0; ms <= 600000; ms += stepMs) {
        if (ms == 120000) VelmSim_Poke(VELMSIM_EC, 0, kCpuFanDuty, 100);
        if (ms % 10000 == 0) samples.push_back(ReadAll());
        VelmSim_AdvanceClock(stepMs);
    }
    return samples;
}

TEST_F(Board, StartsFromTheBoardMapsValuesAtTimeZero)
{
    EXPECT_EQ(VelmSim_ClockMs(), 0u);
    EXPECT_EQ(ReadAll(), (Readings{35, 40, 0x07, 0xD0, 0x05, 0x3C, 84, 126, 38, 45, 48, 39, 44, 0x96, 0xD0}));
}

TEST_F(Board, TheSameClockStepsGiveTheSameReadings)
{
    const std::vector<Readings> first = TenMinutes(1000);
    EXPECT_EQ(TenMinutes(1000), first);
    EXPECT_EQ(TenMinutes(2500), first) << "the readings depend on the board time, not on how it was stepped";
    std::set<Readings> distinct(first.begin(), first.end());
    EXPECT_GT(distinct.size(), first.size() / 2) << "the board lives";
}

TEST_F(Board, TheSeedChoosesTheLoadPattern)
{
    auto cpuAfterFiveMinutes = [](uint32_t seed) {
        VelmSim_SetSeed(seed);
        VelmSim_AdvanceClock(300000);
        return Ec(kCpuPackage);
    };
    const unsigned first = cpuAfterFiveMinutes(1);
    EXPECT_EQ(cpuAfterFiveMinutes(1), first);
    std::set<unsigned> others;
    for (uint32_t seed = 2; seed < 10; ++seed) others.insert(cpuAfterFiveMinutes(seed));
    EXPECT_GT(others.size(), 1u);
}

TEST_F(Board, TheFanFollowsAWrittenDutyWithALagAndTheTemperatureResponds)
{
    // The same ten seconds without and with the host's full duty.
    VelmSim_AdvanceClock(10000);
    const unsigned idleCelsius = Ec(kCpuPackage), idleCpu = Hwm(kCpuTemperature);
    VelmSim_Reset();

    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanDuty, 100);
    EXPECT_EQ(Ec(kCpuFanDuty), 100u) << "a duty reads back what was written";
    VelmSim_AdvanceClock(1000);
    const unsigned rising = CpuFanRpm();
    EXPECT_GT(rising, 2500u);
    EXPECT_LT(rising, 4400u) << "the fan lags behind its duty";
    VelmSim_AdvanceClock(9000);
    EXPECT_NEAR(CpuFanRpm(), 4600, 10);
    EXPECT_EQ(Hwm(kCpuFanCount), 37u) << "168750 / 4600 rpm";
    EXPECT_LT(Ec(kCpuPackage), idleCelsius - 5);
    EXPECT_LT(Hwm(kCpuTemperature), idleCpu - 5);

    // Above 100 counts as 100; 0 slows the fan to its lowest speed, and the heat comes back.
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanDuty, 0xFF);
    VelmSim_AdvanceClock(5000);
    EXPECT_NEAR(CpuFanRpm(), 4600, 10);
    const unsigned cooled = Ec(kCpuPackage);
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanDuty, 0);
    VelmSim_AdvanceClock(30000);
    EXPECT_NEAR(CpuFanRpm(), 600, 10);
    EXPECT_GT(Ec(kCpuPackage), cooled + 10);
}

TEST_F(Board, AWrittenLivingRegisterHoldsItsValueUntilReset)
{
    VelmSim_Poke(VELMSIM_EC, 0, kCpuPackage, 90);
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanDuty, 100);
    VelmSim_AdvanceClock(60000);
    EXPECT_EQ(Ec(kCpuPackage), 90u);
    EXPECT_NE(CpuFanRpm(), 2000u) << "the rest of the board lives on";
    VelmSim_Reset();
    EXPECT_EQ(Ec(kCpuPackage), 48u);
    VelmSim_AdvanceClock(60000);
    EXPECT_NE(Ec(kCpuPackage), 48u);
}

TEST_F(Board, VoltagesStayInTheirNarrowBand)
{
    std::set<unsigned> vcore, threeVolts;
    for (int second = 0; second < 3600; second += 5) {
        vcore.insert(Hwm(kVcore));
        threeVolts.insert(Hwm(kThreeVolts));
        VelmSim_AdvanceClock(5000);
    }
    EXPECT_GE(*vcore.begin(), 0x96u - 4);
    EXPECT_LE(*vcore.rbegin(), 0x96u + 1);
    EXPECT_GE(*threeVolts.begin(), 0xD0u - 1);
    EXPECT_LE(*threeVolts.rbegin(), 0xD0u + 1);
    EXPECT_GT(vcore.size(), 1u);
    EXPECT_GT(threeVolts.size(), 1u);
}

// Bank 0 of a space, whole.
std::vector<unsigned> Bank0(VelmSimSpace space)
{
    std::vector<unsigned> bank;
    for (uint32_t index = 0; index < 256; ++index) bank.push_back(unsigned(VelmSim_Peek(space, 0, index)));
    return bank;
}

TEST_F(Board, EverySecondOfTheFirstTwoMinutesChangesBothBanksAndTheCpuSpansTenDegrees)
{
    // Every 1-second window, wherever it starts on the 100 ms ticks.
    std::vector<std::vector<unsigned>> hwm, ec;
    unsigned coolest = Ec(kCpuPackage), hottest = coolest;
    for (uint32_t ms = 0; ms <= 120000; ms += 100) {
        hwm.push_back(Bank0(VELMSIM_HWM));
        ec.push_back(Bank0(VELMSIM_EC));
        coolest = std::min(coolest, Ec(kCpuPackage));
        hottest = std::max(hottest, Ec(kCpuPackage));
        VelmSim_AdvanceClock(100);
    }
    for (size_t start = 0; start + 10 < hwm.size(); ++start) {
        auto changes = [&](const std::vector<std::vector<unsigned>>& samples) {
            for (size_t i = start + 1; i <= start + 10; ++i)
                if (samples[i] != samples[start]) return true;
            return false;
        };
        EXPECT_TRUE(changes(hwm)) << "no hwm register moved in the second from " << start * 100 << " ms";
        EXPECT_TRUE(changes(ec)) << "no ec register moved in the second from " << start * 100 << " ms";
    }
    EXPECT_GE(hottest - coolest, 10u) << "the CPU package temperature within the first two minutes";
}

// The default board with its load and its noise switched as given.
void LoadSwitchedBoard(bool load, bool noise)
{
    std::string profile(VelmSim_BoardProfile(nullptr, 0) + 1, '\0');
    profile.resize(VelmSim_BoardProfile(profile.data(), profile.size()));
    for (const auto& [name, on] : {std::pair("load", load), std::pair("noise", noise)}) {
        const std::regex onSwitch("(\"" + std::string(name) + "\"\\s*:\\s*\\{\\s*\"on\"\\s*:\\s*)(true|false)");
        ASSERT_TRUE(std::regex_search(profile, onSwitch)) << name << " has no switch in\n" << profile;
        profile = std::regex_replace(profile, onSwitch, std::string("$1") + (on ? "true" : "false"));
    }
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("velmsim_switched_" + std::to_string(GetCurrentProcessId()) + ".json");
    std::ofstream(path, std::ios::binary) << profile;
    ASSERT_TRUE(VelmSim_LoadBoard(path.wstring().c_str()));
    std::filesystem::remove(path);
}

TEST_F(Board, AnIdleTemperatureFlickersByADegree)
{
    ASSERT_NO_FATAL_FAILURE(LoadSwitchedBoard(false, true));  // without its load: only the noise moves it
    std::set<unsigned> cpu;
    for (uint32_t ms = 0; ms <= 60000; ms += 100) {
        cpu.insert(Ec(kCpuPackage));
        VelmSim_AdvanceClock(100);
    }
    EXPECT_GT(cpu.size(), 1u) << "the reading moves around its value";
    EXPECT_GE(*cpu.begin(), 47u);
    EXPECT_LE(*cpu.rbegin(), 49u) << "by a degree at most";
}

// A living register, and what moves it: the noise (every reading flickers)
// or the load (the temperatures and the core's voltage follow it).
struct Moves {
    VelmSimSpace space;
    uint32_t index;
    bool byNoise, byLoad;
};

// The duties, and the speeds' high bytes (a flicker of 8 rpm does not reach
// them), never move by themselves.
const Moves kMoves[] = {
    {VELMSIM_EC, 0x60, false, false}, {VELMSIM_EC, 0x61, false, false}, {VELMSIM_EC, 0x62, false, false},
    {VELMSIM_EC, 0x63, true, false},  {VELMSIM_EC, 0x64, false, false}, {VELMSIM_EC, 0x65, true, false},
    {VELMSIM_HWM, 0x28, true, false}, {VELMSIM_HWM, 0x29, true, false}, {VELMSIM_HWM, 0x20, true, true},
    {VELMSIM_HWM, 0x21, true, true},  {VELMSIM_EC, 0x50, true, true},   {VELMSIM_EC, 0x51, true, true},
    {VELMSIM_EC, 0x53, true, true},   {VELMSIM_HWM, 0x40, true, true},  {VELMSIM_HWM, 0x42, true, false},
};

// Each switch off and on, the duties left alone for two minutes: what
// moves is what the switches on move, and with both off nothing does.
TEST_F(Board, TheNoiseAndTheLoadMoveTheirReadingsAndNoOthers)
{
    for (const bool load : {false, true})
        for (const bool noise : {false, true}) {
            ASSERT_NO_FATAL_FAILURE(LoadSwitchedBoard(load, noise));
            std::vector<uint64_t> start;
            for (const Moves& m : kMoves) start.push_back(VelmSim_Peek(m.space, 0, m.index));
            std::vector<bool> moved(std::size(kMoves), false);
            for (uint32_t ms = 0; ms < 120000; ms += 100) {
                VelmSim_AdvanceClock(100);
                for (size_t i = 0; i < std::size(kMoves); ++i)
                    moved[i] = moved[i] || VelmSim_Peek(kMoves[i].space, 0, kMoves[i].index) != start[i];
            }
            for (size_t i = 0; i < std::size(kMoves); ++i)
                EXPECT_EQ(moved[i], (noise && kMoves[i].byNoise) || (load && kMoves[i].byLoad))
                    << "load " << (load ? "on" : "off") << ", noise " << (noise ? "on" : "off") << ": "
                    << (kMoves[i].space == VELMSIM_EC ? "ec 0x" : "hwm 0x") << std::hex << kMoves[i].index;
        }
}

// The hash of the default board's first five minutes below, as both widths read them.
constexpr uint64_t kFiveMinutesHash = 6260937753371661785ull;

TEST_F(Board, TheReadingsAreTheSameOnEveryRunAndWidth)
{
    // FNV-1a over every reading of the living registers, each second for five minutes.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int second = 0; second < 300; ++second) {
        if (second == 60) VelmSim_Poke(VELMSIM_EC, 0, kCpuFanDuty, 90);
        for (unsigned value : ReadAll()) hash = (hash ^ value) * 0x100000001B3ull;
        VelmSim_AdvanceClock(1000);
    }
    EXPECT_EQ(hash, kFiveMinutesHash) << "a reading differs from the one this board gave when the test was written";
}

TEST_F(Board, ATachometerCountStopsAtItsLowestAtTheSlowEndOfAFansRange)
{
    VelmSim_Poke(VELMSIM_EC, 0, kCpuFanDuty, 0);
    VelmSim_AdvanceClock(20000);
    EXPECT_NEAR(CpuFanRpm(), 600, 10);
    EXPECT_EQ(Hwm(kCpuFanCount), 0xFFu) << "168750 / 600 rpm does not fit a byte: the count stays at its end";
}

TEST_F(Board, AFrozenClockMovesOnlyWhenAdvanced)
{
    const Readings start = ReadAll();
    EXPECT_EQ(VelmSim_ClockMs(), 0u);
    VelmSim_AdvanceClock(250);
    VelmSim_AdvanceClock(750);
    EXPECT_EQ(VelmSim_ClockMs(), 1000u);
    VelmSim_FreezeClock(FALSE);
    EXPECT_GE(VelmSim_ClockMs(), 1000u) << "a running clock goes on from where it stood";
    VelmSim_FreezeClock(TRUE);
    const uint64_t stopped = VelmSim_ClockMs();
    EXPECT_EQ(VelmSim_ClockMs(), stopped);
    VelmSim_Reset();
    EXPECT_EQ(VelmSim_ClockMs(), 0u) << "a frozen clock stays frozen through a reset";
    EXPECT_EQ(ReadAll(), start);
}

}  // namespace
