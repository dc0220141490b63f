// Moving on to the next volume of a multi-volume set. Extraction and the data
// stream call this one function when a volume ends mid-entry or an end block
// asks for the next volume.
#pragma once

class ArchiveReader;
class UnpackStream;

// Opens the next volume into reader (and reloads stream's piece counters when
// a stream is given). False when the next volume is not available; the walk
// of the archive then ends.
bool switchVolume(ArchiveReader& reader, UnpackStream* stream, char command, bool showName);
