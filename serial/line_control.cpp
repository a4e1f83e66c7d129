/*
 * Keeps the run's line options in one object and answers rate queries from it, falling back to the
 * standard rates while its list is empty.
 */
#include "serial/line_control.h"

#include <algorithm>

#include "serial/port_settings.h"

namespace {

LineControl current;

} // namespace

void setLineControl(LineControl control) {
    current = std::move(control);
    setSerialBaudLimit(current.baudRates.empty() ? serialStandardBaudLimit
                                                 : current.baudRates.back());
}

const LineControl& lineControl() {
    return current;
}

// The span may view the vector inside current, so don't hold it across a call to setLineControl.
std::span<const int32_t> offeredBaudRates() {
    if (current.baudRates.empty()) {
        return standardBaudRates;
    }
    return current.baudRates;
}

bool isOfferedBaudRate(int32_t baud) {
    const std::span<const int32_t> rates = offeredBaudRates();
    return std::find(rates.begin(), rates.end(), baud) != rates.end();
}
