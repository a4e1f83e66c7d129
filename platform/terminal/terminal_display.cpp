/*
 * Brings a terminal up to date by sending the difference between the frame last written and the
 * next one. show first takes in a pending resize, then may put the frame off, cuts it to the
 * viewport where that applies, and has the renderer fill bytes_ for a single write. shown_ is the
 * base of the next difference and counts only while haveShown_ is true.
 */
#include "platform/terminal/terminal_display.h"

#include <sys/ioctl.h>

#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_session.h"

TerminalDisplay::TerminalDisplay(int outputDescriptor, const TerminalCapabilities& capabilities,
                                 MonotonicClock& clock)
    : output_(outputDescriptor), capabilities_(capabilities), renderer_(capabilities),
      clock_(clock) {
    updateSize();
}

bool TerminalDisplay::hasColour() const {
    return capabilities_.colours != TerminalCapabilities::Colours::none;
}

void TerminalDisplay::updateSize() {
    winsize window{};
    if (::ioctl(output_, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size_ = TerminalSize{window.ws_col, window.ws_row};
    } else {
        // Size unknown: take the terminal as big enough.
        size_ = TerminalSize{ScreenFrame::columns, 50};
    }
}

void TerminalDisplay::takeResize() {
    // Asking clears the request, so the size and the redraw are both dealt with here, whether
    // rowsShown or show comes first.
    if (takeRedrawRequest()) {
        updateSize();
        haveShown_ = false;
    }
}

int TerminalDisplay::rowsShown(int frameRows) {
    takeResize();
    return Viewport::applies(frameRows, size_.columns, size_.rows) ? size_.rows : frameRows;
}

bool TerminalDisplay::show(const ScreenFrame& frame, bool force) {
    takeResize();
    const int64_t now = clock_.milliseconds();
    // After a frame sent at 1000 ms, an unforced one at 1010 is put off and one at 1016 goes out.
    if (!force && haveShown_ && now - lastFrameMs_ < frameIntervalMs) {
        return false;
    }
    const bool viewport = Viewport::applies(frame.rows, size_.columns, size_.rows);
    if (viewport) {
        viewport_.project(frame, size_.rows, visible_);
    }
    const ScreenFrame& next = viewport ? visible_ : frame;
    bytes_.clear();
    renderer_.render(haveShown_ ? &shown_ : nullptr, next, size_, bytes_);
    if (bytes_.empty()) {
        // Nothing was sent, so lastFrameMs_ stays and the next real change is not delayed.
        return true;
    }
    lastFrameMs_ = now;
    if (!writeToTerminal(output_, bytes_.data(), bytes_.size())) {
        // What the terminal shows is no longer known; the next frame draws everything.
        haveShown_ = false;
        return true;
    }
    shown_ = next;
    haveShown_ = true;
    // Lets restoreTerminal know whether it must send the normal cursor sequence.
    noteCursorStyled(renderer_.cursorStyled());
    return true;
}
