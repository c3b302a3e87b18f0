#include "board/living_board.h"

#include <algorithm>
#include <cmath>

namespace velmsim {
namespace {

constexpr double kTickSeconds = kBoardTickMs / 1000.0;
// How many ticks a flicker holds: a tachometer, a voltage, a temperature's drift.
constexpr uint64_t kTachometerTicks = 3;
constexpr uint64_t kVoltageTicks = 5;
constexpr uint64_t kDriftTicks = 20;
// A temperature register moves only once the reading is this far past the
// middle between two degrees: no chatter at a boundary.
constexpr double kHysteresisCelsius = 0.25;

uint64_t Mix(uint64_t z)
{
    z = (z ^ z >> 30) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ z >> 27) * 0x94D049BB133111EBull;
    return z ^ z >> 31;
}

// SplitMix64: well-spread numbers from the seed, the same everywhere.
double UnitOf(uint64_t z)
{
    return double(Mix(z) >> 11) / double(1ull << 53);
}

double FanTargetRpm(const Fan& fan, uint8_t raw)
{
    double share = double(std::min<unsigned>(raw, fan.dutyMax)) / fan.dutyMax;
    if (fan.dutyInverted) share = 1 - share;
    return fan.minRpm + (fan.maxRpm - fan.minRpm) * share;
}

double InitialRpm(const Fan& fan)
{
    return FanTargetRpm(fan, uint8_t(fan.initialDuty));
}

// Moves value toward target as a first-order lag over one tick.
void Follow(double& value, double target, double lagSeconds)
{
    value += (target - value) * (1 - std::exp(-kTickSeconds / lagSeconds));
}

uint8_t ClampedByte(double value)
{
    return uint8_t(std::clamp<long>(std::lround(value), 0, 255));
}

uint8_t RegisterOf(const LivingRegister& r, const uint8_t* hwmBank0, const uint8_t* ecBank0)
{
    return (r.space == LivingSpace::Hwm ? hwmBank0 : ecBank0)[r.index];
}

}  // namespace

void Board::Reset(uint32_t seed)
{
    state_ = BoardState{};
    state_.seed = seed;
    for (const Fan& fan : profile_->fans) state_.fanRpm.push_back(InitialRpm(fan));
    for (const TemperatureSensor& t : profile_->temperatures) state_.celsius.push_back(t.celsius);
    shown_ = state_.celsius;
    for (double& celsius : shown_) celsius = std::round(celsius);
}

void Board::Restore(BoardState state)
{
    Reset(state.seed);
    state_ = std::move(state);
    shown_ = state_.celsius;
    for (double& celsius : shown_) celsius = std::round(celsius);
}

// Idle stretches and bursts, drawn from the seed for each cycle of the
// longest idle and the longest burst: an idle start, then a burst, the rest
// idle again.  Any moment's load comes from its own cycle alone, however
// late.  The first burst lasts at least half the longest, so a new board
// shows its range within its first two minutes.
double Board::Load(double seconds) const
{
    const LoadPattern& pattern = profile_->load;
    if (!pattern.on) return 0;
    const double cycleSeconds = pattern.idleSeconds[1] + pattern.burstSeconds[1];
    const uint64_t cycle = uint64_t(seconds / cycleSeconds);
    const double into = seconds - double(cycle) * cycleSeconds;
    auto draw = [&](uint64_t what, double low, double high) {
        return low + (high - low) * UnitOf(uint64_t(state_.seed) << 32 ^ (0x300 + what) << 48 ^ cycle);
    };
    const double idle = draw(0, pattern.idleSeconds[0], pattern.idleSeconds[1]);
    const double shortest =
        cycle == 0 ? std::max(pattern.burstSeconds[0], pattern.burstSeconds[1] / 2) : pattern.burstSeconds[0];
    const double burst = draw(1, shortest, pattern.burstSeconds[1]);
    if (into >= idle && into < idle + burst) return draw(2, pattern.burstLoad[0], pattern.burstLoad[1]);
    return draw(3, pattern.idleLoad[0], pattern.idleLoad[1]);
}

// What came before is forgotten after ten times the longest lag.
double Board::MemorySeconds() const
{
    double longestLag = 1;
    for (const Fan& fan : profile_->fans) longestLag = std::max(longestLag, fan.lagSeconds);
    for (const TemperatureSensor& t : profile_->temperatures) longestLag = std::max(longestLag, t.lagSeconds);
    return 10 * longestLag;
}

// Stretches come in pairs: the first of pair p takes a value drawn for it,
// the second one unlike both that and the next pair's first.
int Board::Flicker(uint64_t stream, uint64_t n, int width) const
{
    if (width <= 0 || !profile_->noise.on) return 0;
    const uint64_t key = uint64_t(state_.seed) << 32 ^ stream << 48;
    const unsigned values = 2 * unsigned(width) + 1;
    auto first = [&](uint64_t pair) { return pair == 0 ? 0 : int(Mix(key ^ pair << 1) % values) - width; };
    const uint64_t pair = n / 2;
    if (n % 2 == 0) return first(pair);
    const int avoid[2] = {first(pair), first(pair + 1)};
    std::vector<int> others;
    for (int v = -width; v <= width; ++v)
        if (v != avoid[0] && v != avoid[1]) others.push_back(v);
    return others[Mix(key ^ (pair << 1 | 1)) % others.size()];
}

