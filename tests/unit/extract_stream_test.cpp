// The data stream on its own: reads cut at the packed size from a raw file,
// memory output that never passes its room, test mode and the CRC switches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/archive_reader.h"
#include "extract/unpack_stream.h"
#include "platform/crc32.h"
#include "platform/disk_file.h"
#include "platform/file_system.h"
#include "support/archive_builder.h"

namespace {

// The fixture writes data_ to a raw file with the test archive builder, opens it with an
// ArchiveReader and attaches that reader as the UnpackStream's source, with progress reporting
// off. The tests then call the stream's packed reads, memory-target writes and file writes
// directly, and check its public counters: packedLeft, packedReadInVolume, memoryRoom and
// unpackedCrc.
class ExtractStream : public ::testing::Test {
 protected:
  void SetUp() override {
    testarc::Builder b;
    b.raw(testarc::Bytes(data_.begin(), data_.end()));
    char host[kMaxPath];
    ASSERT_TRUE(b.save(HostPath("stream_raw.bin", nullptr, host)));
    ASSERT_TRUE(raw_.Open("stream_raw.bin", nullptr));
    stream_.attachFiles(&raw_, nullptr);
    stream_.reportProgress = false;
  }

  const std::string data_ = "0123456789abcdefghijklmnopqrstuvwxyz";
  ArchiveReader raw_;
  UnpackStream stream_;
};

TEST_F(ExtractStream, ReadsStopAtThePackedSize) {
  stream_.packedLeft = 20;
  uint8_t buffer[64] = {};
  EXPECT_EQ(stream_.readPacked(buffer, 16), 16);
  // With 20 packed bytes, the first read takes 16 and the second only the 4 left; after that a
  // read returns 0.
  EXPECT_EQ(stream_.readPacked(buffer + 16, 16), 4);
  EXPECT_EQ(stream_.readPacked(buffer + 20, 16), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 20), data_.substr(0, 20));
  EXPECT_EQ(stream_.packedReadInVolume, 20);
  EXPECT_EQ(stream_.readPacked(buffer, 0), 0);
}

TEST_F(ExtractStream, ClosedSourceFails) {
  stream_.packedLeft = 10;
  // With the reader closed, the read returns -1, not 0, so a failure is told apart from the end of
  // the data.
  raw_.Close();
  uint8_t buffer[16];
  EXPECT_EQ(stream_.readPacked(buffer, 16), -1);
}

TEST_F(ExtractStream, AttachKeepsWhatIsNotGiven) {
  DiskFile out;
  // The null source keeps the reader attached in SetUp, so only the destination changes.
  stream_.attachFiles(nullptr, &out);
  EXPECT_EQ(stream_.source, &raw_);
  EXPECT_EQ(stream_.destination, &out);
}

TEST_F(ExtractStream, MemoryOutputNeverPassesItsRoom) {
  uint8_t target[12];
  std::memset(target, '#', sizeof target);
  stream_.setMemoryTarget(target, 10);
  stream_.writeUnpacked(reinterpret_cast<const uint8_t*>(data_.data()), 12);  // does not fit: not copied
  EXPECT_EQ(stream_.memoryRoom, 10u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target), 12), std::string(12, '#'));
  // The writes of 6 and then 4 bytes fill the room of 10 exactly: "012345" and "0123" land in the
  // target, and the last two '#' bytes stay.
  stream_.writeUnpacked(reinterpret_cast<const uint8_t*>(data_.data()), 6);
  stream_.writeUnpacked(reinterpret_cast<const uint8_t*>(data_.data()), 4);
  EXPECT_EQ(stream_.memoryRoom, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target), 12), "0123450123##");
}

TEST_F(ExtractStream, TestModeAndCrcSwitches) {
  struct Case {
    bool checkOnly, skipCrc;
    bool written;
    bool crcKept;
  };
  // Normal mode writes and computes the CRC; check-only writes nothing but still computes it;
  // adding skipCrc leaves the CRC at its start value.
  const Case cases[] = {{false, false, true, false}, {true, false, false, false}, {true, true, false, true}};
  for (const Case& c : cases) {
    DiskFile out;
    ASSERT_TRUE(out.Create("stream_out.bin", nullptr));
    stream_.reset();
    stream_.attachFiles(&raw_, &out);
    stream_.checkOnly = c.checkOnly;
    stream_.skipCrc = c.skipCrc;
    stream_.writeUnpacked(reinterpret_cast<const uint8_t*>(data_.data()), uint32_t(data_.size()));
    EXPECT_EQ(out.Length(), c.written ? int64_t(data_.size()) : 0);
    const uint32_t expected = c.crcKept ? 0xFFFFFFFFu : Crc32(0xFFFFFFFFu, data_.data(), data_.size());
    EXPECT_EQ(stream_.unpackedCrc, expected);
    out.Close();
  }
  DeleteByName("stream_out.bin", nullptr);
}

TEST_F(ExtractStream, StoredCopyWritesAtMostTheUnpackedSize) {
  uint8_t target[64] = {};
  stream_.setMemoryTarget(target, sizeof target);
  stream_.packedLeft = int64_t(data_.size());
  // packedLeft allows 36 bytes, but only the 10 unpacked bytes asked for are copied; the zeroed
  // buffer ends the C string after them.
  EXPECT_EQ(copyStoredData(stream_, 10), 10u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target)), data_.substr(0, 10));
}

}  // namespace
