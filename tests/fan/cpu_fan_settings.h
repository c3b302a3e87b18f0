// The CPU fan's settings both fan tests run: 30 % up to 40 degrees, 100 %
// from 80 (1.75 % a degree between), on the default board's CPU package.
#pragma once

#include "fan_controller.h"

inline velmd::FanSettings CpuFanSettings()
{
    velmd::FanSettings s;
    s.fan = "CPU fan";
    s.sources = {"CPU package"};
    s.curve = {{40, 30}, {80, 100}};
    s.hysteresisCelsius = 3;
    s.riseRate = 10;
    s.fallRate = 2;
    s.minDuty = 20;
    s.startDuty = 50;
    s.stallSeconds = 3;
    return s;
}
