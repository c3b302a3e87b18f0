// The living part of the board: temperatures that follow a slow load and the
// fans, fans whose speed follows the duty the host writes, voltages that move
// in a narrow band.  All of it lives in bank 0 of the hardware monitor and
// the embedded controller (the board map, in velmsim.h and the README) and
// moves in ticks of the board clock, deterministically from the seed.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace velmsim {

constexpr unsigned kBoardTickMs = 100;
constexpr uint32_t kDefaultSeed = 1;

enum class Bank0 : uint8_t { Hwm, Ec };

struct FanRow {
    const char *name;
    uint8_t dutyEc;  // duty in %, written by the host; above 100 counts as 100
    uint8_t rpmEc;   // speed in rpm, 16 bits big-endian at rpmEc, rpmEc + 1
    uint8_t countHwm; // tachometer count 168750 / rpm; 0xFF: stopped or slower
    uint8_t initialDuty;
    double minRpm, maxRpm; // at 0 % and 100 %, linear between
    double lagSeconds;
};

struct TemperatureRow {
    const char *name;
    Bank0 bank;
    uint8_t index;
    double initialCelsius; // in balance with the initial duties at no load
    double loadGain;       // degrees more at full load
    unsigned fan;          // the kFans row whose airflow cools it
    double coolingGain;    // degrees less from the initial airflow to full airflow
    double lagSeconds;
};

struct VoltageRow {
    const char *name;
    uint8_t indexHwm;
    uint8_t initialSteps; // 8 mV steps behind the divider
    double droopSteps;    // steps less at full load
    double wanderSteps;   // the band's half width
};

extern const std::span<const FanRow> kFans;
extern const std::span<const TemperatureRow> kTemperatures;
extern const std::span<const VoltageRow> kVoltages;

// What lasts of the board between ticks; saved in the state file.
struct BoardState {
    uint32_t seed = kDefaultSeed;
    uint64_t ticks = 0;
    std::vector<double> fanRpm;         // by kFans row
    std::vector<double> celsius;        // by kTemperatures row
    std::set<uint16_t> held;            // heldKey of the registers a host wrote
};

constexpr uint16_t heldKey(Bank0 bank, uint8_t index) {
    return uint16_t(unsigned(bank) << 8 | index);
}

class Board {
public:
    void reset(uint32_t seed);
    const BoardState &state() const { return state_; }
    // From a state file, with a value for every row.
    void restore(BoardState state);

    // Steps tick by tick up to board time ms; the fans read their duties
    // from ecBank0 at every tick.
    void advanceTo(uint64_t ms, const uint8_t *ecBank0);
    // The one place that gives the modelled registers their values, at the
    // current tick: every one except those a host wrote.
    void publish(uint8_t *hwmBank0, uint8_t *ecBank0) const;
    // A host wrote the register: when modelled, it keeps the written value.
    void hold(Bank0 bank, uint8_t index);

private:
    double seconds() const { return double(state_.ticks) * kBoardTickMs / 1000; }
    double load(double seconds) const;
    double wander(double seconds, size_t voltage) const;
    void step(const uint8_t *ecBank0);
    // Calls put(bank, index, value) for every modelled register.
    template <class Put>
    void readings(Put put) const;

    struct Wave {
        double weight;
        double periodSeconds;
    };
    BoardState state_;
    std::vector<Wave> loadWaves_;
    std::vector<double> wanderPeriods_; // seconds, two a voltage
};

} // namespace velmsim
