// How fast received data is drawn into the cell grid, and how fast the renderer turns a fully
// changed screen into terminal output.

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/frame_renderer.h"
#include "platform/terminal/memory_display.h"
#include "platform/terminal/scrollback_history.h"

namespace {

constexpr size_t batchSize = 32000;

// Instrument-like text: lines of readings with CR LF.
std::vector<uint8_t> asciiBatch() {
    std::vector<uint8_t> batch;
    const std::string line = "+1.23456E+00 V  +2.34567E-03 A  channel 07 OK\r\n";
    while (batch.size() < batchSize) {
        batch.insert(batch.end(), line.begin(), line.end());
    }
    batch.resize(batchSize);
    return batch;
}

void drawAscii(benchmark::State& state) {
    MemoryDisplay display;
    Console screen;
    screen.attach(display);
    ScrollbackHistory history(10000);
    if (state.range(0) != 0) {
        screen.keepScrolledRows(&history, 1, 24);
    }
    screen.window(1, 1, 80, 24);
    const std::vector<uint8_t> batch = asciiBatch();
    for (auto _ : state) {
        screen.putText(batch.data(), batch.size());
        benchmark::DoNotOptimize(screen.frame().cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch.size()));
}
// The argument: 1 keeps the rows that scroll off in a history, as the program does.
BENCHMARK(drawAscii)->Arg(0)->Arg(1);

// HEX as the main loop draws it: each received byte as two digits, the batch in one call.
void drawHex(benchmark::State& state) {
    MemoryDisplay display;
    Console screen;
    screen.attach(display);
    ScrollbackHistory history(10000);
    if (state.range(0) != 0) {
        screen.keepScrolledRows(&history, 1, 24);
    }
    screen.window(1, 1, 80, 24);
    const std::vector<uint8_t> batch = asciiBatch();
    std::vector<uint8_t> digits(batch.size() * 2);
    static const char hex[] = "0123456789ABCDEF";
    for (auto _ : state) {
        for (size_t i = 0; i < batch.size(); ++i) {
            digits[2 * i] = static_cast<uint8_t>(hex[batch[i] >> 4]);
            digits[2 * i + 1] = static_cast<uint8_t>(hex[batch[i] & 0x0F]);
        }
        screen.putText(digits.data(), digits.size());
        benchmark::DoNotOptimize(screen.frame().cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch.size()));
}
// The argument: 1 keeps the rows that scroll off in a history, as the program does.
BENCHMARK(drawHex)->Arg(0)->Arg(1);

// Two screens that differ in every cell, characters and colours: each frame is a full repaint.
void renderChangedScreen(benchmark::State& state) {
    FrameRenderer renderer(TerminalCapabilities{});
    ScreenFrame frames[2];
    std::mt19937 random(1);
    for (ScreenFrame& frame : frames) {
        for (Cell& cell : frame.cells) {
            cell = Cell{static_cast<uint8_t>(random()), static_cast<uint8_t>(random() % 4 + 0x0A)};
        }
    }
    for (size_t i = 0; i < frames[0].cells.size(); ++i) {
        if (frames[0].cells[i] == frames[1].cells[i]) {
            frames[1].cells[i].character ^= 1;
        }
    }
    std::string bytes;
    size_t sent = 0;
    int which = 0;
    for (auto _ : state) {
        bytes.clear();
        renderer.render(&frames[which], frames[1 - which], TerminalSize{80, 25}, bytes);
        sent += bytes.size();
        which = 1 - which;
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes/frame"] =
        static_cast<double>(sent) / static_cast<double>(state.iterations());
}
BENCHMARK(renderChangedScreen);

} // namespace
