#pragma once

#include "platform/terminal/screen_frame.h"

// What a terminal with fewer rows than the frame shows of it: the status bar (the frame's last
// row) always on its last row, and above it a run of data rows that follows the cursor, so the
// newest data stays in view, and moves to take in the whole of an open popup when it fits. The
// frame itself keeps its size; only the rows shown change.
class Viewport {
public:
    // Fewer rows than this (or fewer than 80 columns) leave too little to work with.
    static constexpr int minimumRows = 20;

    // True when a terminal of this size needs a viewport to show a frame of frameRows rows.
    static bool applies(int frameRows, int terminalColumns, int terminalRows);

    // The rows of frame that a terminal of terminalRows rows shows, as a frame of that height;
    // a cursor on a row not shown is hidden. The data rows shown move only as far as the cursor
    // or the popup needs, so a steady screen stays put.
    void project(const ScreenFrame& frame, int terminalRows, ScreenFrame& visible);

    // The frame row shown on the terminal's first row.
    int firstDataRow() const { return first_; }

private:
    int first_ = -1; // -1: nothing shown yet, start at the bottom
};
