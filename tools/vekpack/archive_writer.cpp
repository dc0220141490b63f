// The archive writer. Each entry's header space is reserved first, its data is streamed
// through the encoder (and encryptor) straight into the output, then the header is
// written into the reserved space once sizes and CRC are known. Files whose packed form
// came out larger than themselves are stored instead when the encoder keeps no state.
#include "vekpack/archive_writer.h"

#include <algorithm>
#include <cstring>

#include "archive/block_format.h"
#include "platform/crc32.h"
#include "vekpack/block_writer.h"
#include "vekpack/compress.h"
#include "vekpack/lz/lz_pack_encoder.h"
#include "vekpack/name_encoding.h"
#include "vekpack/pack_error.h"
#include "vekpack/progress.h"

namespace vekpack {

namespace {

constexpr size_t kChunk = 1 << 20;
// From this size on the high size fields are written: packed data may grow a little.
constexpr uint64_t kLargeFrom = 0xE0000000u;
constexpr uint32_t kAttributeFolder = 0x10;
constexpr uint32_t kCommentUtf16 = 0x01;

// Counts and forwards packed bytes to the archive; holds them back until the entry's
// header space is reserved (an encryptor may be set up before that).
class PackedSink : public ByteSink {
 public:
  explicit PackedSink(OutputFile& out) : out_(out) {}
  void put(const uint8_t* data, size_t size) override {
    count_ += size;
    if (attached_) {
      out_.write(data, size);
    } else {
      held_.insert(held_.end(), data, data + size);
    }
  }
  void attach() {
    attached_ = true;
    if (!held_.empty()) out_.write(held_.data(), held_.size());
    held_.clear();
  }
  uint64_t count() const { return count_; }

 private:
  OutputFile& out_;
  bool attached_ = false;
  std::vector<uint8_t> held_;
  uint64_t count_ = 0;
};

// Feeds an encryptor as the encoder's output.
class EncryptingSink : public ByteSink {
 public:
  explicit EncryptingSink(DataEncryptor& e) : e_(e) {}
  void put(const uint8_t* data, size_t size) override { e_.write(data, size); }

 private:
  DataEncryptor& e_;
};

class Writer {
 public:
  Writer(const std::string& archive, const PackOptions& options, uint64_t totalBytes)
      : options_(options),
        out_(archive),
        encoder_(makeEncoder(options)),
        store_(makeStoreEncoder(options)),
        dataCipher_(makeDataEncryptor(options)),
        headerCipher_(makeHeaderEncryptor(options)),
        progress_(!options.quiet, totalBytes),
        buffer_(kChunk) {}

  WriteSummary run(const std::vector<SourceEntry>& entries) {
    writeModule();
    summary_.markerOffset = out_.position();
    out_.write(vek::Marker, vek::MarkerSize);
    uint16_t mainFlags = 0;
    if (options_.solid) mainFlags |= MainFlagSolid;
    if (headerCipher_) mainFlags |= MainFlagEncryptedHeaders | headerCipher_->mainFlags();
    std::vector<uint8_t> main = buildMainHeader(mainFlags);
    out_.write(main.data(), main.size());
    if (!options_.commentFile.empty()) writeComment();
    for (const SourceEntry& e : entries) {
      progress_.setName(e.name);
      if (e.info.kind == EntryKind::File) {
        writeFile(e);
      } else {
        writeFolder(e);
      }
    }
    writeHeaderAt(out_.position(), buildEndHeader());
    out_.truncateHere();
    summary_.archiveSize = out_.position();
    progress_.done();
    out_.commit();
    return summary_;
  }

 private:
  void writeModule() {
    if (options_.moduleFile.empty()) return;
    std::vector<uint8_t> module = readWholeFile(options_.moduleFile);
    if (module.size() > kMaxMarkerOffset)
      throw PackError("Module " + options_.moduleFile + " is too large (" + std::to_string(module.size()) +
                          " bytes): the archive must begin within the first " +
                          std::to_string(kMaxMarkerOffset) + " bytes",
                      ExitFatal);
    // The module finds the first marker in its file; one inside the module would hide ours.
    auto at = std::search(module.begin(), module.end(), vek::Marker, vek::Marker + vek::MarkerSize);
    if (at != module.end())
      throw PackError("Module " + options_.moduleFile + " already contains an archive marker at offset " +
                          std::to_string(at - module.begin()),
                      ExitFatal);
    out_.write(module.data(), module.size());
  }

