// Binds the LZ decoder to the extraction stream. Kept apart from the decoder so tests and
// benchmarks that decode from memory do not pull in the archive side.
#include <new>

#include "extract/unpack_stream.h"
#include "platform/errors.h"
#include "unpack/lz_decoder.h"

namespace {

class UnpackStreamIo : public LzIo {
 public:
  explicit UnpackStreamIo(UnpackStream* s) : stream(s) {}
  int32_t readPacked(uint8_t* buffer, int32_t count) override {
    return stream->readPacked(buffer, count);
  }
  void writeUnpacked(const uint8_t* buffer, uint32_t count) override {
    stream->writeUnpacked(buffer, count);
  }

 private:
  UnpackStream* stream;
};

}  // namespace

void LzDecoder::create(UnpackStream* stream) {
  delete ownedIo;
  ownedIo = new (std::nothrow) UnpackStreamIo(stream);
  if (ownedIo == nullptr) FailMemory();
  create(ownedIo);
}
