// POSIX form of the system secrets: getrandom(2) with /dev/urandom as the fallback, and a
// no-echo prompt on the controlling terminal through termios.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/random.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "crypt/secure_wipe.h"
#include "vekpack/crypt/system_secrets.h"
#include "vekpack/pack_error.h"

namespace vekpack {

void fillRandom(uint8_t* out, size_t size) {
  // getrandom may fill less than asked; the loop continues from where it stopped and retries on
  // interruption. Any other failure falls through to /dev/urandom, which fills only the part still
  // missing.
  while (size > 0) {
    ssize_t n = getrandom(out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out += n;
    size -= size_t(n);
  }
  if (size == 0) return;
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  while (fd >= 0 && size > 0) {
    ssize_t n = read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out += n;
    size -= size_t(n);
  }
  if (fd >= 0) close(fd);
  // Reached with bytes still missing only when both sources failed, so the caller never gets a
  // partly filled buffer.
  if (size != 0) throw PackError("The system's random source is not available", ExitFatal);
}

bool terminalAvailable() { return isatty(STDIN_FILENO) == 1; }

namespace {

// Echo must come back even when the prompt is interrupted with Ctrl-C.
termios g_savedTerminal;
// Globals because restoreAndInterrupt runs as a signal handler and can reach the saved state no
// other way.
struct sigaction g_savedInterrupt;

// Puts the terminal back, reinstates the previous SIGINT handling and raises the signal again, so
// the process reacts as it would have without the prompt.
void restoreAndInterrupt(int signal) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
  sigaction(signal, &g_savedInterrupt, nullptr);
  raise(signal);
}

}  // namespace

std::string readHiddenLine(const char* prompt) {
  if (!terminalAvailable())
    throw PackError("No terminal to ask for the password: use --password-file or --password-env", ExitFatal);
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  // The attributes are saved before the handler is installed, since the handler restores from
  // them; when they cannot be read, neither the terminal nor SIGINT handling is touched.
  bool restore = tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0;
  if (restore) {
    struct sigaction onInterrupt;
    std::memset(&onInterrupt, 0, sizeof onInterrupt);
    onInterrupt.sa_handler = restoreAndInterrupt;
    sigaction(SIGINT, &onInterrupt, &g_savedInterrupt);
    termios quiet = g_savedTerminal;
    // ECHO off hides the typed characters, while ECHONL still echoes the Enter so later output
    // starts on a new line; TCSAFLUSH drops input typed before the prompt.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  char c;
  bool ok = false;
  for (;;) {
    // Reads one byte at a time from the descriptor, so nothing past the newline is consumed and
    // the repeat prompt reads its own line.
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n') {
      ok = true;
      break;
    }
    line.push_back(c);
  }
  if (restore) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    sigaction(SIGINT, &g_savedInterrupt, nullptr);
  }
  // End of input (Ctrl-D on an empty line) or a read error before any newline.
  if (!ok) {
    SecureWipe(&line[0], line.size());
    throw PackError("The password prompt was closed without an answer", ExitUserBreak);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace vekpack

#endif
