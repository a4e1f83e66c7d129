#pragma once

// The help popup of the keys (F1) and the about popup of a first start. Each waits for one key
// (an extended key whole) and puts the screen back as it was.
void showHelpScreen();
void showAboutScreen();
