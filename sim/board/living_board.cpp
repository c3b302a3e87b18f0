#include "board/living_board.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmsim {
namespace {

constexpr FanRow kFanRows[] = {
    {"CPU fan", 0x60, 0x62, 0x28, 35, 600, 4600, 1.5},
    {"case fan", 0x61, 0x64, 0x29, 40, 700, 2300, 3.0},
};

constexpr TemperatureRow kTemperatureRows[] = {
    {"system", Bank0::Hwm, 0x20, 38, 6, 1, 6, 60},
    {"CPU (Super I/O)", Bank0::Hwm, 0x21, 45, 24, 0, 14, 10},
    {"CPU package", Bank0::Ec, 0x50, 48, 30, 0, 18, 6},
    {"chipset", Bank0::Ec, 0x51, 39, 8, 1, 6, 40},
    {"VRM", Bank0::Ec, 0x53, 44, 15, 0, 8, 20},
};

constexpr VoltageRow kVoltageRows[] = {
    {"Vcore", 0x40, 0x96, 3, 1},
    {"+3.3 V", 0x42, 0xD0, 0, 1},
};

// What came before is forgotten after ten times the longest lag.
constexpr double memorySeconds() {
    double longestLag = 0;
    for (const FanRow &fan : kFanRows)
        longestLag = std::max(longestLag, fan.lagSeconds);
    for (const TemperatureRow &t : kTemperatureRows)
        longestLag = std::max(longestLag, t.lagSeconds);
    return 10 * longestLag;
}

constexpr double kTachConstant = 168750; // count = kTachConstant / rpm
constexpr unsigned kLoadWaves = 3;
constexpr double kTickSeconds = kBoardTickMs / 1000.0;

// SplitMix64: a few well-spread numbers from the seed, the same everywhere.
class SeedNumbers {
public:
    explicit SeedNumbers(uint32_t seed) : state_(seed) {}
    double between(double low, double high) {
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ z >> 30) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ z >> 27) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return low + (high - low) * double(z >> 11) / double(1ull << 53);
    }

private:
    uint64_t state_;
};

double fanTargetRpm(const FanRow &fan, uint8_t duty) {
    return fan.minRpm + (fan.maxRpm - fan.minRpm) * std::min<unsigned>(duty, 100) / 100;
}

double initialRpm(const FanRow &fan) {
    return fanTargetRpm(fan, fan.initialDuty);
}

// Moves value toward target as a first-order lag over one tick.
void follow(double &value, double target, double lagSeconds) {
    value += (target - value) * (1 - std::exp(-kTickSeconds / lagSeconds));
}

uint8_t clampedByte(double value) {
    return uint8_t(std::clamp<long>(std::lround(value), 0, 255));
}

// Rises from 0 with zero slope: the board starts in balance.
double rise(double seconds, double periodSeconds) {
    return (1 - std::cos(2 * std::numbers::pi * seconds / periodSeconds)) / 2;
}

} // namespace

const std::span<const FanRow> kFans = kFanRows;
const std::span<const TemperatureRow> kTemperatures = kTemperatureRows;
const std::span<const VoltageRow> kVoltages = kVoltageRows;

void Board::reset(uint32_t seed) {
    state_ = BoardState{};
    state_.seed = seed;
    for (const FanRow &fan : kFans)
        state_.fanRpm.push_back(initialRpm(fan));
    for (const TemperatureRow &t : kTemperatures)
        state_.celsius.push_back(t.initialCelsius);

    SeedNumbers numbers(seed);
    loadWaves_.clear();
    double total = 0;
    for (unsigned i = 0; i < kLoadWaves; ++i) {
        loadWaves_.push_back({numbers.between(0.2, 1), numbers.between(300, 1200)});
        total += loadWaves_.back().weight;
    }
    for (Wave &wave : loadWaves_)
        wave.weight /= total;
    wanderPeriods_.clear();
    for (size_t i = 0; i < 2 * kVoltages.size(); ++i)
        wanderPeriods_.push_back(numbers.between(60, 240));
}

void Board::restore(BoardState state) {
    reset(state.seed);
    state_ = std::move(state);
}

double Board::load(double seconds) const {
    double sum = 0;
    for (const Wave &wave : loadWaves_)
        sum += wave.weight * rise(seconds, wave.periodSeconds);
    return sum;
}

// Between -1 and 1, 0 at the start.
double Board::wander(double seconds, size_t voltage) const {
    const double turn = 2 * std::numbers::pi * seconds;
    return std::sin(turn / wanderPeriods_[2 * voltage]) * std::sin(turn / wanderPeriods_[2 * voltage + 1]);
}

void Board::advanceTo(uint64_t ms, const uint8_t *ecBank0) {
    // A long jump costs no more than the board's memory.
    constexpr uint64_t kMemoryTicks = uint64_t(memorySeconds() * 1000) / kBoardTickMs;
    const uint64_t target = ms / kBoardTickMs;
    if (target > state_.ticks + kMemoryTicks)
        state_.ticks = target - kMemoryTicks;
    while (state_.ticks < target)
        step(ecBank0);
}

void Board::step(const uint8_t *ecBank0) {
    ++state_.ticks;
    for (size_t f = 0; f < kFans.size(); ++f)
        follow(state_.fanRpm[f], fanTargetRpm(kFans[f], ecBank0[kFans[f].dutyEc]), kFans[f].lagSeconds);
    const double loadNow = load(seconds());
    for (size_t i = 0; i < kTemperatures.size(); ++i) {
        const TemperatureRow &t = kTemperatures[i];
        const FanRow &fan = kFans[t.fan];
        const double extraAirflow = (state_.fanRpm[t.fan] - initialRpm(fan)) / (fan.maxRpm - initialRpm(fan));
        follow(state_.celsius[i], t.initialCelsius + t.loadGain * loadNow - t.coolingGain * extraAirflow,
               t.lagSeconds);
    }
}

template <class Put>
void Board::readings(Put put) const {
    for (size_t f = 0; f < kFans.size(); ++f) {
        const FanRow &fan = kFans[f];
        const unsigned rpm = unsigned(std::lround(state_.fanRpm[f]));
        put(Bank0::Ec, fan.rpmEc, uint8_t(rpm >> 8));
        put(Bank0::Ec, uint8_t(fan.rpmEc + 1), uint8_t(rpm));
        put(Bank0::Hwm, fan.countHwm, clampedByte(kTachConstant / state_.fanRpm[f]));
    }
    for (size_t i = 0; i < kTemperatures.size(); ++i)
        put(kTemperatures[i].bank, kTemperatures[i].index, clampedByte(state_.celsius[i]));
    const double loadNow = load(seconds());
    for (size_t v = 0; v < kVoltages.size(); ++v) {
        const VoltageRow &row = kVoltages[v];
        put(Bank0::Hwm, row.indexHwm,
            clampedByte(row.initialSteps - row.droopSteps * loadNow + row.wanderSteps * wander(seconds(), v)));
    }
}

void Board::publish(uint8_t *hwmBank0, uint8_t *ecBank0) const {
    readings([&](Bank0 bank, uint8_t index, uint8_t value) {
        if (!state_.held.contains(heldKey(bank, index)))
            (bank == Bank0::Hwm ? hwmBank0 : ecBank0)[index] = value;
    });
}

void Board::hold(Bank0 bank, uint8_t index) {
    bool modelled = false;
    readings([&](Bank0 b, uint8_t i, uint8_t) { modelled = modelled || (b == bank && i == index); });
    if (modelled)
        state_.held.insert(heldKey(bank, index));
}

} // namespace velmsim
