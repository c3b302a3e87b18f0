// What velmd serves of a board profile: every sensor with the names
// node_exporter's hwmon collector would give it (chip, temp1, fan1, in0),
// each fan's duty as a pwm channel, and the bursts one read of them all
// takes: one per space and bank, from its lowest register to its highest.
// The values themselves are decoded by the board's sensor unit.
#pragma once

#include "board/board_profile.h"
#include "board/sensor_values.h"
#include "register_bursts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using velmsim::SensorKind;

struct SensorLimits {
    std::optional<double> min, max, crit;
};

struct SensorInfo {
    std::string id;     // "hwm.temp1": the chip's space and the sensor
    std::string label;  // the profile's
    SensorKind kind = SensorKind::Temperature;
    std::string chip;    // node_exporter's chip label: "platform_velmhw_hwm"
    std::string sensor;  // temp1, fan1, in0: numbered per chip and kind, as hwmon does
    SensorLimits limits;
};

struct PwmInfo {
    std::string label;  // the fan's
    std::string chip, sensor;
    velmsim::Fan fan;  // its duty register, encoding and raw range
};

using velmd::RegisterSpan;

struct SensorMap {
    std::vector<SensorInfo> sensors;  // temperatures, fans, voltages, each in the profile's order
    std::vector<PwmInfo> pwms;
    std::vector<RegisterSpan> bursts;  // hwm before ec
};

SensorMap MapSensors(const velmsim::BoardProfile& profile);

using velmsim::RegisterBytes;

// Each sensor's value in MapSensors' order (°C, rpm, V); nothing where a
// register could not be read.
std::vector<std::optional<double>> SensorValues(const velmsim::BoardProfile& profile, const RegisterBytes& bytes);
// On node_exporter's scale: 0 to 255, full speed at 255.
std::optional<double> PwmValue(const PwmInfo& pwm, const RegisterBytes& bytes);

using velmsim::KindName;
using velmsim::UnitName;
std::string ChipOf(velmsim::LivingSpace space);
