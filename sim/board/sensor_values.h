// A board's sensors as values: a sensor's raw register bytes turned into
// degrees, rpm or volts by its board profile, with its limits and alarm;
// the registers a read of every sensor needs; a fan's duty and mode as
// registers.  Portable C++ with no Windows header: velmctl's sensors and
// fan commands, the service and its fan control decode through it, on a
// real board and on the simulated one, which encodes through it too.
//
// Reading: ask SensorRegisters(profile) which registers to read (one group
// per space and bank, so a reader can make one burst of each), read them,
// and hand ReadSensorValues a RegisterBytes that answers from what was read.
#pragma once

#include "board_profile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmsim {

enum class SensorKind : uint8_t { Temperature, Fan, Voltage };
// The words the tools' JSON gives a kind and its unit.
std::string_view KindName(SensorKind kind);  // "temperature", "fan", "voltage"
std::string_view UnitName(SensorKind kind);  // "celsius", "rpm", "volts"

// A register's byte as read; nothing when it could not be read.
using RegisterBytes = std::function<std::optional<uint8_t>(const LivingRegister&)>;

struct SensorValue {
    std::string label;
    SensorKind kind = SensorKind::Temperature;
    LivingRegister at;            // its first register
    std::optional<double> value;  // °C, rpm or V; nothing when a register could not be read
    Limits limits;
    bool alarm = false;  // the value is past a limit
};

// Every labelled sensor of the profile: the temperatures, then each fan by
// its first speed register (fans without one are left out), then the
// voltages, each in the profile's order.
std::vector<SensorValue> ReadSensorValues(const BoardProfile& profile, const RegisterBytes& bytes);

// One sensor's value from its registers.
std::optional<double> CelsiusOf(const TemperatureSensor& sensor, const RegisterBytes& bytes);
// 0 and all ones of a tachometer form are a fan too slow to count: 0 rpm.
std::optional<double> RpmOf(const SpeedRegister& speed, const RegisterBytes& bytes);
std::optional<double> VoltsOf(const Voltage& voltage, const RegisterBytes& bytes);
// Below min, above max, or at crit and above.
bool InAlarm(double value, const Limits& limits);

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
// Those that a read of every fan's duty, mode and speed needs.
std::vector<RegisterGroup> FanRegisters(const BoardProfile& profile);
// Registers grouped so, hwm before ec.
std::vector<RegisterGroup> GroupsOf(const std::vector<LivingRegister>& registers);

// ---- what the registers hold for a value (the simulated board's side) ----

// Called for each register of a value with the byte it holds.
using PutByte = std::function<void(const LivingRegister& at, uint8_t value)>;
// A raw number in one byte or 16 bits from at, clamped to what the
// encoding holds (two's complement when isSigned).
void PutRaw(const LivingRegister& at, RawEncoding encoding, bool isSigned, double raw, const PutByte& put);
// The temperature's registers for degrees, to the sensor's resolution.
void PutCelsius(const TemperatureSensor& sensor, double celsius, const PutByte& put);
// A stopped fan's tachometer shows all ones.
void PutRpm(const SpeedRegister& speed, double rpm, const PutByte& put);
void PutVolts(const Voltage& voltage, double volts, const PutByte& put);
// The sensor's resolution in degrees: what one step of its registers shows.
double ResolutionOf(const TemperatureSensor& sensor);

// ---- a fan's duty and mode ----

// A raw duty as the share of full speed it asks for, 0 to 1: outside its
// range it counts as the nearer end, inverted turns it around.
double DutyShare(const Fan& fan, unsigned raw);
// The raw duty that asks for a share (0 to 1) of full speed.
unsigned RawDuty(const Fan& fan, double share);
std::optional<unsigned> RawDutyOf(const Fan& fan, const RegisterBytes& bytes);

struct RegisterWrite {
    LivingRegister at;
    uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
};
// The bytes of a raw duty, in register order.
std::vector<RegisterWrite> DutyWrites(const Fan& fan, unsigned raw);

// A fan follows the firmware's curve when its mode register holds the
// automatic value, or (without a mode register) its duty holds the restore
// duty; a fan with neither always follows the duty the host writes.
bool HasAutomaticMode(const Fan& fan);
std::optional<bool> IsAutomatic(const Fan& fan, const RegisterBytes& bytes);
// What hands the fan back to the firmware: the mode register's automatic
// value, or else the restore duty.  Empty for a fan without automatic mode.
std::vector<RegisterWrite> HandBackWrites(const Fan& fan);
// What takes it from the firmware: the mode register's manual value (a fan
// that has only a restore duty is taken by writing any other duty).
std::vector<RegisterWrite> ManualWrites(const Fan& fan);
// The raw duty a host writes for share while it holds the fan: RawDuty's,
// but never the restore duty of a fan without a mode register (that would
// hand it back), whose neighbour stands in.
unsigned ManualRawDuty(const Fan& fan, double share);
// A fan's registers at time 0: its initial duty, and its mode register's
// initial value.
std::vector<RegisterWrite> InitialWrites(const Fan& fan);
// The firmware curve's duty at a temperature, in percent.
double CurvePercent(const FirmwareCurve& curve, double celsius);

}  // namespace velmsim
