// AES-128 decryption: the FIPS-197 and SP 800-38A vectors, CBC chaining across calls,
// in-place decryption and the handling of partial blocks and bad lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypt/aes128_decryptor.h"

namespace {

// Turns each pair of hex digits into one byte; a trailing odd digit is ignored.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Init takes a vector even when only single blocks are decrypted with DecryptBlock.
const uint8_t kZeroVector[16] = {};

TEST(CryptAes, Fips197BlockVectors) {
  struct Case {
    const char* key;
    const char* cipher;
    const char* plain;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", "00112233445566778899aabbccddeeff"},
      {"2b7e151628aed2a6abf7158809cf4f3c", "3925841d02dc09fbdc118597196a0b32", "3243f6a8885a308d313198a2e0370734"},
  };
  // A fresh decryptor is used for each key, so no state carries over between vectors.
  for (const Case& c : cases) {
    Aes128Decryptor aes;
    aes.Init(Aes128Decryptor::kDecrypt, FromHex(c.key).data(), kZeroVector);
    std::vector<uint8_t> in = FromHex(c.cipher), out(16);
    aes.DecryptBlock(in.data(), out.data());
    EXPECT_EQ(out, FromHex(c.plain)) << c.key;
  }
}

// SP 800-38A, F.2.2 (CBC-AES128.Decrypt).
const char kCbcKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kCbcVector[] = "000102030405060708090a0b0c0d0e0f";
const char kCbcCipher[] =
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";
const char kCbcPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// Every CBC case restarts the chain from the same key and vector, so its output can be compared
// with the published plaintext.
void InitCbc(Aes128Decryptor& aes) {
  aes.Init(Aes128Decryptor::kDecrypt, FromHex(kCbcKey).data(), FromHex(kCbcVector).data());
}

TEST(CryptAes, CbcContinuesAcrossCallsAndWorksInPlace) {
  const std::vector<uint8_t> cipher = FromHex(kCbcCipher), plain = FromHex(kCbcPlain);
  // Splits of the 64 bytes into consecutive calls; every split gives the same plaintext.
  const std::vector<std::vector<int>> splits = {{64}, {32, 32}, {16, 48}, {16, 16, 16, 16}};
  for (const auto& split : splits) {
    for (bool inPlace : {false, true}) {
      Aes128Decryptor aes;
      InitCbc(aes);
      // The output is prefilled with 0xEE, so any byte left unwritten would show up in the
      // comparison.
      std::vector<uint8_t> buffer = cipher, out(cipher.size(), 0xEE);
      // In place, each ciphertext block has to be kept as the next chain value before its
      // plaintext overwrites it.
      uint8_t* target = inPlace ? buffer.data() : out.data();
      int at = 0;
      for (int n : split) {
        // The return value is the number of bytes decrypted, here the whole request, since every
        // split is a multiple of 16.
        EXPECT_EQ(n, aes.DecryptCbc(buffer.data() + at, n, target + at));
        at += n;
      }
      EXPECT_EQ(inPlace ? buffer : out, plain) << "calls " << split.size() << " in place " << inPlace;
    }
  }
}

TEST(CryptAes, OnlyWholeBlocksAreDecrypted) {
  std::vector<uint8_t> cipher = FromHex(kCbcCipher), plain = FromHex(kCbcPlain);
  struct Case {
    int length;
    int32_t decrypted;
  } cases[] = {{40, 32}, {15, 0}, {16, 16}, {0, 0}, {-16, 0}};
  for (const Case& c : cases) {
    Aes128Decryptor aes;
    InitCbc(aes);
    std::vector<uint8_t> buffer = cipher;
    EXPECT_EQ(c.decrypted, aes.DecryptCbc(buffer.data(), c.length, buffer.data())) << c.length;
    // Bytes past the decrypted count must be left exactly as the ciphertext.
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(buffer[i], i < c.decrypted ? plain[i] : cipher[i]) << "length " << c.length << " byte " << i;
    }
  }
  Aes128Decryptor aes;
  InitCbc(aes);
  // A null input decrypts nothing and returns 0.
  EXPECT_EQ(0, aes.DecryptCbc(nullptr, 32, cipher.data()));
  // A partial block does not advance the chain: the next call continues correctly.
  std::vector<uint8_t> buffer = cipher;
  EXPECT_EQ(16, aes.DecryptCbc(buffer.data(), 20, buffer.data()));
  EXPECT_EQ(48, aes.DecryptCbc(buffer.data() + 16, 48, buffer.data() + 16));
  EXPECT_EQ(buffer, plain);
}

}  // namespace
