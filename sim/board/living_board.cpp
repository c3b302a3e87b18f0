#include "board/living_board.h"

#include "board/ranges.h"
#include "board/sensor_values.h"

#include <algorithm>
#include <cmath>

namespace velmsim {
namespace {

constexpr double kTickSeconds = kBoardTickMs / 1000.0;
// How many ticks a flicker holds: a tachometer, a voltage, a temperature's drift.
constexpr uint64_t kTachometerTicks = 3;
constexpr uint64_t kVoltageTicks = 5;
constexpr uint64_t kDriftTicks = 20;
// A temperature register moves only once the reading is this far (in the
// sensor's steps) past the middle between two steps: no chatter at a boundary.
constexpr double kHysteresis = 0.25;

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

double RpmAt(const Fan& fan, double share)
{
    return kRpmRange.Clamp(fan.minRpm + (fan.maxRpm - fan.minRpm) * share);
}

// The share of full speed a fan is asked for: by the firmware's curve in
// automatic mode, by the duty register otherwise.
double FanShare(const Fan& fan, const RegisterBytes& banks, const std::vector<double>& celsius)
{
    if (IsAutomatic(fan, banks).value_or(false)) return CurvePercent(*fan.curve, celsius[fan.curve->source]) / 100;
    return DutyShare(fan, RawDutyOf(fan, banks).value_or(fan.initialDuty));
}

// The fans' speeds at time 0, from their registers' initial contents.
double InitialRpm(const BoardProfile& p, const Fan& fan)
{
    const std::vector<RegisterWrite> writes = InitialWrites(fan);
    const RegisterBytes initial = [&](const LivingRegister& at) -> std::optional<uint8_t> {
        for (const RegisterWrite& w : writes)
            if (w.at == at) return w.value;
        return std::nullopt;
    };
    std::vector<double> celsius;
    for (const TemperatureSensor& t : p.temperatures) celsius.push_back(t.celsius);
    return RpmAt(fan, FanShare(fan, initial, celsius));
}

RegisterBytes BanksOf(const uint8_t* hwmBank0, const uint8_t* ecBank0)
{
    return [=](const LivingRegister& at) -> std::optional<uint8_t> {
        return (at.space == LivingSpace::Hwm ? hwmBank0 : ecBank0)[at.index];
    };
}

// What a temperature's registers show of a reading: its steps, counted
// from its offset as the registers count them.
double Quantized(const TemperatureSensor& t, double celsius)
{
    const double step = ResolutionOf(t);
    return std::round((celsius - t.offset) / step) * step + t.offset;
}

// Moves value toward target as a first-order lag over one tick.
void Follow(double& value, double target, double lagSeconds)
{
    value += (target - value) * (1 - std::exp(-kTickSeconds / lagSeconds));
}

}  // namespace

void Board::Reset(uint32_t seed)
{
    state_ = BoardState{};
    state_.seed = seed;
    initialRpm_.clear();
    for (const Fan& fan : profile_->fans) initialRpm_.push_back(InitialRpm(*profile_, fan));
    state_.fanRpm = initialRpm_;
    for (const TemperatureSensor& t : profile_->temperatures) state_.celsius.push_back(t.celsius);
    ShowCelsius();
}

void Board::ShowCelsius()
{
    shown_.clear();
    for (size_t i = 0; i < state_.celsius.size(); ++i)
        shown_.push_back(Quantized(profile_->temperatures[i], state_.celsius[i]));
}

void Board::Restore(BoardState state)
{
    Reset(state.seed);
    state_ = std::move(state);
    ShowCelsius();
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
    const RegisterBytes banks = BanksOf(hwmBank0, ecBank0);
    for (size_t f = 0; f < p.fans.size(); ++f) {
        const double target = RpmAt(p.fans[f], FanShare(p.fans[f], banks, state_.celsius));
        Follow(state_.fanRpm[f], target, p.fans[f].lagSeconds);
        // A fan whose target is standing comes to a stop rather than slowing for ever.
        if (target == 0 && state_.fanRpm[f] < 1) state_.fanRpm[f] = 0;
    }
    const double loadChange = Load(Seconds()) - Load(0);
    const double drift = p.noise.on ? p.noise.temperatureCelsius : 0;
    for (size_t i = 0; i < p.temperatures.size(); ++i) {
        const TemperatureSensor& t = p.temperatures[i];
        const double target = t.celsius + t.loadGain * loadChange - t.coolingGain * ExtraAirflow(t);
        Follow(state_.celsius[i], kCelsiusRange.Clamp(target), t.lagSeconds);
        // The reading drifts around the temperature, smoothly between points drawn a stretch apart.
        const uint64_t n = state_.ticks / kDriftTicks;
        const double along = double(state_.ticks % kDriftTicks) / kDriftTicks;
        auto point = [&](uint64_t k) {
            return k == 0 ? 0 : drift * (2 * UnitOf(uint64_t(state_.seed) << 32 ^ uint64_t(0x100 + i) << 48 ^ k) - 1);
        };
        const double reading = state_.celsius[i] + point(n) + (point(n + 1) - point(n)) * along;
        if (drift == 0 || std::abs(reading - shown_[i]) >= (0.5 + kHysteresis) * ResolutionOf(t))
            shown_[i] = Quantized(t, reading);
    }
}

// From the initial airflow (0) to full airflow (1), as the mean of the fans that cool it.
double Board::ExtraAirflow(const TemperatureSensor& t) const
{
    double sum = 0;
    auto add = [&](size_t f) {
        const double span = profile_->fans[f].maxRpm - initialRpm_[f];
        sum += span > 0 ? (state_.fanRpm[f] - initialRpm_[f]) / span : 0;
    };
    add(t.fan);
    for (size_t f : t.moreFans) add(f);
    return sum / double(1 + t.moreFans.size());
}

template <class Put>
void Board::Readings(Put put) const
{
    const BoardProfile& p = *profile_;
    const PutByte putByte = [&](const LivingRegister& at, uint8_t value) { put(at.space, at.index, value); };
    const int jitter = int(std::lround(p.noise.tachometerRpm));
    for (size_t f = 0; f < p.fans.size(); ++f) {
        // A standing fan shows no jitter: its tachometer sees no pulses.
        const double rpm =
            state_.fanRpm[f] > 0 ? state_.fanRpm[f] + Flicker(f, state_.ticks / kTachometerTicks, jitter) : 0;
        for (const SpeedRegister& speed : p.fans[f].speeds) PutRpm(speed, kRpmRange.Clamp(rpm), putByte);
    }
    for (size_t i = 0; i < p.temperatures.size(); ++i) PutCelsius(p.temperatures[i], shown_[i], putByte);
    const double loadNow = Load(Seconds());
    for (size_t v = 0; v < p.voltages.size(); ++v) {
        const Voltage& row = p.voltages[v];
        const double nominalSteps = (row.nominalVolts - row.offset) / (row.stepVolts * row.divider);
        const int wander = Flicker(0x200 + v, state_.ticks / kVoltageTicks, int(std::lround(row.bandSteps)));
        PutRaw(row.at, row.encoding, false, nominalSteps - row.droopSteps * loadNow + wander, putByte);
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
