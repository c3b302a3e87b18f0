// velmd with fan control: run --control as a supervisor and its control
// child, run --control --dry-run in one process, and check-control.
#pragma once

#include "log.h"
#include "options.h"
#include "velmd.h"

#include <functional>

// Runs until stop is set; every way out hands every controlled fan back.
// started, when given, runs once the control loop runs (in the child, or in
// the dry run's one process; in the supervisor, once the first child started).
int RunControlled(const VelmdOptions& options, Log& log, StopSignal& stop, const std::function<void()>& started = {});

// velmd's run from its options: fan control with --control, the sensors' service otherwise.
int Serve(const VelmdOptions& options, Log& log, StopSignal& stop, const std::function<void()>& started = {});

// check-control FILE: the problem at its place, or what the file controls.
int CheckControl(const VelmdOptions& options);
