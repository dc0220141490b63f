// Portable half of the prompts: the run-wide answers. The password is asked once and kept
// for the run; Yes/No to All turn into the run's overwrite mode; Cancel requests a break.
// The form (dialogs or terminal) only shows the questions.
#include "ui/prompts.h"

#include <cstring>

#include "crypt/archive_cipher.h"
#include "sfx/settings.h"
#include "ui/form.h"
#include "ui/run_state.h"
#include "ui/text_copy.h"

namespace {
char g_password[kPasswordBufferSize];

enum ReplaceAnswer { Yes = 1, No = 2, YesToAll = 3, Rename = 4, Cancel = 5, NoToAll = 6 };
}  // namespace

void SetRunPassword(const char* password) { CopyText(g_password, sizeof g_password, password); }

void WipeRunPassword() {
  volatile char* p = g_password;
  for (size_t i = 0; i < sizeof g_password; i++) p[i] = 0;
  WipeCryptSecrets();  // the key cache holds copies of the password
}

bool AskPassword(const char* itemName, char* out, size_t outSize) {
  if (!g_password[0]) {
    char typed[kPasswordBufferSize] = {};
    if (PromptPassword(itemName, typed, sizeof typed)) {
      CopyText(g_password, sizeof g_password, typed);
    } else {
      SetRunState(RunState::BreakRequested);
    }
    volatile char* p = typed;
    for (size_t i = 0; i < sizeof typed; i++) p[i] = 0;
  }
  CopyText(out, outSize, g_password);
  return outSize > 0 && out[0] != 0;
}

int AskNextVolume(char* name, size_t nameSize) { return PromptNextVolume(name, nameSize); }

void AskReplace(char* answer, char* name, size_t nameSize, uint64_t newSize, uint32_t newDosTime) {
  SfxSettings& settings = Settings();
  for (;;) {
    int choice;
    if (settings.Overwrite == OverwriteMode::OverwriteAll) {
      choice = Yes;
    } else if (settings.Overwrite == OverwriteMode::SkipExisting) {
      choice = No;
    } else {
      choice = PromptReplace(name, newSize, newDosTime);
    }
    switch (choice) {
      case YesToAll:
        settings.Overwrite = OverwriteMode::OverwriteAll;
        [[fallthrough]];
      case Yes:
        ClearAttributesForReplace(name);
        *answer = 'Y';
        return;
      case NoToAll:
        settings.Overwrite = OverwriteMode::SkipExisting;
        [[fallthrough]];
      case No:
        *answer = 'N';
        return;
      case Rename:
        if (PromptRename(name, nameSize)) {
          *answer = 'R';
          return;
        }
        break;  // the rename was cancelled: ask again
      case Cancel:
        SetRunState(RunState::BreakRequested);
        *answer = 'C';
        return;
      default:
        return;  // no prompt could be shown: the caller's default stands
    }
  }
}
