// vekpack create's option table: values attached or separate, and clear refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vekpack/option_table.h"
#include "vekpack/pack_error.h"

namespace {

using namespace vekpack;

// Parses from index 0 and reports in *stop the index of the first argument that was not taken as
// an option.
PackOptions parse(std::vector<std::string> args, size_t* stop = nullptr) {
  PackOptions o;
  size_t next = 0;
  parseCreateOptions(args, next, o);
  if (stop) *stop = next;
  return o;
}

TEST(VekpackOptions, AcceptedForms) {
  EXPECT_EQ(parse({"-m0"}).level, 0);
  EXPECT_EQ(parse({"-m5"}).level, 5);
  EXPECT_TRUE(parse({"-mppm"}).ppm);
  EXPECT_TRUE(parse({"--solid"}).solid);
  EXPECT_EQ(parse({"--sfx", "mod.exe"}).moduleFile, "mod.exe");
  EXPECT_EQ(parse({"--sfx=mod.exe"}).moduleFile, "mod.exe");
  EXPECT_EQ(parse({"--script", "setup.txt"}).commentFile, "setup.txt");
  EXPECT_TRUE(parse({"--names", "utf8"}).nameForm == UnicodeNameForm::Utf8);
  EXPECT_TRUE(parse({"--ctime", "--atime"}).storeAccessTime);

  // Options end at the first word that is not one; "--" ends them explicitly.
  size_t stop = 0;
  // "-q" is consumed and parsing stops at "archive.vek", so the later "-m5" is left as an ordinary
  // word.
  parse({"-q", "archive.vek", "-m5"}, &stop);
  EXPECT_EQ(stop, 1u);
  // "--" is consumed but ends the options, so "-m5" stays at index 1.
  parse({"--", "-m5"}, &stop);
  EXPECT_EQ(stop, 1u);
}

// Each of these must throw PackError: a level above 5, no digit, a non-digit, trailing characters,
// an unknown name form, "--sfx" with no value, an unknown option, or a suffix after -mppm.
TEST(VekpackOptions, Refusals) {
  const std::vector<std::vector<std::string>> bad = {
      {"-m6"}, {"-m"}, {"-mx"}, {"-m3x"}, {"--names", "latin"}, {"--sfx"}, {"--bogus"}, {"-mppm:1"},
  };
  for (const auto& args : bad) EXPECT_THROW(parse(args), PackError) << args[0];
}

}  // namespace
