#pragma once

// The terminal's one loop.

// What a pass did, for the decision whether the loop may sleep before the next one.
struct PassOutcome {
    bool keyHandled = false;
    bool bytesReceived = false;
};

// One pass, in its fixed order: at most one key, at most one annotation, one read of the port
// and the drawing of its batch; in a pass without bytes, the log's idle flush, the watch over a
// lost port and one step of the script engine.
PassOutcome runPass();

// Passes until exitRequested is set (tested before each pass). A termination signal sets it
// between passes. A pass that leaves nothing to do sleeps until a key, received bytes or the
// nearest deadline.
void runMainLoop();
