// The living part of the board, as its profile (board_profile.h) describes
// it: temperatures that follow a load of idle stretches and bursts and the
// fans, fans whose speed follows the duty the host writes, voltages in a
// narrow band, and the flicker of real sensors on top.  All of it lives in
// bank 0 of the hardware monitor and the embedded controller and moves in
// ticks of the board clock, deterministically from the seed.
#pragma once

#include "board/board_profile.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace velmsim {

constexpr unsigned kBoardTickMs = 100;
constexpr uint32_t kDefaultSeed = 1;

using Bank0 = LivingSpace;

// What lasts of the board between ticks; saved in the state file.
struct BoardState {
    uint32_t seed = kDefaultSeed;
    uint64_t ticks = 0;
    std::vector<double> fanRpm;   // by the profile's fans row
    std::vector<double> celsius;  // by the profile's temperatures row
    std::set<uint16_t> held;      // heldKey of the registers a host wrote
};

constexpr uint16_t HeldKey(Bank0 bank, uint8_t index)
{
    return uint16_t(unsigned(bank) << 8 | index);
}

class Board {
public:
    explicit Board(std::shared_ptr<const BoardProfile> profile)
        : profile_(std::move(profile)), profileHash_(BoardProfileHash(*profile_))
    {
    }
    void Reset(uint32_t seed);
    const BoardProfile& Profile() const { return *profile_; }
    // Tells the board's profile from others in a state file.
    uint64_t ProfileHash() const { return profileHash_; }
    const BoardState& State() const { return state_; }
    // From a state file, with a value for every row.
    void Restore(BoardState state);

    // Steps tick by tick up to board time ms; the fans read their duties
    // from the banks at every tick.
    void AdvanceTo(uint64_t ms, const uint8_t* hwmBank0, const uint8_t* ecBank0);
    // The one place that gives the modelled registers their values, at the
    // current tick: every one except those a host wrote.
    void Publish(uint8_t* hwmBank0, uint8_t* ecBank0) const;
    // A host wrote the register: when modelled, it keeps the written value.
    void Hold(Bank0 bank, uint8_t index);

private:
    double Seconds() const { return double(state_.ticks) * kBoardTickMs / 1000; }
    double Load(double seconds) const;
    double MemorySeconds() const;
    void Step(const uint8_t* hwmBank0, const uint8_t* ecBank0);
    // An integer offset in -width..width for stretch n of a noise stream,
    // never the one of stretch n - 1: the reading moves at every stretch.
    int Flicker(uint64_t stream, uint64_t n, int width) const;
    // Calls put(bank, index, value) for every modelled register.
    template <class Put>
    void Readings(Put put) const;
    void ShowCelsius();
    double ExtraAirflow(const TemperatureSensor& t) const;

    std::shared_ptr<const BoardProfile> profile_;
    uint64_t profileHash_;
    BoardState state_;
    std::vector<double> shown_;       // each temperature as its register shows it, with hysteresis
    std::vector<double> initialRpm_;  // each fan's at time 0
};

}  // namespace velmsim