  // Headers after the main block are sealed when headers are encrypted.
  size_t headerSpace(const std::vector<uint8_t>& header) const {
    return headerCipher_ ? HeaderEncryptor::sealedSize(header.size()) : header.size();
  }

  void writeHeaderAt(uint64_t at, const std::vector<uint8_t>& header) {
    uint64_t back = out_.position();
    bool moved = at != back;
    if (moved) out_.seek(at);
    if (headerCipher_) {
      std::vector<uint8_t> sealed = headerCipher_->seal(header);
      out_.write(sealed.data(), sealed.size());
    } else {
      out_.write(header.data(), header.size());
    }
    if (moved) out_.seek(back);
  }

  void reserve(size_t size) {
    static const uint8_t zeros[256] = {};
    while (size > 0) {
      size_t n = std::min(size, sizeof zeros);
      out_.write(zeros, n);
      size -= n;
    }
  }

  void writeComment() {
    CommentData comment = prepareComment(readWholeFile(options_.commentFile));
    FileHeader h;
    h.type = ServiceBlock;
    h.name = {'C', 'M', 'T'};
    h.attributes = comment.utf16 ? kCommentUtf16 : 0;
    h.unpackedSize = comment.bytes.size();
    h.dataCrc = ~Crc32(0xFFFFFFFFu, comment.bytes.data(), comment.bytes.size());
    // Service blocks carry neither large sizes nor extended times: the reader would take
    // those bytes for service data.
    if (h.unpackedSize > kMaxSmallSize) throw PackError("Comment too large: " + options_.commentFile);
    // The script is packed on its own (never solid) when that makes it smaller.
    std::vector<uint8_t> packed;
    if (options_.level > 0 && !comment.bytes.empty()) {
      packed = lz::packServiceData(comment.bytes, options_.level);
      if (packed.size() < comment.bytes.size()) {
        h.packMethod = uint8_t('0' + options_.level);
        h.unpackVersion = 29;
      } else {
        packed.clear();
      }
    }
    const std::vector<uint8_t>& data = packed.empty() ? comment.bytes : packed;
    uint64_t headerAt = out_.position();
    PackedSink sink(out_);
    const bool encrypt = dataCipher_ && !comment.bytes.empty();
    if (encrypt) {
      // Set up first: the salt makes the header 8 bytes longer, and a service block's
      // salt follows its name, where the reader expects it.
      h.hasSalt = dataCipher_->beginEntry(options_.unpackVersion, h.salt, sink);
      h.flags |= FileFlagEncrypted;
      h.unpackVersion = options_.unpackVersion;
    }
    std::vector<uint8_t> draft = buildFileHeader(h);
    reserve(headerSpace(draft));
    if (encrypt) {
      sink.attach();
      dataCipher_->write(data.data(), data.size());
      dataCipher_->endEntry();
    } else {
      sink.attach();
      sink.put(data.data(), data.size());
    }
    h.packedSize = sink.count();
    writeHeaderAt(headerAt, buildFileHeader(h));
  }

  FileHeader baseHeader(const SourceEntry& e) {
    FileHeader h;
    StoredName name = encodeStoredName(e.name, options_.nameForm);
    h.name = std::move(name.bytes);
    h.unicodeName = name.unicode;
    EntryTime modified = toEntryTime(e.info.modified);
    EntryTime created = toEntryTime(e.info.created);
    EntryTime accessed = toEntryTime(e.info.accessed);
    h.dosTime = modified.dosTime;
    h.extendedTimes =
        encodeExtendedTimes(modified, options_.storeCreationTime && e.info.hasCreated ? &created : nullptr,
                            options_.storeAccessTime ? &accessed : nullptr);
    h.attributes = e.info.attributes;
    return h;
  }

  void writeFolder(const SourceEntry& e) {
    FileHeader h = baseHeader(e);
    h.flags = FileFlagDirectory;
    h.attributes |= kAttributeFolder;
    writeHeaderAt(out_.position(), buildFileHeader(h));
    // A folder is written in one go, so its space is exactly what was written.
    ++summary_.folders;
  }

