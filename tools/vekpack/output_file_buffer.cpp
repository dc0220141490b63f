// The archive output's write buffer, the same on every system (see host_fs.h): small
// writes collect in memory, large ones go straight to the file; the system forms supply
// rawWrite, seek and the rest.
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

}  // namespace vekpack
