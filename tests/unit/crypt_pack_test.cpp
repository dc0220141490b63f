// The packer's encryption against the module's decryption: the AES encrypt direction,
// entry data sealed in pieces, sealed headers, salts, and the password checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypt/aes128_decryptor.h"
#include "crypt/archive_cipher.h"
#include "crypt/key_cache.h"
#include "platform/charsets.h"
#include "vekpack/compress.h"
#include "vekpack/crypt/aes128_encryptor.h"
#include "vekpack/crypt/archive_encryption.h"
#include "vekpack/crypt/password_input.h"
#include "vekpack/pack_error.h"

namespace {

using vekpack::VectorSink;

// Takes two hex digits at a time and parses each pair in base 16. A trailing odd digit is dropped
// because the loop needs a full pair, so "0a0" gives {0x0a}. A non-hex pair makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Each case pairs a key, one plaintext block and the ciphertext that encryptBlock must produce for
// them. A fresh encryptor is made for every case, so no state carries over between keys.
TEST(CryptPack, EncryptsTheFips197Vectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
  };
  for (const Case& c : cases) {
    vekpack::Aes128Encryptor aes;
    uint8_t zero[16] = {};
    // init takes an IV as well as the key. It is zeroed here because only the output of a single
    // block is compared.
    aes.init(FromHex(c.key).data(), zero);
    std::vector<uint8_t> out(16);
    aes.encryptBlock(FromHex(c.plain).data(), out.data());
    EXPECT_EQ(out, FromHex(c.cipher)) << c.key;
  }
}

// The password as the installer's prompt would hand it over.
std::string Ansi(const std::string& utf8) {
  // Mirrors the path the password takes on the module's side: UTF-8 to UTF-16LE bytes, then to
  // wide units, then to the ANSI code page.
  std::vector<uint8_t> bytes = vekpack::passwordUtf16(utf8);
  // One unit more than the byte pairs need, so the wide string keeps a zero terminator after the
  // loop fills it.
  std::vector<wchar16> wide(bytes.size() / 2 + 1, 0);
  // The low byte comes first: the pair 0x73, 0x00 becomes the unit 's'.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) wide[i / 2] = static_cast<wchar16>(bytes[i] | (bytes[i + 1] << 8));
  char narrow[256];
  // A password that cannot be narrowed into the 256-byte buffer fails the test here, instead of
  // comparing against garbage later.
  EXPECT_TRUE(WideToAnsi(wide.data(), narrow, sizeof narrow));
  return narrow;
}

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // Each byte is i*131+7 truncated to 8 bits: i=0 gives 7, i=1 gives 138, i=2 gives 269 mod 256 =
  // 13. This keeps neighbouring blocks different, so a misplaced block shows up.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
  return v;
}

// Encrypts data as one entry, written in the given piece sizes; returns the ciphertext.
std::vector<uint8_t> SealEntry(vekpack::DataEncryptor& enc, uint8_t version, const std::vector<uint8_t>& data,
                               size_t piece, uint8_t salt[8]) {
  VectorSink sink;
  // beginEntry writes into the sink and also fills salt. Callers hand that salt to the decryptor,
  // so the array needs no value on entry.
  EXPECT_TRUE(enc.beginEntry(version, salt, sink));
  // The last piece is cut by std::min. With 100 bytes in pieces of 7, that is 14 writes of 7 and
  // one of 2.
  for (size_t at = 0; at < data.size(); at += piece) enc.write(data.data() + at, std::min(piece, data.size() - at));
  // endEntry completes the final partial block. The ciphertext length is therefore the data size
  // rounded up to 16.
  enc.endEntry();
  return sink.bytes;
}

