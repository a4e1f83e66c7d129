#pragma once

#include <cstdint>

// Alt-F: asks for the name of a text file, as the YMODEM send asks for its files (a field that
// scrolls over a long path; the name may stand in double quotes), and sends the file's bytes
// through the outgoing path (output map, pacing, echo) while the main loop goes on: data keeps
// being shown, keys keep being read. The status bar shows how much has gone ("TXT 42%"); Esc
// stops it and drops what has not gone.

void promptTextFile();

bool textFileSending();
// Each pass: hands the queue the file's next piece once it has sent the last one; ends the
// send when everything has gone.
void textFileStep();
// 0 when textFileStep has the next piece to hand over, -1 otherwise (the queue's own deadline
// tells when it goes).
int32_t msUntilTextFileStep();
// Esc: the send ends here.
void stopTextFile();
