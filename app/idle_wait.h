#pragma once

#include <cstdint>

// Whether the main loop may sleep after a pass in which no key was handled and no byte came:
// 0 when the next pass can change something at once (a key waiting, an annotation queued, a
// script line that can be taken, an expired pause, a satisfied wait, a log flush due);
// otherwise the milliseconds until the nearest deadline (the pause's end, the log's idle
// flush, the next reopen try of a lost port, a held-back Esc, the end of a DTR pulse), or -1
// when there is none.
// Received bytes, keys and signals end the sleep earlier through their descriptors.
struct IdleWait {
    int32_t milliseconds = -1;
    // The same without the log's idle flush: the deadline of a sleep that leaves a slow line's
    // device alone for a while (whatever comes meanwhile, the line has not been quiet).
    int32_t besidesLogFlush = -1;
};
IdleWait idleWait();
