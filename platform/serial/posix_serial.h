#pragma once

#include "platform/serial/serial_service.h"

// The serial service of this machine: termios devices (serial_device_paths.h), opened for this
// program alone, raw, without flow control. A reader thread per open port drains the device into
// a large queue, so nothing is lost while the main loop is held up.
SerialService& posixSerialService();
