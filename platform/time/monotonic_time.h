#pragma once

#include "util/monotonic_clock.h"

// The machine's monotonic clock (steady_clock): setting the date and time does not move it.
MonotonicClock& systemMonotonicClock();
