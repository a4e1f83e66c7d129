#pragma once

#include <cstdint>

// Whether the main loop may sleep after a pass in which no key was handled and no byte came:
// 0 when the next pass can change something at once (a key waiting, an annotation queued, a
// script line that can be taken, an expired pause, a satisfied wait, a log flush due);
// otherwise the milliseconds until the nearest deadline (the pause's end, the log's idle
// flush, the next reopen try of a lost port, a held-back Esc), or -1 when there is none.
// Received bytes, keys and signals end the sleep earlier through their descriptors.
int32_t idleWaitMilliseconds();
