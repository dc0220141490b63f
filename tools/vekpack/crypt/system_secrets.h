// What the packer's encryption needs from the system: unpredictable bytes for salts and a
// password typed at the terminal without echo. A POSIX and a Windows form exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vekpack {

// Fills out from the system's random source (getrandom / /dev/urandom, RtlGenRandom).
// Throws PackError when the source fails; a salt is never made up from weaker bytes.
void fillRandom(uint8_t* out, size_t size);

// True when standard input is an interactive terminal that can be prompted.
bool terminalAvailable();
// Shows prompt on the terminal and reads one line with echo switched off. Throws
// PackError when no terminal can be used or reading fails.
std::string readHiddenLine(const char* prompt);

}  // namespace vekpack
