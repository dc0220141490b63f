// The packer's encryption: one session per archive holds the password and the salt
// policy; a data encryptor and a header encryptor (see compress.h) draw their keys from
// it. By default one random salt serves the whole archive, so the installer derives the
// key once (its key cache then serves every header and file); --salt-per-file gives
// every file and header a fresh salt at the cost of one derivation each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypt/key_derivation.h"
#include "vekpack/compress.h"
#include "vekpack/options.h"

namespace vekpack {

class CryptSession {
 public:
  CryptSession(const std::string& password, bool saltPerFile);
  ~CryptSession();
  CryptSession(const CryptSession&) = delete;
  CryptSession& operator=(const CryptSession&) = delete;

  // The salt for the next entry or header: the archive's, or a fresh one per call.
  void nextSalt(uint8_t salt[kSaltSize]);
  // Key and vector for this salt and flag; the last few are remembered.
  ArchiveKey keyFor(const uint8_t salt[kSaltSize], bool newKeyFlag);

 private:
  struct Remembered {
    uint8_t salt[kSaltSize];
    bool newKeyFlag;
    ArchiveKey key;
  };
  std::vector<uint8_t> passwordBytes_;  // UTF-16LE
  bool saltPerFile_;
  uint8_t archiveSalt_[kSaltSize];
  std::vector<Remembered> remembered_;
};

// Data and header encryption for one archive. Both use the session shared by all
// encryptors made for the same options object while any of them lives.
std::unique_ptr<DataEncryptor> makeCbcDataEncryptor(const PackOptions& options);
std::unique_ptr<HeaderEncryptor> makeCbcHeaderEncryptor(const PackOptions& options);

// Encryptors over a given session (tests).
std::unique_ptr<DataEncryptor> makeCbcDataEncryptor(std::shared_ptr<CryptSession> session);
std::unique_ptr<HeaderEncryptor> makeCbcHeaderEncryptor(std::shared_ptr<CryptSession> session);

}  // namespace vekpack
