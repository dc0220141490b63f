// AES-128-CBC encryption of entry data and headers with keys from the archive derivation.
#include "vekpack/crypt/archive_encryption.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

#include "crypt/secure_wipe.h"
#include "vekpack/crypt/aes128_encryptor.h"
#include "vekpack/crypt/password_input.h"
#include "vekpack/crypt/system_secrets.h"

namespace vekpack {

// The password is held as UTF-16 bytes. One random archive salt is drawn here and serves every
// entry unless saltPerFile is set.
CryptSession::CryptSession(const std::string& password, bool saltPerFile)
    : passwordBytes_(passwordUtf16(password)), saltPerFile_(saltPerFile) {
  fillRandom(archiveSalt_, sizeof archiveSalt_);
}

CryptSession::~CryptSession() {
  SecureWipe(passwordBytes_.data(), passwordBytes_.size());
  if (!remembered_.empty()) SecureWipe(remembered_.data(), remembered_.size() * sizeof(Remembered));
}

void CryptSession::nextSalt(uint8_t salt[kSaltSize]) {
  if (saltPerFile_) {
    fillRandom(salt, kSaltSize);
  } else {
    std::memcpy(salt, archiveSalt_, kSaltSize);
  }
}

// Looks up a cached key by salt and flag; a hit skips DeriveArchiveKey. With a shared archive
// salt, every entry after the first reuses one key.
ArchiveKey CryptSession::keyFor(const uint8_t salt[kSaltSize], bool newKeyFlag) {
  for (const Remembered& r : remembered_) {
    if (r.newKeyFlag == newKeyFlag && std::memcmp(r.salt, salt, kSaltSize) == 0) return r.key;
  }
  Remembered r;
  std::memcpy(r.salt, salt, kSaltSize);
  r.newKeyFlag = newKeyFlag;
  DeriveArchiveKey(passwordBytes_.data(), uint32_t(passwordBytes_.size()), salt, newKeyFlag, r.key);
  // Per-file salts are never seen twice: keep only a few keys.
  if (remembered_.size() >= 4) {
    // The cache works first in, first out: the oldest key is wiped before it is dropped, keeping
    // at most four.
    SecureWipe(&remembered_.front(), sizeof(Remembered));
    remembered_.erase(remembered_.begin());
  }
  remembered_.push_back(r);
  ArchiveKey key = r.key;
  // Wipes the local copy; the caller receives its own copy.
  SecureWipe(&r, sizeof r);
  return key;
}

namespace {

// The session of the archive being written: the data and the header encryptor of one
// writer are made from the same options object and must share password and salt.
std::shared_ptr<CryptSession> sessionFor(const PackOptions& options) {
  // Keyed by the address of the options object. Sessions no one holds any longer are pruned on
  // each call, so the password is requested once per live session.
  static std::map<const PackOptions*, std::weak_ptr<CryptSession>> live;
  for (auto it = live.begin(); it != live.end();) it = it->second.expired() ? live.erase(it) : std::next(it);
  std::weak_ptr<CryptSession>& slot = live[&options];
  if (std::shared_ptr<CryptSession> existing = slot.lock()) return existing;
  std::string password = resolvePassword(options);
  auto session = std::make_shared<CryptSession>(password, options.saltPerFile);
  SecureWipe(&password[0], password.size());
  slot = session;
  return session;
}

class CbcDataEncryptor : public DataEncryptor {
 public:
  explicit CbcDataEncryptor(std::shared_ptr<CryptSession> session) : session_(std::move(session)) {}
  ~CbcDataEncryptor() override { SecureWipe(pending_, sizeof pending_); }

  // Always returns true, so every entry header carries a salt. Versions 36 and up select the
  // new-key derivation. Any partial block left from an earlier entry is discarded.
  bool beginEntry(uint8_t unpackVersion, uint8_t salt[8], ByteSink& out) override {
    session_->nextSalt(salt);
    ArchiveKey key = session_->keyFor(salt, unpackVersion >= 36);
    aes_.init(key.key, key.initVector);
    SecureWipe(&key, sizeof key);
    out_ = &out;
    pendingSize_ = 0;
    return true;
  }

