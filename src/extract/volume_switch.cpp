// Volume sets are not supported by this build: a continuation is always
// reported as the missing next volume, so the entry is abandoned cleanly.
#include "extract/volume_switch.h"

#include "ui/messages.h"

bool switchVolume(ArchiveReader& reader, UnpackStream* stream, char command, bool showName) {
  (void)reader, (void)stream, (void)command, (void)showName;
  MessageSink(LoadText(TextVolumeAbsent));
  return false;
}
