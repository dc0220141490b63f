// Settings of the console form of the ui (host tools such as the packer, and host tests).
#pragma once

// Info lines ("Extracting x") are not printed when quiet; error lines always are.
void SetConsoleQuiet(bool quiet);

// Receives every line instead of stderr (tests); null restores stderr output.
typedef void (*ConsoleLineHook)(bool error, const char* text);
void SetConsoleLineHook(ConsoleLineHook hook);

// A preset answer for questions when no one is at a terminal (or to skip asking):
// replace: 'Y' yes, 'N' no, 'A' yes to all, 'S' no to all (skip), 'C' cancel;
// next volume: 'C' cancels, anything else retries. 0: ask at the terminal when there is
// one, otherwise skip existing files and cancel volume and password questions.
void SetConsoleAnswer(char answer);
