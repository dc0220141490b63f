// Custom filters (`vekpack --filter-program FILE`): FILE holds two filter-machine programs
// in assembler text, the one the module runs to restore a block, then a line ".encode"
// and the one the packer runs to transform it. The packer applies the pair to every block
// of 64 KiB, keeps a block transformed only when the restoring program brings it back
// exactly (and at the same length), and sends the restoring program with the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "unpack/filter_vm.h"
#include "vekpack/filters/filter_records.h"

namespace vekpack {

struct CustomFilter {
  std::vector<uint8_t> restoreProgram;  // sent in the stream
  zel::VmCode restoreCode, encodeCode;
  std::unique_ptr<zel::FilterVm> vm = std::make_unique<zel::FilterVm>();
};

// From the text of a program file; throws PackError naming `origin` on a bad program.
std::shared_ptr<CustomFilter> makeCustomFilter(const std::string& text, const std::string& origin);
std::shared_ptr<CustomFilter> loadCustomFilter(const std::string& path);

constexpr uint32_t kCustomBlockSize = 0x10000;

std::vector<PlannedFilter> planCustomFilter(uint8_t* data, size_t size, uint64_t fileOffset, CustomFilter& filter);

}  // namespace vekpack
