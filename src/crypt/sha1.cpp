// SHA-1 block transform and buffering. The sixteen schedule words live in a local ring
// (W[t] at t mod 16); after the 80 rounds the ring holds exactly W[64..79] in place, so
// writing it back little-endian reproduces the in-place overwrite the key derivation
// depends on without working on the caller's memory round by round. Keeping the input
// therefore costs nothing: the ring is simply not written back.
#include "crypt/sha1.h"

#include <cstring>

#include "crypt/secure_wipe.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadBigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void StoreLittleEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// W[t] for t >= 16, computed in the ring slot of W[t - 16].
inline uint32_t NextWord(uint32_t w[16], int t) {
  uint32_t v = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
  w[t & 15] = v;
  return v;
}

void Transform(uint32_t state[5], uint8_t* block, bool keepInput) {
  uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian(block + 4 * t);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  auto step = [&](uint32_t f, uint32_t k, uint32_t x) {
    uint32_t temp = Rotl(a, 5) + f + e + k + x;
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  };
  int t = 0;
  for (; t < 16; ++t) step((b & c) | (~b & d), 0x5A827999u, w[t]);
  for (; t < 20; ++t) step((b & c) | (~b & d), 0x5A827999u, NextWord(w, t));
  for (; t < 40; ++t) step(b ^ c ^ d, 0x6ED9EBA1u, NextWord(w, t));
  for (; t < 60; ++t) step((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, NextWord(w, t));
  for (; t < 80; ++t) step(b ^ c ^ d, 0xCA62C1D6u, NextWord(w, t));

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;

  if (!keepInput) {
    for (int i = 0; i < 16; ++i) StoreLittleEndian(block + 4 * i, w[i]);
  }
}

}  // namespace

void Sha1::Init() {
  state[0] = 0x67452301u;
  state[1] = 0xEFCDAB89u;
  state[2] = 0x98BADCFEu;
  state[3] = 0x10325476u;
  state[4] = 0xC3D2E1F0u;
  count[0] = count[1] = 0;
}

void Sha1::Update(uint8_t* data, uint32_t length, bool keepInput) {
  if (length == 0) return;
  uint32_t used = (count[0] >> 3) & 63;
  uint32_t low = count[0] + (length << 3);
  if (low < count[0]) ++count[1];
  count[0] = low;
  count[1] += length >> 29;

  uint32_t i = 0;
  if (length >= 64 - used) {
    i = 64 - used;
    std::memcpy(buffer + used, data, i);
    // The context's own buffer is never reused before it is refilled, so whether it is
    // overwritten does not matter; keeping it is the cheaper form.
    Transform(state, buffer, true);
    for (; length - i >= 64; i += 64) Transform(state, data + i, keepInput);
    used = 0;
  }
  if (length > i) std::memcpy(buffer + used, data + i, length - i);
}

void Sha1::Update(const uint8_t* data, uint32_t length) {
  // With keepInput true the transform only reads its block.
  Update(const_cast<uint8_t*>(data), length, true);
}

void Sha1::Final(uint32_t digest[5], bool keepInput) {
  uint8_t bitCount[8];
  for (int i = 0; i < 8; ++i) {
    bitCount[i] = static_cast<uint8_t>(count[i < 4 ? 1 : 0] >> ((3 - (i & 3)) * 8));
  }
  uint8_t pad = 0x80;
  Update(&pad, 1, keepInput);
  while ((count[0] & 0x1F8u) != 0x1C0u) {
    pad = 0;
    Update(&pad, 1, keepInput);
  }
  Update(bitCount, 8, keepInput);
  for (int i = 0; i < 5; ++i) digest[i] = state[i];

  SecureWipe(buffer, sizeof buffer);
  SecureWipe(state, sizeof state);
  SecureWipe(count, sizeof count);
  SecureWipe(bitCount, sizeof bitCount);
}

void Sha1DigestBytes(const uint32_t digest[5], uint8_t out[20]) {
  for (int i = 0; i < 5; ++i) {
    out[4 * i] = static_cast<uint8_t>(digest[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(digest[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(digest[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(digest[i]);
  }
}

