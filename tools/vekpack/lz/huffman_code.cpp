// Length-limited Huffman codes (see huffman_code.h). A code over the limit is rebuilt from
// halved frequencies until it fits; with 15 bits this is rare and loses next to nothing.
#include "vekpack/lz/huffman_code.h"

#include <algorithm>
#include <vector>

namespace vekpack::lz {

namespace {

// Depth of every leaf of a Huffman tree over the used symbols (two-queue construction on
// leaves sorted by frequency and symbol).
uint32_t TreeDepths(const std::vector<std::pair<uint64_t, uint32_t>>& leaves, uint8_t* lengths) {
  size_t n = leaves.size();
  std::vector<uint64_t> weight(2 * n);
  std::vector<uint32_t> parent(2 * n, 0);
  for (size_t i = 0; i < n; i++) weight[i] = leaves[i].first;
  size_t leaf = 0, inner = n, next = n;
  auto take = [&]() {
    if (leaf < n && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  for (size_t k = 0; k + 1 < n; k++) {
    size_t a = take(), b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = uint32_t(next);
    next++;
  }
  std::vector<uint32_t> depth(2 * n, 0);
  uint32_t maxDepth = 0;
  for (size_t i = next - 1; i-- > 0;) depth[i] = depth[parent[i]] + 1;
  for (size_t i = 0; i < n; i++) {
    lengths[leaves[i].second] = uint8_t(std::min<uint32_t>(depth[i], 255));
    maxDepth = std::max(maxDepth, depth[i]);
  }
  return maxDepth;
}

}  // namespace

void BuildCodeLengths(const uint32_t* freq, uint32_t n, uint32_t maxLength, uint8_t* lengths) {
  std::vector<std::pair<uint64_t, uint32_t>> leaves;
  for (uint32_t i = 0; i < n; i++) {
    lengths[i] = 0;
    if (freq[i] != 0) leaves.emplace_back(freq[i], i);
  }
  if (leaves.empty()) return;
  if (leaves.size() == 1) {
    lengths[leaves[0].second] = 1;
    return;
  }
  for (;;) {
    std::sort(leaves.begin(), leaves.end());
    if (TreeDepths(leaves, lengths) <= maxLength) return;
    for (auto& l : leaves) l.first = (l.first + 1) / 2;
  }
}

void BuildCanonicalCodes(const uint8_t* lengths, uint32_t n, uint16_t* codes) {
  uint32_t count[16] = {};
  for (uint32_t i = 0; i < n; i++) count[lengths[i] & 15]++;
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (uint32_t len = 1; len < 16; len++) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (uint32_t i = 0; i < n; i++) {
    uint32_t len = lengths[i] & 15;
    codes[i] = len != 0 ? uint16_t(next[len]++) : 0;
  }
}

}  // namespace vekpack::lz
