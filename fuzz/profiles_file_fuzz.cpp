// Fuzz target for the profiles file: arbitrary bytes as the file, read as a start and as
// --profiles read it (every profile checked through the options' table).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/program_options.h"

namespace {

std::string scratchFile() {
    char pattern[] = "/tmp/quirno-profiles-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        std::abort();
    }
    close(fd);
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = scratchFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string fileOption = "--profiles-file=" + file;
    for (const char* last : {"--profiles", "--profile=default", "/M"}) {
        const char* const arguments[] = {"quirno", fileOption.c_str(), last};
        const OptionsReading reading = readProgramOptions(3, arguments);
        if (reading.error.empty() && reading.options.profilesFile != file) {
            std::abort();
        }
    }
    return 0;
}
