// The parts of the packer's file-system view that are the same on every system (see
// host_fs.h): the archive output's write buffer (small writes collect in memory, large
// ones go straight to the file) and whole-file reading. The system forms supply the rest.
#include "vekpack/host_fs.h"

namespace vekpack {

void OutputFile::flush() {
  if (buffer_.empty()) return;
  rawWrite(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void OutputFile::write(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  position_ += size;
  if (buffer_.size() + size > buffer_.capacity()) flush();
  if (size >= buffer_.capacity()) {
    rawWrite(p, size);
  } else {
    buffer_.insert(buffer_.end(), p, p + size);
  }
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
  InputFile in(path);
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  while (size_t n = in.read(buffer, sizeof buffer)) data.insert(data.end(), buffer, buffer + n);
  return data;
}

}  // namespace vekpack
