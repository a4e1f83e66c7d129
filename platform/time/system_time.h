#pragma once

#include "util/system_time.h"

// The machine's own clock (local time of the running system).
SystemTimeService& localSystemTime();
