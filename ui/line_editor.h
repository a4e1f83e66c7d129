#pragma once

#include <cstdint>
#include <string>

#include "util/string.h"

struct PopupWindow;

// The one-line editors of the prompt windows. The field lies on row 2 of the open popup (the
// current window), from window column 3, and takes at most M = right - left - 3 characters (the
// rectangle's width less 4, and never more than the buffer holds). Both read the keyboard until
// the line is accepted or abandoned; neither restores colours or the cursor shape.

// The caller's text: at most 49 characters and the terminating NUL. An editor leaves a
// NUL-terminated text of at most M characters in it.
constexpr int16_t lineBufferSize = 50;
using LineBuffer = char[lineBufferSize];

// The ring of earlier lines that editHistoryLine browses: slot head is the one the next stored
// line fills, so the newest entry is the slot before it.
constexpr int16_t historySlots = 10;
using HistoryRing = String[historySlots];

// Edits the text in buffer. An initial text longer than the field is cut to the field. 1 when
// Enter accepted the text (which may be empty); 0 when Esc, or F3 on an empty text, abandoned
// it (the buffer is then empty).
int16_t editLine(LineBuffer& buffer, const PopupWindow& window);

// Fills buffer with the newest entry of the ring and edits it; Up and Down move to older and
// newer slots, wrapping over all ten, empty ones included. 1 when Enter accepted a text that is
// not empty; 0 otherwise (Esc, or F3 on an empty text, leave the buffer empty).
int16_t editHistoryLine(LineBuffer& buffer, const PopupWindow& window, const HistoryRing& ring,
                        int16_t head);

// editLine's keys on a text of up to longest characters, which may be longer than the field: the
// field then shows the part around the cursor, with '<' and '>' in the margins where more of the
// text lies before or after it. text is the initial text (cut to longest) and, on return, the
// edited one; empty when 0 was returned.
int16_t editLongLine(std::string& text, int16_t longest, const PopupWindow& window);
