// The compression entry: maps the options to an encoder and, with a password, to the
// encryptors. Each area adds its choice at its marked place below; store is built in.
#include "vekpack/compress.h"

#include "vekpack/pack_error.h"

// ---- area includes (lz, filters, ppm, crypt: add your header here) ----
#include "vekpack/crypt/archive_encryption.h"
#include "vekpack/lz/lz_pack_encoder.h"
#include "vekpack/ppm/ppm_encoder.h"

namespace vekpack {

namespace {

// Method '0': the bytes as they are.
class StoreEncoder : public Encoder {
 public:
  explicit StoreEncoder(uint8_t unpackVersion) : version_(unpackVersion) {}
  void beginFile(const FileInfo&, ByteSink&) override {}
  void write(const uint8_t* data, size_t size, ByteSink& out) override { out.put(data, size); }
  FileCoding endFile(ByteSink&) override { return FileCoding{'0', version_}; }
  bool keepsState() const override { return false; }

 private:
  uint8_t version_;
};

}  // namespace

std::unique_ptr<Encoder> makeStoreEncoder(const PackOptions& options) {
  // Stored data needs version 2.0 to read; encrypted data needs the version of its key
  // derivation.
  return std::make_unique<StoreEncoder>(options.encrypt ? options.unpackVersion : uint8_t(20));
}

std::unique_ptr<Encoder> makeEncoder(const PackOptions& options) {
  // ---- ppm area: return the PPM encoder (with automatic choice) when asked for ----
  if (std::unique_ptr<Encoder> ppm = ppm::makePpmEncoder(options)) return ppm;

  // ---- lz area (filters plug into the LZ encoder): levels 1..5 ----
  if (!options.ppm && options.level >= 1 && options.level <= 5) return lz::makeLzEncoder(options);

  if (options.level == 0 && !options.ppm) return makeStoreEncoder(options);
  throw PackError(options.ppm ? std::string("PPM compression is not available in this build")
                              : "compression level -m" + std::to_string(options.level) +
                                    " is not available in this build",
                  ExitFatal);
}

std::unique_ptr<DataEncryptor> makeDataEncryptor(const PackOptions& options) {
  // ---- crypt area: data encryption ----
  if (options.encrypt || options.encryptHeaders) return makeCbcDataEncryptor(options);
  return nullptr;
}

std::unique_ptr<HeaderEncryptor> makeHeaderEncryptor(const PackOptions& options) {
  // ---- crypt area: header encryption ----
  if (options.encryptHeaders) return makeCbcHeaderEncryptor(options);
  return nullptr;
}

}  // namespace vekpack