// The cases cover both versions, pieces smaller than, equal to and larger than a block, a
// 40-character password and a non-ASCII one.
TEST(CryptPack, EntryDataDecryptsWithTheModuleCipher) {
  struct Case {
    std::string password;
    uint8_t version;
    size_t size;
    size_t piece;
  } cases[] = {
      {"short", 29, 100, 7},
      {"short", 36, 100000, 4096},
      {std::string(40, 'L'), 29, 33, 33},  // a long password: the flag matters
      {std::string(40, 'L'), 36, 16, 1},
      {"pässwörd", 36, 1, 1},
  };
  for (const Case& c : cases) {
    // The second argument is the per-file salt switch. It is off here, so the session's shared
    // salt is used.
    auto session = std::make_shared<vekpack::CryptSession>(c.password, false);
    auto enc = vekpack::makeCbcDataEncryptor(session);
    std::vector<uint8_t> data = Pattern(c.size);
    uint8_t salt[8];
    std::vector<uint8_t> sealed = SealEntry(*enc, c.version, data, c.piece, salt);
    // The data size rounded up to a whole block: 100 gives 112, 33 gives 48, 16 stays 16, and 1
    // gives 16.
    ASSERT_EQ((c.size + 15) / 16 * 16, sealed.size());

    ArchiveCipher cipher;  // the module's side takes the password in the ANSI code page
    // The third argument is true from version 36 on, so versions 29 and 36 drive the decryptor's
    // two key setups from the same password.
    cipher.SetupKey(Ansi(c.password).c_str(), salt, c.version >= 36, false);
    // DecryptInPlace returns how many bytes it decrypted; here that must be the whole padded
    // length.
    EXPECT_EQ(static_cast<int32_t>(sealed.size()), cipher.DecryptInPlace(sealed.data(), static_cast<int32_t>(sealed.size())));
    // Drops the padding bytes, so only the original data is compared.
    sealed.resize(c.size);
    EXPECT_EQ(sealed, data) << c.password << " version " << int(c.version);
  }
}

// With a shared salt, both entries and the header carry the same 8 bytes. With a salt per file, at
// least one of them differs.
TEST(CryptPack, SaltIsSharedPerArchiveUnlessAskedPerFile) {
  for (bool perFile : {false, true}) {
    auto session = std::make_shared<vekpack::CryptSession>("salty", perFile);
    auto data = vekpack::makeCbcDataEncryptor(session);
    auto headers = vekpack::makeCbcHeaderEncryptor(session);
    uint8_t first[8], second[8];
    SealEntry(*data, 29, Pattern(10), 10, first);
    SealEntry(*data, 29, Pattern(10), 10, second);
    std::vector<uint8_t> header = headers->seal(Pattern(20));
    // A sealed header begins with its salt, so its first 8 bytes are compared with the entries'
    // salts.
    bool same = std::memcmp(first, second, 8) == 0 && std::memcmp(first, header.data(), 8) == 0;
    EXPECT_EQ(!perFile, same) << "per file " << perFile;
  }
  // Two archives never share a salt.
  vekpack::CryptSession a("x", false), b("x", false);
  uint8_t saltA[8], saltB[8];
  a.nextSalt(saltA);
  b.nextSalt(saltB);
  EXPECT_NE(0, std::memcmp(saltA, saltB, 8));
}

// Checks that sealedSize predicts the output length for short, exactly-one-block and multi-block
// headers.
TEST(CryptPack, SealedHeaderIsSaltThenPaddedCiphertext) {
  auto session = std::make_shared<vekpack::CryptSession>("headers", false);
  auto enc = vekpack::makeCbcHeaderEncryptor(session);
  for (size_t size : {size_t{7}, size_t{16}, size_t{45}}) {
    std::vector<uint8_t> header = Pattern(size);
    std::vector<uint8_t> sealed = enc->seal(header);
    ASSERT_EQ(vekpack::HeaderEncryptor::sealedSize(size), sealed.size());
    ArchiveCipher cipher;
    // The salt is read back from the header's first 8 bytes, as a reader must do.
    cipher.SetupKey("headers", sealed.data(), false, false);
    // Only the part after the salt is decrypted.
    cipher.DecryptInPlace(sealed.data() + 8, static_cast<int32_t>(sealed.size() - 8));
    // Only the first size bytes are compared; the rest is padding.
    EXPECT_EQ(0, std::memcmp(sealed.data() + 8, header.data(), size)) << size;
  }
}

// 126 bytes is accepted and 127 is rejected. Bytes that are not valid UTF-8 are rejected even
// though they are short.
TEST(CryptPack, PasswordsAreCheckedBeforeUse) {
  struct Case {
    std::string password;
    bool accepted;
  } cases[] = {
      {std::string(126, 'a'), true},
      {std::string(127, 'a'), false},
      {"\xff\xfe", false},       // not UTF-8
      {"\xc3\xa9t\xc3\xa9", true},  // été
  };
  for (const Case& c : cases) {
    vekpack::PackOptions options;
    options.encrypt = true;
    options.password = c.password;
    bool accepted = true;
    try {
      // resolvePassword reports a rejected password only by throwing PackError; returning normally
      // means it was accepted.
      vekpack::resolvePassword(options);
    } catch (const vekpack::PackError&) {
      accepted = false;
    }
    EXPECT_EQ(c.accepted, accepted) << c.password.size();
  }
}

}  // namespace
