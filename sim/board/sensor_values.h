// A board's sensors as values: a sensor's raw register bytes turned into
// degrees, rpm or volts by its board profile, and the registers a read of
// every sensor needs.  Portable C++ with no Windows header: velmctl's
// sensors command, the service and its fan control decode through it, on a
// real board and on the simulated one alike.
//
// Use: ask SensorRegisters(profile) which registers to read (one group per
// space and bank, so a reader can make one burst of each), read them, and
// hand ReadSensorValues a RegisterBytes that answers from what was read.
#pragma once

#include "board_profile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmsim {

enum class SensorKind : uint8_t { Temperature, Fan, Voltage };

// A register's byte as read; nothing when it could not be read.
using RegisterBytes = std::function<std::optional<uint8_t>(const LivingRegister&)>;

struct SensorValue {
    std::string label;
    SensorKind kind = SensorKind::Temperature;
    LivingRegister at;            // its first register
    std::optional<double> value;  // °C, rpm or V; nothing when a register could not be read
};

// Every labelled sensor of the profile: the temperatures, then each fan by
// its first speed register (fans without one are left out), then the
// voltages, each in the profile's order.
std::vector<SensorValue> ReadSensorValues(const BoardProfile& profile, const RegisterBytes& bytes);

// One sensor's value from its registers.
std::optional<double> CelsiusOf(const TemperatureSensor& sensor, const RegisterBytes& bytes);
// A fan too slow for its tachometer to count reads 0 rpm.
std::optional<double> RpmOf(const SpeedRegister& speed, const RegisterBytes& bytes);
std::optional<double> VoltsOf(const Voltage& voltage, const RegisterBytes& bytes);

// The registers of one space and bank that a read of every sensor needs,
// in ascending order without repeats: indices.front() to indices.back() is
// the one burst that covers them.
struct RegisterGroup {
    LivingSpace space = LivingSpace::Hwm;
    uint8_t bank = 0;
    std::vector<uint8_t> indices;
};
// One group per space and bank that holds a sensor, hwm before ec.
std::vector<RegisterGroup> SensorRegisters(const BoardProfile& profile);

}  // namespace velmsim
