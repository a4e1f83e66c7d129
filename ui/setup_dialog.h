#pragma once

// The serial port setup dialog (F5): the operator steps the port, baud rate, parity, data bits
// and stop bits through their cycles. Leaving always accepts what is shown; the port is opened
// again only when a value differs from what it was when the dialog opened.
void serialSetupDialog();
