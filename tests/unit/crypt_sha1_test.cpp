// SHA-1: the FIPS 180-1 vectors with and without keeping the input, the in-place
// overwrite of directly transformed pieces, buffering at block boundaries and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypt/sha1.h"

namespace {

std::string Hex(const uint8_t* p, size_t n) {
  // Lowercase digits, high nibble first, to match the expected digest strings.
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string DigestHex(Sha1& ctx, bool keepInput) {
  uint32_t words[5];
  // Final gives five 32-bit words; Sha1DigestBytes turns them into the 20 bytes that are printed.
  ctx.Final(words, keepInput);
  uint8_t bytes[20];
  Sha1DigestBytes(words, bytes);
  return Hex(bytes, 20);
}

// Hashes data in pieces of the given size (0: one call), from a private copy.
std::string HashHex(std::vector<uint8_t> data, size_t piece, bool keepInput) {
  Sha1 ctx;
  ctx.Init();
  // A piece of 0 means one call for all the data. Empty data gets a piece of 1 so the loop step is
  // non-zero; the loop body never runs, and only Final hashes.
  if (piece == 0) piece = data.size() ? data.size() : 1;
  for (size_t at = 0; at < data.size(); at += piece) {
    // The last piece is shortened. A million bytes in pieces of 63 make 15873 full calls and one
    // final call of 1 byte.
    size_t n = std::min(piece, data.size() - at);
    ctx.Update(data.data() + at, static_cast<uint32_t>(n), keepInput);
  }
  return DigestHex(ctx, keepInput);
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(CryptSha1, Fips180Vectors) {
  struct Case {
    std::vector<uint8_t> message;
    const char* digest;
  } cases[] = {
      {Bytes("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::vector<uint8_t>(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {{}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  for (const Case& c : cases) {
    for (bool keep : {true, false}) {
      // Pieces of 63 and 64 fall just short of and exactly on the 64-byte block, so both the
      // buffered and the direct paths are exercised.
      for (size_t piece : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{1000}}) {
        EXPECT_EQ(HashHex(c.message, piece, keep), c.digest)
            << "length " << c.message.size() << " keep " << keep << " piece " << piece;
      }
    }
  }
}

// W[t] of the standard message schedule, written out independently of the transform.
std::vector<uint32_t> Schedule(const uint8_t* block) {
  std::vector<uint32_t> w(80);
  for (int t = 0; t < 16; ++t) {
    // The first 16 words load the block big-endian.
    w[t] = (uint32_t{block[4 * t]} << 24) | (uint32_t{block[4 * t + 1]} << 16) |
           (uint32_t{block[4 * t + 2]} << 8) | block[4 * t + 3];
  }
  for (int t = 16; t < 80; ++t) {
    // The later words XOR four earlier words and rotate the result left by one.
    uint32_t x = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];
    w[t] = (x << 1) | (x >> 31);
  }
  return w;
}

TEST(CryptSha1, UpdateOverwritesDirectlyTransformedPiecesUnlessKept) {
  std::vector<uint8_t> original(200);
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 7 + 3);

  // 200 bytes are three full blocks and 8 left over. With keepInput the input is left as it was,
  // and the 8 leftover bytes wait in the buffer.
  std::vector<uint8_t> kept = original;
  Sha1 a;
  a.Init();
  a.Update(kept.data(), 200, true);
  EXPECT_EQ(kept, original);
  EXPECT_EQ(0, std::memcmp(a.buffer, original.data() + 192, 8));  // bytes 192-199 wait

  std::vector<uint8_t> overwritten = original;
  Sha1 b;
  b.Init();
  b.Update(overwritten.data(), 200, false);
  // Bytes 0-63 went through the context's buffer and 192-199 stay there: untouched.
  EXPECT_EQ(0, std::memcmp(overwritten.data(), original.data(), 64));
  EXPECT_EQ(0, std::memcmp(overwritten.data() + 192, original.data() + 192, 8));
  // Bytes 64-127 and 128-191 were transformed where they lie: they now hold W[64..79].
  for (size_t piece : {size_t{64}, size_t{128}}) {
    std::vector<uint32_t> w = Schedule(original.data() + piece);
    for (int k = 0; k < 16; ++k) {
      const uint8_t* p = overwritten.data() + piece + 4 * k;
      // The transformed words are read back low byte first, the layout in which the transform
      // leaves them in the caller's bytes.
      uint32_t stored = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
      EXPECT_EQ(stored, w[64 + k]) << "piece " << piece << " word " << k;
    }
  }
  // The digest does not depend on the overwrite.
  EXPECT_EQ(DigestHex(a, true), DigestHex(b, false));
}

TEST(CryptSha1, BufferFilledExactlyIsTransformedAndEmptied) {
  std::vector<uint8_t> data(64, 0x5A);
  Sha1 ctx;
  ctx.Init();
  // The first 20 bytes only fill the buffer; the next 44 complete it to exactly 64.
  ctx.Update(data.data(), 20, false);
  Sha1 before = ctx;
  ctx.Update(data.data() + 20, 44, false);
  EXPECT_NE(0, std::memcmp(before.state, ctx.state, sizeof ctx.state));  // transformed
  // count[0] counts bits: 64 bytes are 512 bits, 512>>3 is 64, and 64&63 is 0, so no bytes are
  // left in the buffer.
  EXPECT_EQ(0u, (ctx.count[0] >> 3) & 63);                               // nothing waits
  EXPECT_EQ(std::vector<uint8_t>(64, 0x5A), data);  // went through the buffer only
  // The result must equal hashing the same 64 bytes in a single call.
  EXPECT_EQ(DigestHex(ctx, false), HashHex(std::vector<uint8_t>(64, 0x5A), 0, true));
}

TEST(CryptSha1, FinishingACopyLeavesTheSourceHashing) {
  std::vector<uint8_t> abc = Bytes("abc");
  Sha1 ctx;
  ctx.Init();
  ctx.Update(abc.data(), 3);
  // The copy is finalised on its own. The source must keep hashing as if the copy had never been
  // made.
  Sha1 copy = ctx;
  EXPECT_EQ(DigestHex(copy, true), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Appended to "abc", this spells the second test message, so the source's digest must be that
  // message's digest.
  std::vector<uint8_t> rest = Bytes("dbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
  ctx.Update(rest.data(), static_cast<uint32_t>(rest.size()));
  EXPECT_EQ(DigestHex(ctx, true), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(CryptSha1, FinalWipesTheContext) {
  std::vector<uint8_t> abc = Bytes("abc");
  Sha1 ctx;
  ctx.Init();
  ctx.Update(abc.data(), 3);
  uint32_t digest[5];
  // After Final, every byte of the context must equal an all-zero object, so no state or buffered
  // input remains.
  ctx.Final(digest, true);
  Sha1 zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(0, std::memcmp(&ctx, &zero, sizeof ctx));
}

}  // namespace
