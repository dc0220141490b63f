// POSIX form of the packer's file-system view (see host_fs.h). Input names are taken as
// UTF-8 bytes; attributes are derived from the mode bits (no write permission for the
// owner -> read-only, folders 0x10, files 0x20).
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vekpack/host_fs.h"
#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

std::string systemError() { return std::strerror(errno); }

HostTime fromTimespec(const timespec& t) {
  HostTime h;
  h.seconds = t.tv_sec;
  h.nanoseconds = uint32_t(t.tv_nsec);
  return h;
}

}  // namespace

HostEntry inspect(const std::string& path) {
  HostEntry e;
  struct stat link;
  // If lstat fails, nothing is at the path, and the default Missing entry is returned.
  if (lstat(path.c_str(), &link) != 0) return e;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    e.kind = EntryKind::Other;  // a broken link
    return e;
  }
  if (S_ISDIR(st.st_mode)) {
    // Only the lstat result shows whether the folder was reached through a link.
    e.kind = S_ISLNK(link.st_mode) ? EntryKind::LinkToFolder : EntryKind::Folder;
  } else if (S_ISREG(st.st_mode)) {
    e.kind = EntryKind::File;
  } else {
    e.kind = EntryKind::Other;
  }
  e.size = e.kind == EntryKind::File ? uint64_t(st.st_size) : 0;
  e.modified = fromTimespec(st.st_mtim);
  e.accessed = fromTimespec(st.st_atim);
  e.created = e.modified;  // no portable birth time
  e.hasCreated = false;
  // Anything that is not a plain file, devices and sockets included, gets the folder bit 0x10.
  e.attributes = e.kind == EntryKind::File ? 0x20 : 0x10;
  if ((st.st_mode & S_IWUSR) == 0) e.attributes |= 0x01;
  return e;
}

std::vector<std::string> listFolder(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) throw PackError("Cannot open folder " + path + ": " + systemError(), ExitOpen);
  std::vector<std::string> names;
  // readdir returns null both at the end and on error; only a set errno tells the two apart.
  errno = 0;
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    names.emplace_back(d->d_name);
  }
  // errno is saved before closedir, which may change it.
  int err = errno;
  closedir(dir);
  if (err != 0) throw PackError("Cannot read folder " + path + ": " + std::strerror(err), ExitOpen);
  return names;
}

bool localTime(int64_t seconds, std::tm& out) {
  time_t t = time_t(seconds);
  return localtime_r(&t, &out) != nullptr;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string baseName(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  size_t start = path.rfind('/', end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return path.substr(start, end - start);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void makeFolders(const std::string& path) {
  // Starting at 1 keeps a leading '/' from making an empty prefix; "a/b/c" creates "a", "a/b",
  // then "a/b/c".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    // An existing folder is not an error.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      throw PackError("Cannot create folder " + part + ": " + systemError(), ExitCreate);
  }
}

bool isTerminal(int fd) { return isatty(fd) != 0; }

void writeWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw PackError("Cannot create " + path + ": " + systemError(), ExitCreate);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // An interrupted write is retried; a zero-byte write counts as a failure, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      throw PackError("Cannot write " + path + ": " + systemError(), ExitWrite);
    }
    done += size_t(n);
  }
  if (close(fd) != 0) throw PackError("Cannot write " + path + ": " + systemError(), ExitWrite);
}

InputFile::InputFile(const std::string& path) : path_(path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw PackError("Cannot open " + path + ": " + systemError(), ExitOpen);
  handle_ = fd;
}

InputFile::~InputFile() { close(int(handle_)); }

size_t InputFile::read(void* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(int(handle_), buffer, size);
    // Interrupted reads are retried; 0 means end of file.
    if (n >= 0) return size_t(n);
    if (errno != EINTR) throw PackError("Cannot read " + path_ + ": " + systemError(), ExitFatal);
  }
}

OutputFile::OutputFile(const std::string& target) : target_(target), handle_(-1) {
  // mkstemp rewrites the XXXXXX in place, so the name is copied into a writable, terminated
  // buffer.
  std::string pattern = target + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw PackError("Cannot create " + target + ": " + systemError(), ExitCreate);
  temp_ = name.data();
  handle_ = fd;
  // The reserved capacity is the threshold OutputFile::write uses: smaller writes collect in this
  // 1 MiB buffer.
  buffer_.reserve(1 << 20);
}

OutputFile::~OutputFile() {
  if (handle_ >= 0) close(int(handle_));
  // Without commit only the temporary file is removed, never the target.
  if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
}

void OutputFile::rawWrite(const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(int(handle_), data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw PackError("Cannot write " + target_ + ": " + systemError(), ExitWrite);
    data += n;
    size -= size_t(n);
  }
}

void OutputFile::seek(uint64_t offset) {
  // Buffered bytes belong at the old position, so they are written before moving.
  flush();
  if (lseek(int(handle_), off_t(offset), SEEK_SET) < 0)
    throw PackError("Cannot seek in " + target_ + ": " + systemError(), ExitFatal);
  position_ = offset;
}

void OutputFile::truncateHere() {
  flush();
  // Cuts at the logical position, which equals the file position after the flush.
  if (ftruncate(int(handle_), off_t(position_)) != 0)
    throw PackError("Cannot write " + target_ + ": " + systemError(), ExitWrite);
}

void OutputFile::commit() {
  flush();
  // mkstemp made the file private; give it the usual permissions under the umask.
  mode_t mask = umask(0);
  // umask can only be read by setting it, so the old mask is put straight back.
  umask(mask);
  fchmod(int(handle_), 0666 & ~mask);
  int fd = int(handle_);
  // handle_ is cleared before close, so the destructor never closes it a second time, even if
  // close fails.
  handle_ = -1;
  if (fsync(fd) != 0 || close(fd) != 0)
    throw PackError("Cannot write " + target_ + ": " + systemError(), ExitWrite);
  if (rename(temp_.c_str(), target_.c_str()) != 0)
    throw PackError("Cannot create " + target_ + ": " + systemError(), ExitCreate);
  // This is set only after rename succeeds, so a failed commit still removes the temporary file.
  committed_ = true;
}

}  // namespace vekpack

#endif  // !_WIN32
