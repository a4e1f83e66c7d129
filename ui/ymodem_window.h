#pragma once

#include "serial/transfer_progress.h"

struct PopupWindow;

// A YMODEM batch received on the terminal's port (Ctrl-PgDn, $Y), with a progress window over
// the data screen. Runs the whole batch, however it ends, and hands the data screen back
// exactly as it was.
void receiveYmodem();

// The receive's status callback: the message centred on the window's status line. The window
// must be open and be the current window, as receiveYmodem leaves it.
void showTransferStatus(const char* text);

// The receive's progress callback: file name, announced length, bytes received, the bar and the
// percentage. Same condition as showTransferStatus.
void showTransferProgress(const TransferProgress& progress);

// The transfer window of a receive or a send, with its title, footer and ruler, over the data
// screen, after leaveDataScreen; the window is then the current window, for the callbacks.
void openTransferWindow(PopupWindow& popup, const char* title);
// The footer at the end of a transfer, the tone, two seconds to read the last message, then the
// window closed and the data screen back.
void closeTransferWindow(PopupWindow& popup, const char* footer);
