// The questions the archive code may ask during a run: password, next volume, replace. The
// run-wide answers (the password of the run, Yes/No to All, the break request) live here
// so that a question answered once is not asked again.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kPasswordBufferSize = 128;  // at most 127 characters

// The password of the run. AskPassword asks only while it is empty; out gets a copy.
// Result: true when out is not empty. Cancel requests a break.
bool AskPassword(const char* itemName, char* out, size_t outSize);
// Sets the password of the run without asking (command-line password of a tool).
void SetRunPassword(const char* password);
// Overwrites the password of the run with zeros.
void WipeRunPassword();

// Next volume: name is a 1024-byte buffer (in and out). 1: try again with the name, 0: cancel.
int AskNextVolume(char* name, size_t nameSize);

// Replace prompt for an existing output file. *answer becomes 'Y' (overwrite; the existing
// file's attributes are cleared), 'N' (skip), 'R' (name now holds the new name) or 'C'
// (cancel: a break is requested). When no prompt can be shown *answer stays as set.
void AskReplace(char* answer, char* name, size_t nameSize, uint64_t newSize, uint32_t newDosTime);
