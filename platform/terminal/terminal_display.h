#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/frame_renderer.h"
#include "platform/terminal/viewport.h"
#include "util/monotonic_clock.h"

// Shows the console on a real terminal: only the cells that changed since the last frame are
// sent. Frames asked for within frameIntervalMs of the last one sent are put off (the grid stays
// exact; the next present catches up) unless forced; the interval is timed by the given clock. A
// change of the terminal's size makes the next frame a full redraw.
class TerminalDisplay : public Display {
public:
    static constexpr int frameIntervalMs = 16;

    TerminalDisplay(int outputDescriptor, const TerminalCapabilities& capabilities,
                    MonotonicClock& clock);

    bool hasColour() const override;
    // See FrameRenderer::setNormalCursor.
    void setNormalCursor(const std::string& sequence) { renderer_.setNormalCursor(sequence); }
    bool show(const ScreenFrame& frame, bool force) override;
    int rowsShown(int frameRows) override;

private:
    // After a change of the terminal's size: its new size, and a full redraw next.
    void takeResize();
    void updateSize();

    int output_;
    TerminalCapabilities capabilities_;
    FrameRenderer renderer_;
    Viewport viewport_;
    ScreenFrame visible_;
    ScreenFrame shown_;
    bool haveShown_ = false;
    TerminalSize size_;
    MonotonicClock& clock_;
    int64_t lastFrameMs_ = 0;
    std::string bytes_;
};
