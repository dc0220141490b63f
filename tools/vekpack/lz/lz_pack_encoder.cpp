// Adapts LzEncoder to the packer's Encoder interface: one encoder per archive, so a solid
// archive keeps one stream over all its files. Filters (--filter, --filter-program) are
// planned by the encoder itself.
#include "vekpack/lz/lz_pack_encoder.h"

#include "vekpack/filters/stream_filters.h"
#include "vekpack/lz/lz_encoder.h"

namespace vekpack::lz {

namespace {

class LzPackEncoder : public Encoder {
 public:
  explicit LzPackEncoder(const PackOptions& options)
      : filters_(options), encoder_(options.level, &filters_), level_(options.level),
        version_(options.unpackVersion), solid_(options.solid) {}

  void beginFile(const FileInfo& file, ByteSink&) override { encoder_.beginFile(file.continuesSolid); }
  void write(const uint8_t* data, size_t size, ByteSink& out) override {
    encoder_.write(data, size, pending_);
    drainInto(pending_, out);
  }
  FileCoding endFile(ByteSink& out) override {
    encoder_.endFile(pending_);
    drainInto(pending_, out);
    return FileCoding{uint8_t('0' + level_), version_};
  }
  bool keepsState() const override { return solid_; }

 private:
  StreamFilters filters_;
  LzEncoder encoder_;
  int level_;
  uint8_t version_;
  bool solid_;
  std::vector<uint8_t> pending_;
};

}  // namespace

std::unique_ptr<Encoder> makeLzEncoder(const PackOptions& options) {
  return std::make_unique<LzPackEncoder>(options);
}

std::vector<uint8_t> packServiceData(const std::vector<uint8_t>& bytes, int level) {
  return CompressBuffer(bytes.data(), bytes.size(), level);
}

}  // namespace vekpack::lz