void Board::AdvanceTo(uint64_t ms, const uint8_t* hwmBank0, const uint8_t* ecBank0)
{
    // A long jump costs no more than the board's memory.
    const uint64_t memoryTicks = uint64_t(MemorySeconds() * 1000) / kBoardTickMs;
    const uint64_t target = ms / kBoardTickMs;
    if (target > state_.ticks + memoryTicks) state_.ticks = target - memoryTicks;
    while (state_.ticks < target) Step(hwmBank0, ecBank0);
}

void Board::Step(const uint8_t* hwmBank0, const uint8_t* ecBank0)
{
    ++state_.ticks;
    const BoardProfile& p = *profile_;
    for (size_t f = 0; f < p.fans.size(); ++f)
        Follow(state_.fanRpm[f], FanTargetRpm(p.fans[f], RegisterOf(p.fans[f].duty, hwmBank0, ecBank0)),
               p.fans[f].lagSeconds);
    const double loadChange = Load(Seconds()) - Load(0);
    const double drift = p.noise.on ? p.noise.temperatureCelsius : 0;
    for (size_t i = 0; i < p.temperatures.size(); ++i) {
        const TemperatureSensor& t = p.temperatures[i];
        const Fan& fan = p.fans[t.fan];
        const double span = fan.maxRpm - InitialRpm(fan);
        const double extraAirflow = span > 0 ? (state_.fanRpm[t.fan] - InitialRpm(fan)) / span : 0;
        Follow(state_.celsius[i], t.celsius + t.loadGain * loadChange - t.coolingGain * extraAirflow, t.lagSeconds);
        // The reading drifts around the temperature, smoothly between points drawn a stretch apart.
        const uint64_t n = state_.ticks / kDriftTicks;
        const double along = double(state_.ticks % kDriftTicks) / kDriftTicks;
        auto point = [&](uint64_t k) {
            return k == 0 ? 0 : drift * (2 * UnitOf(uint64_t(state_.seed) << 32 ^ uint64_t(0x100 + i) << 48 ^ k) - 1);
        };
        const double reading = state_.celsius[i] + point(n) + (point(n + 1) - point(n)) * along;
        if (drift == 0)
            shown_[i] = std::round(reading);
        else if (std::abs(reading - shown_[i]) >= 0.5 + kHysteresisCelsius)
            shown_[i] = std::round(reading);
    }
}

template <class Put>
void Board::Readings(Put put) const
{
    const BoardProfile& p = *profile_;
    const int jitter = int(std::lround(p.noise.tachometerRpm));
    for (size_t f = 0; f < p.fans.size(); ++f) {
        const double rpm = state_.fanRpm[f] + Flicker(f, state_.ticks / kTachometerTicks, jitter);
        const unsigned word = unsigned(std::clamp<long>(std::lround(rpm), 0, 0xFFFF));
        for (const SpeedRegister& speed : p.fans[f].speeds) {
            const LivingRegister& at = speed.at;
            switch (speed.encoding) {
            case SpeedEncoding::RpmBigEndian:
                put(at.space, at.index, uint8_t(word >> 8));
                put(at.space, uint8_t(at.index + 1), uint8_t(word));
                break;
            case SpeedEncoding::RpmLittleEndian:
                put(at.space, at.index, uint8_t(word));
                put(at.space, uint8_t(at.index + 1), uint8_t(word >> 8));
                break;
            case SpeedEncoding::Tachometer:
                put(at.space, at.index, rpm > 0 ? ClampedByte(speed.constant / rpm) : uint8_t(0xFF));
                break;
            }
        }
    }
    for (size_t i = 0; i < p.temperatures.size(); ++i) {
        const TemperatureSensor& t = p.temperatures[i];
        if (t.encoding == TemperatureEncoding::Byte) {
            put(t.at.space, t.at.index, ClampedByte(shown_[i]));
            continue;
        }
        const unsigned raw = unsigned(std::clamp<long>(std::lround(shown_[i] / t.scale), 0, 0xFFFF));
        const bool big = t.encoding == TemperatureEncoding::WordBigEndian;
        put(t.at.space, t.at.index, uint8_t(big ? raw >> 8 : raw));
        put(t.at.space, uint8_t(t.at.index + 1), uint8_t(big ? raw : raw >> 8));
    }
    const double loadNow = Load(Seconds());
    for (size_t v = 0; v < p.voltages.size(); ++v) {
        const Voltage& row = p.voltages[v];
        const double nominalSteps = row.nominalVolts / (row.stepVolts * row.divider);
        const int wander = Flicker(0x200 + v, state_.ticks / kVoltageTicks, int(std::lround(row.bandSteps)));
        put(row.at.space, row.at.index, ClampedByte(nominalSteps - row.droopSteps * loadNow + wander));
    }
}

void Board::Publish(uint8_t* hwmBank0, uint8_t* ecBank0) const
{
    Readings([&](Bank0 bank, uint8_t index, uint8_t value) {
        if (!state_.held.contains(HeldKey(bank, index))) (bank == Bank0::Hwm ? hwmBank0 : ecBank0)[index] = value;
    });
}

void Board::Hold(Bank0 bank, uint8_t index)
{
    bool modelled = false;
    Readings([&](Bank0 b, uint8_t i, uint8_t) { modelled = modelled || (b == bank && i == index); });
    if (modelled) state_.held.insert(HeldKey(bank, index));
}

}  // namespace velmsim
