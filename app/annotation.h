#pragma once

// Step 2 of every pass: draws the oldest queued annotation of annotationText as "{text}" CR LF at
// the data screen's cursor in white, and writes the same bytes to the log while logging. One
// annotation per call; nothing when none is queued.
void drawAnnotation();
