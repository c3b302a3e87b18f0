// Fan control's figures: how long a temperature step on the simulated board
// takes to become a written duty at the default interval, and what the
// control loop costs in CPU time.
#pragma once

#include "bench/scenarios.h"

void FanControl(const Settings& settings);