  void write(const uint8_t* data, size_t size) override {
    while (size > 0) {
      // The fast path applies only when no partial block is waiting. It handles at most 64 KiB of
      // whole blocks per pass; for example, 40 bytes send 32 through and keep 8 pending.
      if (pendingSize_ == 0 && size >= 16) {
        // Whole blocks straight through a bounded scratch buffer.
        size_t n = std::min(size / 16 * 16, sizeof scratch_);
        aes_.encryptCbc(data, n, scratch_);
        out_->put(scratch_, n);
        data += n;
        size -= n;
        continue;
      }
      // Fills the partial block. It is encrypted as soon as it reaches 16 bytes.
      size_t n = std::min(size, 16 - pendingSize_);
      std::memcpy(pending_ + pendingSize_, data, n);
      pendingSize_ += n;
      data += n;
      size -= n;
      if (pendingSize_ == 16) flushPending();
    }
  }

  // The zero padding rounds the ciphertext up to a multiple of 16; for example, 40 data bytes
  // become 48.
  void endEntry() override {
    if (pendingSize_ > 0) {
      // The reader decrypts whole blocks and stops at the entry's unpacked size.
      std::memset(pending_ + pendingSize_, 0, 16 - pendingSize_);
      flushPending();
    }
    // A new beginEntry is needed before more data can be written.
    out_ = nullptr;
  }

 private:
  void flushPending() {
    uint8_t block[16];
    aes_.encryptCbc(pending_, 16, block);
    out_->put(block, 16);
    pendingSize_ = 0;
  }

  std::shared_ptr<CryptSession> session_;
  Aes128Encryptor aes_;
  ByteSink* out_ = nullptr;
  uint8_t pending_[16] = {};
  size_t pendingSize_ = 0;
  uint8_t scratch_[1 << 16];
};

class CbcHeaderEncryptor : public HeaderEncryptor {
 public:
  explicit CbcHeaderEncryptor(std::shared_ptr<CryptSession> session) : session_(std::move(session)) {}

  // The vector starts zeroed, so the bytes after the copied header are the zero padding. The salt
  // sits in bytes 0-7. For example, a 30-byte header seals to 8 + 32 = 40 bytes.
  std::vector<uint8_t> seal(const std::vector<uint8_t>& header) override {
    std::vector<uint8_t> sealed(sealedSize(header.size()), 0);
    session_->nextSalt(sealed.data());
    // The main block carries no crypt version, so readers derive header keys without the
    // new-key flag.
    ArchiveKey key = session_->keyFor(sealed.data(), false);
    // A fresh encryptor per header, so each header's chain starts at its key's IV.
    Aes128Encryptor aes;
    aes.init(key.key, key.initVector);
    SecureWipe(&key, sizeof key);
    std::memcpy(sealed.data() + 8, header.data(), header.size());
    aes.encryptCbc(sealed.data() + 8, sealed.size() - 8, sealed.data() + 8);
    return sealed;
  }

 private:
  std::shared_ptr<CryptSession> session_;
};

}  // namespace

std::unique_ptr<DataEncryptor> makeCbcDataEncryptor(std::shared_ptr<CryptSession> session) {
  return std::make_unique<CbcDataEncryptor>(std::move(session));
}

std::unique_ptr<HeaderEncryptor> makeCbcHeaderEncryptor(std::shared_ptr<CryptSession> session) {
  return std::make_unique<CbcHeaderEncryptor>(std::move(session));
}

// Both options-based makers go through sessionFor, so the data and header encryptors made from one
// options object share password and salt.
std::unique_ptr<DataEncryptor> makeCbcDataEncryptor(const PackOptions& options) {
  return makeCbcDataEncryptor(sessionFor(options));
}

std::unique_ptr<HeaderEncryptor> makeCbcHeaderEncryptor(const PackOptions& options) {
  return makeCbcHeaderEncryptor(sessionFor(options));
}

}  // namespace vekpack
