// Receive throughput through ComPort::read (count 32000, time-out 0, as the main loop reads)
// against a plain read() loop on the same kind of pseudo-terminal in raw mode, which is the
// limit. Both read while a thread keeps the pseudo-terminal's master full.

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/serial/posix_serial.h"
#include "platform/serial/serial_device_paths.h"
#include "serial/serial_port.h"

namespace {

constexpr std::size_t bytesPerIteration = 16 << 20;

// A pseudo-terminal whose master a thread keeps full of data for as long as it lives.
class Flood {
public:
    Flood() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        grantpt(master_);
        unlockpt(master_);
        slave = ptsname(master_);
        // Every value but FF, which the port's error marking would double on the way.
        std::vector<char> chunk(64 * 1024);
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            chunk[i] = static_cast<char>(i % 255);
        }
        writer_ = std::thread([this, chunk] {
            while (!stopping_) {
                pollfd room{master_, POLLOUT, 0};
                if (poll(&room, 1, 100) == 1 && ::write(master_, chunk.data(), chunk.size()) < 0) {
                    return;
                }
            }
        });
    }
    ~Flood() {
        stopping_ = true;
        writer_.join();
        ::close(master_);
    }

    std::string slave;

private:
    int master_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread writer_;
};

void plainRead(benchmark::State& state) {
    Flood flood;
    int fd = ::open(flood.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios line{};
    tcgetattr(fd, &line);
    cfmakeraw(&line);
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &line);
    std::vector<char> buffer(32000);
    for (auto _ : state) {
        std::size_t total = 0;
        while (total < bytesPerIteration) {
            ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got > 0) {
                total += static_cast<std::size_t>(got);
            } else {
                pollfd readable{fd, POLLIN, 0};
                poll(&readable, 1, 1000);
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    ::close(fd);
}

void comPortRead(benchmark::State& state) {
    Flood flood;
    parsePortPathOption(("/COM1=" + flood.slave).c_str());
    ComPort port;
    if (port.open(0, 115200, 'N', 8, 1) != 1) {
        state.SkipWithError("the port did not open");
        return;
    }
    std::vector<char> buffer(32000);
    for (auto _ : state) {
        std::size_t total = 0;
        while (total < bytesPerIteration) {
            uint16_t got = port.read(buffer.data(), 32000, 0);
            if (got > 0) {
                total += got;
            } else {
                pollfd queued{port.receiveNotifyDescriptor(), POLLIN, 0};
                poll(&queued, 1, 1000);
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    port.close();
    clearPortPathOptions();
}

// The machine's other work makes single runs of either vary; medians of several are compared.
BENCHMARK(plainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);
BENCHMARK(comPortRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

// Prints as usual, and at the end how close ComPort comes to the plain loop (medians).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            if (run.aggregate_name == "median" && rate != run.counters.end()) {
                rates_[run.run_name.function_name] = rate->second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (rates_.count("plainRead") != 0 && rates_.count("comPortRead") != 0) {
            std::printf("comPortRead / plainRead: %.2f (%.0f / %.0f MB/s)\n",
                        rates_["comPortRead"] / rates_["plainRead"], rates_["comPortRead"] / 1e6,
                        rates_["plainRead"] / 1e6);
        }
    }

private:
    std::map<std::string, double> rates_;
};

} // namespace

int main(int argc, char** argv) {
    installSerialService(posixSerialService());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
