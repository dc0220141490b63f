// PPM encoders of the compression seam (see ppm_encoder.h).
#include "vekpack/ppm/ppm_encoder.h"

#include "vekpack/filters/stream_filters.h"
#include "vekpack/lz/lz_pack_encoder.h"
#include "vekpack/pack_error.h"
#include "vekpack/ppm/ppm_file_coder.h"

namespace vekpack::ppm {

namespace {

constexpr int kDefaultOrder = 6;
constexpr int kDefaultMemoryMb = 32;

// Method byte of PPM-packed files: the module reads any packed method the same way.
constexpr uint8_t kPpmPackMethod = '5';

void drain(std::vector<uint8_t>& packed, ByteSink& out) {
  if (!packed.empty()) out.put(packed.data(), packed.size());
  packed.clear();
}

// -mppm: every file through the model; a solid archive keeps one model throughout.
class PpmEncoder : public Encoder {
 public:
  explicit PpmEncoder(const PackOptions& options)
      : filters_(options), coder_(paramsFor(options), {}, &filters_), solid_(options.solid),
        version_(options.unpackVersion) {}

  void beginFile(const FileInfo& file, ByteSink& out) override {
    if (!coder_.beginFile(solid_ && file.continuesSolid))
      throw PackError("Not enough memory for the PPM model of " + file.name, ExitMemory);
    drain(coder_.packed(), out);
  }
  void write(const uint8_t* data, size_t size, ByteSink& out) override {
    coder_.write(data, size);
    drain(coder_.packed(), out);
  }
  FileCoding endFile(ByteSink& out) override {
    coder_.endFile();
    if (!coder_.ok()) throw PackError("PPM coding failed", ExitFatal);
    drain(coder_.packed(), out);
    return FileCoding{kPpmPackMethod, version_};
  }
  bool keepsState() const override { return solid_; }

 private:
  StreamFilters filters_;
  PpmFileCoder coder_;
  bool solid_;
  uint8_t version_;
};

// LZ levels from which text-like files are also tried with PPM (the slower, better ones;
// the default level stays plain LZ).
constexpr int kAutoMinLevel = 4;
// How much of a file decides whether it looks like text.
constexpr size_t kSniffBytes = 64 * 1024;
// Files above this size are left to LZ (both packed forms are held in memory).
constexpr uint64_t kAutoMaxFileSize = uint64_t{256} << 20;

// With an LZ level and separate files: each file is packed by LZ and, when it looks like
// text, by PPM as well; the smaller result is kept. Both always start afresh per file.
class AutoEncoder : public Encoder {
 public:
  explicit AutoEncoder(const PackOptions& options)
      : lz_(lz::makeLzEncoder(options)), filters_(options), ppm_(paramsFor(options), {}, &filters_) {}

  void beginFile(const FileInfo& file, ByteSink&) override {
    name_ = file.name;
    lzBytes_.bytes.clear();
    sniffed_ = false;
    tryPpm_ = file.size <= kAutoMaxFileSize;
    pending_.clear();
    lz_->beginFile(file, lzBytes_);
  }
  void write(const uint8_t* data, size_t size, ByteSink&) override {
    lz_->write(data, size, lzBytes_);
    if (!tryPpm_) return;
    if (!sniffed_) {
      pending_.insert(pending_.end(), data, data + size);
      if (pending_.size() < kSniffBytes) return;
      startPpm();
      return;
    }
    ppm_.write(data, size);
  }
  FileCoding endFile(ByteSink& out) override {
    FileCoding coding = lz_->endFile(lzBytes_);
    if (tryPpm_ && !sniffed_) startPpm();
    if (tryPpm_) {
      ppm_.endFile();
      std::vector<uint8_t>& packed = ppm_.packed();
      if (ppm_.ok() && packed.size() < lzBytes_.bytes.size()) {
        out.put(packed.data(), packed.size());
        packed.clear();
        ++ppmFiles;
        return coding;
      }
      packed.clear();
    }
    if (!lzBytes_.bytes.empty()) out.put(lzBytes_.bytes.data(), lzBytes_.bytes.size());
    return coding;
  }
  bool keepsState() const override { return false; }

  size_t ppmFiles = 0;

 private:
  // Decides on the first bytes whether PPM is worth a try, and feeds them to it.
  void startPpm() {
    sniffed_ = true;
    tryPpm_ = looksLikeText(pending_.data(), pending_.size());
    if (tryPpm_) {
      if (!ppm_.beginFile(false))
        throw PackError("Not enough memory for the PPM model of " + name_, ExitMemory);
      ppm_.write(pending_.data(), pending_.size());
    }
    pending_.clear();
    pending_.shrink_to_fit();
  }

  std::unique_ptr<Encoder> lz_;
  StreamFilters filters_;
  PpmFileCoder ppm_;
  VectorSink lzBytes_;
  std::vector<uint8_t> pending_;
  std::string name_;
  bool sniffed_ = false;
  bool tryPpm_ = false;
};

}  // namespace

PpmParams paramsFor(const PackOptions& options) {
  PpmParams p;
  p.order = representableOrder(options.ppmOrder != 0 ? options.ppmOrder : kDefaultOrder);
  p.memoryMb = options.ppmMemoryMb != 0 ? options.ppmMemoryMb : kDefaultMemoryMb;
  return p;
}

bool looksLikeText(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  size_t odd = 0;
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = data[i];
    if (c == 0) return false;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++odd;
    else if (c == 0x7F) ++odd;
  }
  return odd * 100 <= size;  // at most 1% control characters
}

std::unique_ptr<Encoder> makePpmEncoder(const PackOptions& options) {
  if (options.ppm) return std::make_unique<PpmEncoder>(options);
  // Mixing PPM and LZ files in one solid stream needs the LZ encoder to follow window
  // bytes it did not code; until it can, solid archives stay with LZ alone.
  if (options.level >= kAutoMinLevel && !options.solid) return std::make_unique<AutoEncoder>(options);
  return nullptr;
}

}  // namespace vekpack::ppm
