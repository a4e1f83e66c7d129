#pragma once

// The second help page (Alt-H): the keys beyond the original program's, which its help screen
// has no rows for. Waits for one key (an extended key whole) and puts the screen back.
void showExtensionHelp();
