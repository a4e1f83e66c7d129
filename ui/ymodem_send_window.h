#pragma once

// Ctrl-PgUp (or Alt-S): asks for the names of one or more files, separated by blanks (a name
// in double quotes may hold blanks; the list may be longer than the field, which scrolls), checks
// that each can be sent, and sends them as one YMODEM batch on the terminal's port with a
// progress window like the receive's. Nothing is sent when a name fails its check: a message
// names the file and the reason. Hands the data screen back exactly as it was.
void sendYmodem();
