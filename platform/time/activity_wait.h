#pragma once

#include <cstdint>
#include <span>

// Sleeps until one of the descriptors is readable (or hung up), or until timeoutMilliseconds
// have passed (-1: no limit). Negative descriptors are left out; with none left it is a plain
// sleep. A signal ends the wait early, so a flag set by its handler is seen at once. True when
// a descriptor is ready.
bool waitForActivity(std::span<const int> descriptors, int32_t timeoutMilliseconds);
