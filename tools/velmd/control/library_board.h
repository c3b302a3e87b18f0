// The board as velmd's fan control reaches it: the library's exports, the
// board profile's registers and the sensor decoding shared with velmctl.
#pragma once

#include "board/board_profile.h"
#include "control_loop.h"
#include "register_bursts.h"

#include <cstdint>
#include <optional>

namespace velmd {

class LibraryBoard : public FanBoard {
public:
    explicit LibraryBoard(const velmsim::BoardProfile& profile)
        : profile_(profile), bursts_(SpansOf(velmsim::SensorRegisters(profile_)))
    {
    }

    bool Usable() override;
    void Read() override;
    std::optional<double> Celsius(size_t temperature) override;
    std::optional<double> Rpm(size_t fan) override;
    std::optional<double> Duty(size_t fan) override;
    WriteOutcome WriteDuty(size_t fan, double percent) override;
    bool HandBack(size_t fan) override;
    std::string LastProblem() const override;

private:
    const velmsim::BoardProfile profile_;  // its own: the board it came with may move on
    RegisterBursts bursts_;                // the sensors' registers, by one burst a space and bank
};

}  // namespace velmd