  void writeFile(const SourceEntry& e) {
    FileHeader h = baseHeader(e);
    h.largeSizes = e.info.size >= kLargeFrom;
    uint64_t headerAt = out_.position();
    // Empty files are stored: there is nothing for an encoder to win.
    Encoder& encoder = e.info.size > 0 ? *encoder_ : *store_;
    if (!packFile(e, h, headerAt, encoder)) {
      out_.seek(headerAt);
      packFile(e, h, headerAt, *store_);
    }
    ++summary_.files;
    summary_.unpackedBytes += h.unpackedSize;
    summary_.packedBytes += h.packedSize;
  }

  // Writes the entry at headerAt with the given encoder. False (nothing final written)
  // when the packed form came out larger than storing and storing is allowed.
  bool packFile(const SourceEntry& e, FileHeader& h, uint64_t headerAt, Encoder& encoder) {
    bool storing = &encoder == store_.get();
    FileHeader header = h;
    PackedSink sink(out_);
    bool encrypt = dataCipher_ && e.info.size > 0;
    if (encrypt) {
      header.hasSalt = dataCipher_->beginEntry(options_.unpackVersion, header.salt, sink);
      header.flags |= FileFlagEncrypted;
    }
    reserve(headerSpace(buildFileHeader(header)));
    sink.attach();

    std::unique_ptr<EncryptingSink> cipherSink;
    if (encrypt) cipherSink = std::make_unique<EncryptingSink>(*dataCipher_);
    ByteSink& target = cipherSink ? static_cast<ByteSink&>(*cipherSink) : sink;
    FileInfo info;
    info.name = e.name;
    info.size = e.info.size;
    info.continuesSolid = !storing && options_.solid && solidStarted_;
    if (info.continuesSolid) header.flags |= FileFlagSolid;

    InputFile in(e.path);
    uint32_t crc = 0xFFFFFFFFu;
    uint64_t size = 0;
    encoder.beginFile(info, target);
    while (size_t n = in.read(buffer_.data(), buffer_.size())) {
      crc = Crc32(crc, buffer_.data(), n);
      size += n;
      encoder.write(buffer_.data(), n, target);
      progress_.advance(n);
    }
    FileCoding coding = encoder.endFile(target);
    if (encrypt) dataCipher_->endEntry();
    uint64_t storedSize = encrypt ? (size + 15) / 16 * 16 : size;
    if (!storing && !encoder.keepsState() && sink.count() > storedSize) return false;
    if (!storing) solidStarted_ = true;
    if (size != e.info.size) summary_.warnings.push_back("File changed while being read: " + e.path);

    header.packedSize = sink.count();
    header.unpackedSize = size;
    header.dataCrc = ~crc;
    header.packMethod = coding.packMethod;
    header.unpackVersion = coding.unpackVersion;
    writeHeaderAt(headerAt, buildFileHeader(header));
    h = header;
    return true;
  }

  const PackOptions& options_;
  OutputFile out_;
  std::unique_ptr<Encoder> encoder_, store_;
  std::unique_ptr<DataEncryptor> dataCipher_;
  std::unique_ptr<HeaderEncryptor> headerCipher_;
  Progress progress_;
  std::vector<uint8_t> buffer_;
  WriteSummary summary_;
  bool solidStarted_ = false;
};

}  // namespace

CommentData prepareComment(const std::vector<uint8_t>& bytes) {
  CommentData c;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    c.bytes.assign(bytes.begin() + 2, bytes.end());
    c.utf16 = true;
    return c;
  }
  size_t start = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  std::string text(bytes.begin() + long(start), bytes.end());
  std::u16string wide;
  bool ascii = std::all_of(text.begin(), text.end(), [](char ch) { return uint8_t(ch) < 0x80; });
  if (ascii || !utf8ToUtf16(text, wide)) {
    c.bytes.assign(text.begin(), text.end());
    if (!ascii) c.bytes.assign(bytes.begin(), bytes.end());  // not UTF-8: the bytes as given
    return c;
  }
  for (char16_t u : wide) {
    c.bytes.push_back(uint8_t(u));
    c.bytes.push_back(uint8_t(u >> 8));
  }
  c.utf16 = true;
  return c;
}

WriteSummary writeArchive(const std::string& archive, const std::vector<SourceEntry>& entries,
                          const PackOptions& options) {
  uint64_t total = 0;
  for (const SourceEntry& e : entries) total += e.info.size;
  Writer writer(archive, options, total);
  return writer.run(entries);
}

}  // namespace vekpack
