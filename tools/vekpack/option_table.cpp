// The option table of `vekpack create`. Areas add their lines only at their marked place.
#include "vekpack/option_table.h"

#include <cstdlib>

#include "vekpack/filters/filter_planner.h"
#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

// Every bad value ends the run the same way: a PackError with ExitFatal that names the option, the
// rejected text and what was expected.
[[noreturn]] void bad(const std::string& option, const std::string& value, const char* expected) {
  throw PackError("Bad value '" + value + "' for " + option + ": expected " + expected, ExitFatal);
}

// Accepts only a whole base-10 number in [low, high]. An empty text is rejected before strtol
// runs, so `end` is never read unset. Trailing characters fail through `*end != 0`, and
// out-of-range values fail the bounds check. Example: "-m7" gives "Bad value '7' for -m: expected
// a number from 0 to 5".
int number(const std::string& option, const std::string& text, int low, int high) {
  char* end = nullptr;
  long v = text.empty() ? -1 : std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || v < low || v > high)
    bad(option, text, ("a number from " + std::to_string(low) + " to " + std::to_string(high)).c_str());
  return int(v);
}

// -m0 .. -m5, or -mppm[:order[:megabytes]].
void applyMethod(PackOptions& o, const std::string& v) {
  // Here v is the text after "-m". "ppm" sets PPM only and leaves level, order and memory as they
  // were. "ppm:8" sets the order to 8. "ppm:8:64" finds the second colon at index 2 of ":8:64", so
  // the order is "8" and the megabytes "64". Anything else after "ppm" that does not start with
  // ':' is rejected.
  if (v.compare(0, 3, "ppm") == 0) {
    o.ppm = true;
    std::string rest = v.substr(3);
    if (rest.empty()) return;
    if (rest[0] != ':') bad("-m", v, "0..5 or ppm[:order[:megabytes]]");
    size_t colon = rest.find(':', 1);
    o.ppmOrder = number("-mppm order", rest.substr(1, colon == std::string::npos ? std::string::npos : colon - 1), 2, 64);
    if (colon != std::string::npos) o.ppmMemoryMb = number("-mppm megabytes", rest.substr(colon + 1), 1, 256);
    return;
  }
  o.level = number("-m", v, 0, 5);
}

const std::vector<OptionSpec> kOptions = {
    {"--sfx", "MODULE", "put MODULE in front of the archive: the result is an installer", false,
     [](PackOptions& o, const std::string& v) { o.moduleFile = v; }},
    {"--comment", "FILE", "store FILE as the archive comment (the installation script)", false,
     [](PackOptions& o, const std::string& v) { o.commentFile = v; }},
    {"--script", "FILE", "same as --comment", false,
     [](PackOptions& o, const std::string& v) { o.commentFile = v; }},
    {"--names", "packed|utf8", "Unicode form of non-ASCII names (default packed)", false,
     [](PackOptions& o, const std::string& v) {
       // Only these two exact words are accepted; case matters.
       if (v == "packed") {
         o.nameForm = UnicodeNameForm::Packed;
       } else if (v == "utf8") {
         o.nameForm = UnicodeNameForm::Utf8;
       } else {
         bad("--names", v, "packed or utf8");
       }
     }},
    {"--ctime", nullptr, "store creation times (where the system has them)", false,
     [](PackOptions& o, const std::string&) { o.storeCreationTime = true; }},
    {"--atime", nullptr, "store last access times", false,
     [](PackOptions& o, const std::string&) { o.storeAccessTime = true; }},
    {"-q", nullptr, "quiet: no progress and no summary", false,
     [](PackOptions& o, const std::string&) { o.quiet = true; }},
    {"-m", "N", "method: 0 store, 1 fastest .. 5 best (4, 5: PPM for text); ppm[:order[:megabytes]] for PPM only", true, applyMethod},
    {"--solid", nullptr, "one compressed stream over all files", false,
     [](PackOptions& o, const std::string&) { o.solid = true; }},

    // ---- lz area options ----

    // ---- filters area options ----
    {"--filter", "MODE",
     "filters: auto (default: x86 code and tables found in the data), off, x86, x86jump, delta, delta:N", false,
     [](PackOptions& o, const std::string& v) {
       FilterSettings settings;
       // The parsed settings are only used to check the mode here and are then discarded. The
       // option keeps the text as given in filterMode.
       if (!parseFilterMode(v, settings)) bad("--filter", v, "auto, off, x86, x86jump, delta or delta:N (N = 1..32)");
       o.filterMode = v;
     }},
    {"--filter-program", "FILE",
     "a filter of your own: FILE holds the restoring program, a line .encode, and the encoding program", false,
     [](PackOptions& o, const std::string& v) { o.filterProgramFile = v; }},

    // ---- ppm area options ----

    // ---- crypt area options ----
    // Passwords never come from the command line: other users can read every process's arguments.
    {"--encrypt", nullptr, "encrypt file data with AES-128; the password is asked for on the terminal", false,
     [](PackOptions& o, const std::string&) { o.encrypt = true; }},
    {"--encrypt-headers", nullptr, "also encrypt the headers, hiding names and sizes (implies --encrypt)", false,
     [](PackOptions& o, const std::string&) { o.encrypt = o.encryptHeaders = true; }},
    {"--password-file", "FILE", "take the password from the first line of FILE (implies --encrypt)", false,
     [](PackOptions& o, const std::string& v) {
       // Giving a password source turns on encryption, so the source never goes unused.
       o.encrypt = true;
       o.passwordFile = v;
     }},
    {"--password-env", "NAME", "take the password from environment variable NAME (implies --encrypt)", false,
     [](PackOptions& o, const std::string& v) {
       o.encrypt = true;
       o.passwordEnv = v;
     }},
    {"--salt-per-file", nullptr, "a fresh salt for every file and header (one key derivation each: slower)", false,
     [](PackOptions& o, const std::string&) { o.saltPerFile = true; }},
    {"--new-key", nullptr, "newer key derivation for encrypted data (unpack version 3.6)", false,
     [](PackOptions& o, const std::string&) { o.unpackVersion = 36; }},
};

}  // namespace

