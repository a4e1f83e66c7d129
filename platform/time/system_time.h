#pragma once

#include "util/system_time.h"
#include "util/wall_time.h"

// The machine's own clock (local time of the running system): the backend of util/system_time.h's
// SystemTimeService interface.
SystemTimeService& localSystemTime();

// The same clock to the millisecond.
WallClock& localWallClock();
