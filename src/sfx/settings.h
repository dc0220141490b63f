// The settings that the command line and the installation script produce; one record for
// the whole run. The replace prompt and the output-file code read Overwrite from here.
#pragma once

#include "ui/run_state.h"

enum class OverwriteMode : int { Ask = 0, OverwriteAll = 1, SkipExisting = 2 };

struct SfxSettings {
  int SilentLevel;             // 0 user drives the dialog, 1 hidden, 2..9 shown and automatic
  bool SilentFromCommandLine;  // the silent switch was given: no temporary-mode question
  OverwriteMode Overwrite;
  bool TempMode;               // extract into a fresh temporary folder, removed at the end
  bool TempDeclined;           // the temporary-mode question was answered No
  bool SavePath;               // remember the chosen destination in the registry
  char DefaultPath[kPathBufferSize];  // the script's proposed folder
  char* DialogText;            // owned: text for the start dialog, or null
  char* LicenseContent;        // owned: licence text, or null
};

SfxSettings& Settings();
