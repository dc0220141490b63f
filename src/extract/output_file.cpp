// Output file creation with the replace answers and the short-alias rescue.
#include "extract/output_file.h"

#include <cstdio>
#include <cstring>

#include "platform/charsets.h"
#include "platform/disk_file.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/format_string.h"
#include "platform/paths.h"
#include "ui/prompts.h"

namespace {

// Replace prompt answers: position in this string + 1 is the choice.
constexpr char kAnswers[] = "YNANRC";
// Each choice is a 1-based position in kAnswers: 'Y' gives 1, the first 'N' gives 2, 'R' gives 5
// and 'C' gives 6.
enum Choice { ChoiceOverwrite = 1, ChoiceSkip = 2, ChoiceRename = 5, ChoiceCancel = 6 };

// Returns 0 for NUL or for a letter that is not in kAnswers.
int choiceOf(char answer) {
  const char* at = answer != 0 ? std::strchr(kAnswers, answer) : nullptr;
  return at != nullptr ? int(at - kAnswers) + 1 : 0;
}

// The name after a rename answer: a bare name stays in the entry's folder.
void applyRename(char* name, const char* answer) {
  char result[kMaxPath];
  // An answer with no folder part is appended to the entry's folder; an answer with a folder
  // replaces the whole name.
  if (NameStart(answer) == answer) {
    PathPart(name, result);
    const size_t n = std::strlen(result);
    CopyString(result + n, answer, kMaxPath - n);
  } else {
    CopyString(result, answer, kMaxPath);
  }
  CopyString(name, result, kMaxPath);
}

// folder + name into a kMaxPath buffer, cut to fit.
void joinName(char* out, const char* folder, const char* name) {
  CopyString(out, folder, kMaxPath);
  const size_t n = std::strlen(out);
  CopyString(out + n, name, kMaxPath - n);
}

}  // namespace

// This works only when the found file's long name differs from its short name and the requested
// name equals that short name. The file is moved to an unused interim name, an empty placeholder
// claims the alias, and the file is moved back before the placeholder is deleted. It returns true
// even when no placeholder could be made.
bool freeShortName(const char* name, const wchar16* wideName) {
  FoundEntry found;
  if (!FindOne(name, wideName, found)) return false;
  const char* longName = NameStart(found.name);
  if (longName[0] == 0 || found.shortName[0] == 0) return false;
  if (CompareNoCase(longName, found.shortName) == 0 || CompareNoCase(NameStart(name), found.shortName) != 0)
    return false;

  char folder[kMaxPath], interim[kMaxPath], original[kMaxPath];
  PathPart(name, folder);
  joinName(original, folder, longName);
  bool haveInterim = false;
  // The interim names use numbers 0, 123, 246 and so on up to 9963, which gives 82 tries.
  for (int number = 0; number < 10000; number += 123) {
    char interimName[16];
    FormatString(interimName, sizeof interimName, "rtmp%d", number);
    joinName(interim, folder, interimName);
    if (!PathExists(interim, nullptr)) {
      haveInterim = true;
      break;
    }
  }
  if (!haveInterim) return false;
  char fromHost[kMaxPath], toHost[kMaxPath];
  if (std::rename(HostPath(original, nullptr, fromHost), HostPath(interim, nullptr, toHost)) != 0) return false;
  // While the file is away, an empty file takes the short alias for itself.
  DiskFile placeholder;
  const bool placed = !PathExists(name, wideName) && placeholder.Create(name, wideName);
  std::rename(HostPath(interim, nullptr, fromHost), HostPath(original, nullptr, toHost));
  if (placed) {
    placeholder.Close();
    placeholder.Delete();
  }
  return true;
}

// The short-alias rescue is tried at most once per call. The overwrite-all and skip modes bypass
// the prompt. A rename loops back to check whether the new name is taken, and cancel ends the run.
bool createOutputFile(const ExtractOptions& options, DiskFile* file, char* name, wchar16* wideName, int mode,
                      bool& userRejected, uint64_t unpackedSize, uint32_t dosTime) {
  (void)options;
  userRejected = false;
  bool shortNameTried = false;
  while (PathExists(name, wideName)) {
    if (!shortNameTried) {
      shortNameTried = true;
      if (freeShortName(name, wideName)) continue;
    }
    int choice;
    char answerName[kMaxPath];
    CopyString(answerName, name, kMaxPath);
    if (mode == OverwriteAll) {
      choice = ChoiceOverwrite;
    } else if (mode == OverwriteSkip) {
      choice = ChoiceSkip;
    } else {
      // The answer starts as 'N', which is skip, unless AskReplace changes it.
      char answer = 'N';
      AskReplace(&answer, answerName, sizeof answerName, unpackedSize, dosTime);
      choice = choiceOf(answer);
    }
    if (choice == ChoiceOverwrite) break;
    if (choice == ChoiceSkip) {
      userRejected = true;
      return false;
    }
    if (choice == ChoiceRename) {
      applyRename(name, answerName);
      // After a rename the wide name is cleared, so the new ANSI name is the one used from here
      // on.
      if (wideName != nullptr) wideName[0] = 0;
      continue;
    }
    if (choice == ChoiceCancel) EndRun(ExitUserBreak);
  }
  if (file != nullptr && file->Create(name, wideName)) return true;
  // If the first create fails, the attributes are cleared and missing folders are created before
  // the single retry.
  ClearAttributes(name, wideName);
  CreateFolders(name, wideName, true);
  if (file != nullptr) return file->Create(name, wideName);
  // With no file object, success means the existing name was deleted.
  return DeleteByName(name, wideName);
}
