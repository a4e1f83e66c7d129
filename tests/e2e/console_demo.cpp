// A small program on the real terminal backends: it draws frame characters, the PC colours
// and blinking text, then shows the code of every key it reads, until Alt-X. The end-to-end
// tests run it in tmux and read the screen back.
//
//   console_demo [--rows 50]
//
// Keys: Alt-X ends; "b" rings the bell; "h" hides the cursor; "k" makes it a block.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/terminal/console.h"
#include "platform/terminal/speaker.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_keyboard.h"
#include "platform/terminal/terminal_session.h"
#include "platform/time/monotonic_time.h"

namespace {

void drawBox(Console& screen) {
    screen.textAttr(0x1F);
    screen.gotoXY(1, 1);
    screen.putChar(201);
    for (int i = 0; i < 30; ++i) {
        screen.putChar(205);
    }
    screen.putChar(187);
    screen.gotoXY(1, 2);
    screen.putText("\xba QUIRNO console demo         \xba");
    screen.gotoXY(1, 3);
    screen.putChar(200);
    for (int i = 0; i < 30; ++i) {
        screen.putChar(205);
    }
    screen.putChar(188);
}

void drawColours(Console& screen) {
    screen.gotoXY(1, 5);
    for (int colour = 0; colour < 16; ++colour) {
        screen.textAttr(colour == 0 ? 0x70 : colour);
        screen.putChar(static_cast<uint8_t>("0123456789ABCDEF"[colour]));
    }
    screen.gotoXY(1, 6);
    for (int background = 0; background < 8; ++background) {
        screen.textAttr((background << 4) | 0x0F);
        screen.putChar(static_cast<uint8_t>('0' + background));
    }
    screen.gotoXY(1, 7);
    screen.textAttr(0x8E);
    screen.putText("BLINK");
    screen.gotoXY(1, 8);
    screen.textAttr(0x07);
    // BS, LF and CR move the cursor; every other code is a glyph.
    for (int glyph = 1; glyph < 32; ++glyph) {
        if (glyph != '\b' && glyph != '\n' && glyph != '\r') {
            screen.putChar(static_cast<uint8_t>(glyph));
        }
    }
    screen.putChar(0x7F);
}

} // namespace

int main(int argc, char** argv) {
    const bool tall = argc == 3 && std::strcmp(argv[1], "--rows") == 0 && std::atoi(argv[2]) == 50;
    const TerminalCapabilities capabilities = capabilitiesFor(getenv("TERM"), getenv("COLORTERM"));
    int status = 0;
    {
        TerminalSession session(STDIN_FILENO, STDOUT_FILENO, capabilities);
        if (!session.active()) {
            std::fprintf(stderr, "console_demo: %s\n", session.error().c_str());
            return 2;
        }
        TerminalDisplay display(STDOUT_FILENO, capabilities, systemMonotonicClock());
        TerminalKeyboard keys(STDIN_FILENO, systemMonotonicClock());
        installKeyboard(keys);
        Console& screen = console();
        screen.attach(display);
        screen.setTextMode(tall ? text_modes::colour80x50 : text_modes::colour80x25);
        drawBox(screen);
        drawColours(screen);
        screen.gotoXY(1, screen.screenRows());
        screen.textAttr(0x30);
        screen.putText(tall ? "rows 50" : "rows 25");

        // Key codes scroll in a window of their own.
        screen.window(1, 10, 40, screen.screenRows() - 1);
        screen.textAttr(0x0A);
        char line[32];
        int count = 0;
        while (!terminationRequested()) {
            const int code = keyboard().readKey();
            if (code == 0) {
                const int scanCode = keyboard().readKey();
                if (scanCode == key_codes::altX) {
                    break;
                }
                std::snprintf(line, sizeof line, "%03d key 00 %02X\r\n", ++count % 1000, scanCode);
            } else {
                std::snprintf(line, sizeof line, "%03d key %02X\r\n", ++count % 1000, code);
                if (code == 'b') {
                    speaker().tone(1200, 100);
                } else if (code == 'h') {
                    screen.setCursorShape(cursor_shapes::hidden);
                } else if (code == 'k') {
                    screen.setCursorShape(cursor_shapes::block);
                }
            }
            screen.putText(line);
        }
        status = terminationRequested() ? 3 : 0;
    }
    std::printf("console demo ended\n");
    return status;
}
