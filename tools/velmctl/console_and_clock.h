// The console and clock velmctl.exe runs with.
#pragma once

#include "velmctl.h"

// Asks the standard handles what they are; turns on colour escape
// sequences where the console can take them.  The clock's waits end early
// at Ctrl-C, which from the first wait on no longer ends the process.
Surroundings RealSurroundings();