// Hands out the same table the parser walks, for callers that list or inspect the options.
const std::vector<OptionSpec>& createOptions() { return kOptions; }

void parseCreateOptions(const std::vector<std::string>& args, size_t& next, PackOptions& options) {
  // Options end at the first argument that is a bare "-", does not start with '-', or is exactly
  // "--". The "--" word is consumed; any other ending word is left at `next`.
  while (next < args.size() && args[next].size() > 1 && args[next][0] == '-') {
    std::string word = args[next++];
    if (word == "--") break;
    const OptionSpec* found = nullptr;
    std::string value;
    bool haveValue = false;
    // The first matching table entry wins. An attached entry such as "-m" matches only when
    // something follows its prefix, so "-m3" matches and a bare "-m" is reported as an unknown
    // option. Options that take a value also accept "--name=value", and a plain name is matched
    // exactly, so "--filter-program" is never taken for "--filter".
    for (const OptionSpec& option : kOptions) {
      std::string name = option.name;
      if (option.attached) {
        if (word.compare(0, name.size(), name) == 0 && word.size() > name.size()) {
          found = &option;
          value = word.substr(name.size());
          haveValue = true;
        }
      } else if (word == name) {
        found = &option;
      } else if (option.valueName && word.compare(0, name.size() + 1, name + "=") == 0) {
        found = &option;
        value = word.substr(name.size() + 1);
        haveValue = true;
        word = name;
      }
      if (found) break;
    }
    if (!found) throw PackError("Unknown option " + word + " (see vekpack create --help)", ExitFatal);
    // A value that was neither attached nor given after '=' is the next argument, whatever it
    // looks like, even one starting with '-'.
    if (found->valueName && !haveValue) {
      if (next >= args.size()) throw PackError("Option " + word + " needs a value", ExitFatal);
      value = args[next++];
    }
    found->apply(options, value);
  }
}

// Puts the name and value placeholder in a 24-column field, then the help text. For example, "
// --filter-program FILE" is 23 characters and is padded to 24. A longer left side gets two spaces
// after it instead, so the help text never touches the placeholder.
std::string createOptionsHelp() {
  std::string text;
  for (const OptionSpec& option : kOptions) {
    std::string left = std::string("  ") + option.name;
    if (option.valueName) left += (option.attached ? "" : " ") + std::string(option.valueName);
    if (left.size() < 24) left.resize(24, ' ');
    else left += "  ";
    text += left + option.help + "\n";
  }
  return text;
}

}  // namespace vekpack
