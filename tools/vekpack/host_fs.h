// The packer's view of the host file system: file facts, folder listings, reading input
// files and writing the archive under a temporary name that is renamed into place only
// when complete. Paths are UTF-8 everywhere; host_fs_posix.cpp and host_fs_win32.cpp are
// the two forms (each compiles only on its own system).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace vekpack {

enum class EntryKind { File, Folder, LinkToFolder, Other, Missing };

// A moment as the file system gives it: seconds since 1970-01-01 UTC plus nanoseconds.
struct HostTime {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
};

struct HostEntry {
  EntryKind kind = EntryKind::Missing;
  uint64_t size = 0;
  HostTime modified, created, accessed;
  bool hasCreated = false;
  uint32_t attributes = 0;  // DOS/Windows attribute bits (0x01 read-only, 0x10 folder, ...)
};

// Facts about a path; links to files count as files. Never throws: Missing when absent.
HostEntry inspect(const std::string& path);
// Names in a folder (without "." and ".."), in no particular order. Throws PackError.
std::vector<std::string> listFolder(const std::string& path);
// Broken-down local time of a moment (false when the system cannot convert it).
bool localTime(int64_t seconds, std::tm& out);
// Joins with the host separator.
std::string joinPath(const std::string& folder, const std::string& name);
// The last component of a path (without trailing separators).
std::string baseName(const std::string& path);
// Program arguments as UTF-8.
std::vector<std::string> utf8Arguments(int argc, char** argv);
// True when the stream is a terminal (progress bars only go there).
bool isTerminal(int fd);
// Creates a folder and its missing parents. Throws PackError.
void makeFolders(const std::string& path);
// Reads a whole (small) file. Throws PackError naming the file.
std::vector<uint8_t> readWholeFile(const std::string& path);
// Writes a whole file directly (tests, extraction helpers). Throws PackError.
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& data);

// An input file read front to back.
class InputFile {
 public:
  explicit InputFile(const std::string& path);  // throws PackError "Cannot open ..."
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  // Up to size bytes; 0 at the end. Throws PackError on a read error.
  size_t read(void* buffer, size_t size);

 private:
  std::string path_;
  intptr_t handle_;
};

// The archive being written. Bytes go to a temporary file next to the target; commit()
// renames it over the target. Destroying an uncommitted file removes the temporary one,
// so an error never leaves a half-written archive behind.
class OutputFile {
 public:
  explicit OutputFile(const std::string& target);  // throws PackError "Cannot create ..."
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(const void* data, size_t size);
  uint64_t position() const { return position_; }
  void seek(uint64_t offset);
  // Cuts the file at the current position (after a shorter rewrite).
  void truncateHere();
  void commit();
  const std::string& target() const { return target_; }

 private:
  void flush();
  void rawWrite(const uint8_t* data, size_t size);

  std::string target_, temp_;
  intptr_t handle_;
  uint64_t position_ = 0;  // logical position (buffer included)
  std::vector<uint8_t> buffer_;
  bool committed_ = false;
};

}  // namespace vekpack
