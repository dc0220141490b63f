// PPM encoders of the compression seam (see ppm_encoder.h).
#include "vekpack/ppm/ppm_encoder.h"

#include "vekpack/filters/stream_filters.h"
#include "vekpack/lz/lz_pack_encoder.h"
#include "vekpack/pack_error.h"
#include "vekpack/ppm/mixed_stream_coder.h"
#include "vekpack/ppm/ppm_file_coder.h"

namespace vekpack::ppm {

namespace {

constexpr int kDefaultOrder = 6;
constexpr int kDefaultMemoryMb = 32;

// Method byte of PPM-packed files: the module reads any packed method the same way.
constexpr uint8_t kPpmPackMethod = '5';

// -mppm: every file through the model; a solid archive keeps one model throughout.
class PpmEncoder : public Encoder {
 public:
  explicit PpmEncoder(const PackOptions& options)
      : filters_(options), coder_(paramsFor(options), {}, &filters_), solid_(options.solid),
        version_(options.unpackVersion) {}

  void beginFile(const FileInfo& file, ByteSink& out) override {
    if (!coder_.beginFile(solid_ && file.continuesSolid))
      throw PackError("Not enough memory for the PPM model of " + file.name, ExitMemory);
    drainInto(coder_.packed(), out);
  }
  void write(const uint8_t* data, size_t size, ByteSink& out) override {
    coder_.write(data, size);
    drainInto(coder_.packed(), out);
  }
  FileCoding endFile(ByteSink& out) override {
    coder_.endFile();
    if (!coder_.ok()) throw PackError("PPM coding failed", ExitFatal);
    drainInto(coder_.packed(), out);
    return FileCoding{kPpmPackMethod, version_};
  }
  bool keepsState() const override { return solid_; }

 private:
  StreamFilters filters_;
  PpmFileCoder coder_;
  bool solid_;
  uint8_t version_;
};

// LZ levels from which text-like data is coded with PPM (the slower, better ones; the
// default level stays plain LZ).
constexpr int kAutoMinLevel = 4;
// How much of a file decides whether plain LZ is tried as well.
constexpr size_t kSniffBytes = 64 * 1024;
// Files above this size are not tried twice (both packed forms are held in memory).
constexpr uint64_t kTrialMaxFileSize = uint64_t{256} << 20;

// With an LZ level: each stretch of a file goes to LZ or PPM as it looks (see
// MixedStreamCoder), over one stream for a solid archive. A separate file that opens like
// text is also packed by plain LZ alongside, and the smaller result is kept; other files
// pass straight through.
class AutoEncoder : public Encoder {
 public:
  explicit AutoEncoder(const PackOptions& options)
      : mixed_(options, paramsFor(options)), plain_(lz::makeLzEncoder(options)), solid_(options.solid),
        coding_{uint8_t('0' + options.level), options.unpackVersion} {}

  void beginFile(const FileInfo& file, ByteSink&) override {
    file_ = file;
    mixed_.beginFile(solid_ && file.continuesSolid);
    mixedBytes_.clear();
    plainBytes_.bytes.clear();
    pending_.clear();
    decided_ = false;
    trial_ = false;
  }
  void write(const uint8_t* data, size_t size, ByteSink& out) override {
    mixed_.write(data, size, mixedBytes_);
    if (trial_) {
      plain_->write(data, size, plainBytes_);
    } else if (!decided_) {
      pending_.insert(pending_.end(), data, data + size);
      if (pending_.size() >= kSniffBytes) decide();
    }
    if (decided_ && !trial_) drainInto(mixedBytes_, out);
  }
  FileCoding endFile(ByteSink& out) override {
    if (!decided_) decide();
    mixed_.endFile(mixedBytes_);
    if (trial_) {
      plain_->endFile(plainBytes_);
      if (plainBytes_.bytes.size() < mixedBytes_.size()) {
        drainInto(plainBytes_.bytes, out);
        return coding_;
      }
    }
    drainInto(mixedBytes_, out);
    return coding_;
  }
  bool keepsState() const override { return solid_; }

 private:
  // On the first bytes of a separate file: is plain LZ worth a try as well?
  void decide() {
    decided_ = true;
    trial_ = !solid_ && file_.size <= kTrialMaxFileSize && looksLikeText(pending_.data(), pending_.size());
    if (trial_) {
      plain_->beginFile(file_, plainBytes_);
      plain_->write(pending_.data(), pending_.size(), plainBytes_);
    }
    pending_.clear();
    pending_.shrink_to_fit();
  }

  MixedStreamCoder mixed_;
  std::unique_ptr<Encoder> plain_;
  bool solid_;
  FileCoding coding_;
  FileInfo file_;
  std::vector<uint8_t> mixedBytes_;
  VectorSink plainBytes_;
  std::vector<uint8_t> pending_;
  bool decided_ = false;
  bool trial_ = false;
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
  if (options.level >= kAutoMinLevel) return std::make_unique<AutoEncoder>(options);
  return nullptr;
}

}  // namespace vekpack::ppm
