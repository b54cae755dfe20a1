#include "engine/foundation/zip/VKZipArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/zip/VKZipOutputStream.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

using ardix::testing::TemporaryDirectory;

constexpr uint64_t kFourGiB = uint64_t{1} << 32;

std::string contentsOf(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

uint32_t littleEndianAt(const std::string &bytes, size_t offset, int size) {
  uint32_t value = 0;
  for (int index = size - 1; index >= 0; --index) {
    value = value << 8 | static_cast<uint8_t>(bytes.at(offset + static_cast<size_t>(index)));
  }
  return value;
}

// The output of a command with its exit status.
std::string run(const std::string &command, int *exitStatus) {
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t count = 0;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  *exitStatus = pclose(pipe);
  return output;
}

// Raw deflate of the whole data in one call, as a reference.
std::string rawDeflate(const std::string &data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string output(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef *>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return output;
}

// Inflates a raw deflate stream; empty with a failure when the stream is
// invalid, ends early or has bytes after its end.
std::string rawInflate(const std::string &compressed, size_t expectedSize) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  std::string output(expectedSize + 1, '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef *>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
  const int result = inflate(&stream, Z_FINISH);
  EXPECT_EQ(result, Z_STREAM_END);
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the stream";
  output.resize(stream.total_out);
  inflateEnd(&stream);
  return result == Z_STREAM_END ? output : std::string();
}

// Some text that compresses but not to nothing, larger than one 16 KiB
// output block once deflated.
std::string sampleData(size_t size) {
  std::string data;
  uint32_t state = 12345;
  while (data.size() < size) {
    state = state * 1103515245u + 12345u;
    data += "<Story Self=\"u" + std::to_string(state % 977) + "\">";
    data.push_back(static_cast<char>('a' + (state >> 16) % 26));
    data.push_back(static_cast<char>(state >> 8));
  }
  data.resize(size);
  return data;
}

struct CentralEntry {
  std::string name;
  uint16_t versionMadeBy;
  uint16_t versionNeeded;
  uint16_t method;
  uint32_t crc;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  uint32_t externalAttributes;
  uint32_t localHeaderOffset;
};

// Reads the end record and the central directory of an archive.
std::vector<CentralEntry> centralDirectoryOf(const std::string &archive) {
  std::vector<CentralEntry> entries;
  const size_t end = archive.size() - 22;
  EXPECT_EQ(littleEndianAt(archive, end, 4), 0x06054b50u);
  const uint32_t count = littleEndianAt(archive, end + 10, 2);
  EXPECT_EQ(littleEndianAt(archive, end + 8, 2), count);
  size_t offset = littleEndianAt(archive, end + 16, 4);
  EXPECT_EQ(offset + littleEndianAt(archive, end + 12, 4), end);
  for (uint32_t index = 0; index < count; ++index) {
    EXPECT_EQ(littleEndianAt(archive, offset, 4), 0x02014b50u);
    CentralEntry entry;
    entry.versionMadeBy = static_cast<uint16_t>(littleEndianAt(archive, offset + 4, 2));
    entry.versionNeeded = static_cast<uint16_t>(littleEndianAt(archive, offset + 6, 2));
    entry.method = static_cast<uint16_t>(littleEndianAt(archive, offset + 10, 2));
    entry.crc = littleEndianAt(archive, offset + 16, 4);
    entry.compressedSize = littleEndianAt(archive, offset + 20, 4);
    entry.uncompressedSize = littleEndianAt(archive, offset + 24, 4);
    entry.externalAttributes = littleEndianAt(archive, offset + 38, 4);
    entry.localHeaderOffset = littleEndianAt(archive, offset + 42, 4);
    const uint32_t nameLength = littleEndianAt(archive, offset + 28, 2);
    entry.name = archive.substr(offset + 46, nameLength);
    entries.push_back(entry);
    offset += 46 + nameLength;
  }
  return entries;
}

// The data bytes of an entry as its local header places them; checks that
// the local header agrees with the central one.
std::string localDataOf(const std::string &archive, const CentralEntry &entry) {
  const size_t offset = entry.localHeaderOffset;
  EXPECT_EQ(littleEndianAt(archive, offset, 4), 0x04034b50u);
  EXPECT_EQ(littleEndianAt(archive, offset + 4, 2), entry.versionNeeded);
  EXPECT_EQ(littleEndianAt(archive, offset + 8, 2), entry.method);
  EXPECT_EQ(littleEndianAt(archive, offset + 14, 4), entry.crc);
  EXPECT_EQ(littleEndianAt(archive, offset + 18, 4), entry.compressedSize);
  EXPECT_EQ(littleEndianAt(archive, offset + 22, 4), entry.uncompressedSize);
  const uint32_t nameLength = littleEndianAt(archive, offset + 26, 2);
  EXPECT_EQ(archive.substr(offset + 30, nameLength), entry.name);
  return archive.substr(offset + 30 + nameLength, entry.compressedSize);
}

class VKZipArchiveTest : public ::testing::Test {
 protected:
  // An archive writing to a file in the temporary folder.
  VKRef<VKZipArchive> newArchive(const std::string &fileName = "test.zip") {
    file_ = folder_.path() / fileName;
    path_ = VKRef<VKFilePath>::adopt(new VKFilePath(file_.c_str(), false, false));
    VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(path_->openOutputStream());
    EXPECT_TRUE(stream);
    VKRef<VKZipArchive> archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
    EXPECT_EQ(archive->setOutputStream(stream.get()), 0);
    return archive;
  }

  static int writeEntry(VKZipArchive *archive, const char *name, uint16_t method,
                        const std::string &data, size_t chunkSize) {
    VKRef<VKZipOutputStream> stream =
        VKRef<VKZipOutputStream>::adopt(new VKZipOutputStream(archive, name, method));
    if (stream->status() != 0) return static_cast<int>(stream->status());
    for (size_t offset = 0; offset < data.size(); offset += chunkSize) {
      const size_t count = std::min(chunkSize, data.size() - offset);
      if (int status = stream->write(data.data() + offset, static_cast<int64_t>(count));
          status != 0)
        return status;
    }
    EXPECT_EQ(stream->length(), static_cast<int64_t>(data.size()));
    return 0;
  }

  TemporaryDirectory folder_;
  std::filesystem::path file_;
  VKRef<VKFilePath> path_;
};

TEST_F(VKZipArchiveTest, WritesAnArchiveThatUnzipAccepts) {
  const std::string designmap = sampleData(200000);
  const std::string story = sampleData(3000);
  struct Entry {
    const char *name;
    uint16_t method;
    std::string data;
    size_t chunkSize;
  } entries[] = {
      {"mimetype", kVKZipMethodStored, "application/vnd.adobe.indesign-idml-package", 64},
      {"designmap.xml", kVKZipMethodDeflated, designmap, 7000},
      {"Stories/Story_u1.xml", kVKZipMethodDeflated, story, 3000},
      {"META-INF/empty.xml", kVKZipMethodDeflated, "", 1},
      {"Resources/empty.txt", kVKZipMethodStored, "", 1},
  };
  VKRef<VKZipArchive> archive = newArchive();
  for (const Entry &entry : entries) {
    ASSERT_EQ(writeEntry(archive.get(), entry.name, entry.method, entry.data, entry.chunkSize), 0)
        << entry.name;
  }
  EXPECT_EQ(archive->close(), 0);

  int exitStatus = -1;
  const std::string testOutput = run("unzip -t '" + file_.string() + "' 2>&1", &exitStatus);
  EXPECT_EQ(exitStatus, 0) << testOutput;
  const std::string listing = run("zipinfo '" + file_.string() + "' 2>&1", &exitStatus);
  EXPECT_EQ(exitStatus, 0) << listing;
  EXPECT_NE(listing.find("-rw-r--r--"), std::string::npos) << listing;
  EXPECT_NE(listing.find("unx"), std::string::npos) << listing;
  EXPECT_EQ(
      run("zipinfo -1 '" + file_.string() + "'", &exitStatus),
      "mimetype\ndesignmap.xml\nStories/Story_u1.xml\nMETA-INF/empty.xml\nResources/empty.txt\n");

  const std::string bytes = contentsOf(file_);
  const std::vector<CentralEntry> central = centralDirectoryOf(bytes);
  ASSERT_EQ(central.size(), std::size(entries));
  for (size_t index = 0; index < central.size(); ++index) {
    const Entry &entry = entries[index];
    const CentralEntry &written = central[index];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(written.name, entry.name);
    EXPECT_EQ(written.versionMadeBy, 0x0315);
    EXPECT_EQ(written.externalAttributes, 0x81A40000u);
    // An entry without data is stored whatever was asked: unzip rejects a
    // deflated entry without compressed bytes.
    const uint16_t method = entry.data.empty() ? kVKZipMethodStored : entry.method;
    EXPECT_EQ(written.method, method);
    EXPECT_EQ(written.versionNeeded, method == kVKZipMethodDeflated ? 20 : 10);
    EXPECT_EQ(written.uncompressedSize, entry.data.size());
    EXPECT_EQ(written.crc, crc32(0, reinterpret_cast<const Bytef *>(entry.data.data()),
                                 static_cast<uInt>(entry.data.size())));
    const std::string data = localDataOf(bytes, written);
    if (entry.data.empty()) {
      EXPECT_EQ(written.compressedSize, 0u);
      EXPECT_EQ(written.crc, 0u);
    } else if (entry.method == kVKZipMethodDeflated) {
      EXPECT_EQ(data, rawDeflate(entry.data));
    } else {
      EXPECT_EQ(data, entry.data);
    }
  }
}

// The CRC-32 agrees with zlib's for lengths around the 16- and 64-byte runs
// that are summed in bulk, written in pieces that cut those runs anywhere,
// whether the entry is streamed or kept and compressed by a worker.
TEST_F(VKZipArchiveTest, CRCAgreesWithZlibForEveryLengthAndCut) {
  const size_t lengths[] = {1, 15, 16, 17, 63, 64, 65, 79, 127, 128, 129, 4097, 70001};
  const size_t chunkSizes[] = {1, 7, 61, 64, 100000};
  for (int threads : {1, 3}) {
    VKRef<VKZipArchive> archive = newArchive("crc" + std::to_string(threads) + ".zip");
    archive->setCompressionThreads(threads);
    std::vector<std::string> datas;
    for (size_t length : lengths) {
      for (size_t chunkSize : chunkSizes) {
        // Offset by one byte from the sample so that the runs start off
        // their usual alignment as well.
        datas.push_back(sampleData(length + 1).substr(1));
        const std::string name = std::to_string(length) + "-" + std::to_string(chunkSize);
        ASSERT_EQ(writeEntry(archive.get(), name.c_str(),
                             chunkSize == 64 ? kVKZipMethodStored : kVKZipMethodDeflated,
                             datas.back(), chunkSize),
                  0);
      }
    }
    ASSERT_EQ(archive->close(), 0);
    const std::vector<CentralEntry> central = centralDirectoryOf(contentsOf(file_));
    ASSERT_EQ(central.size(), datas.size());
    for (size_t index = 0; index < central.size(); ++index) {
      SCOPED_TRACE(central[index].name + " threads " + std::to_string(threads));
      EXPECT_EQ(central[index].crc, crc32(0, reinterpret_cast<const Bytef *>(datas[index].data()),
                                          static_cast<uInt>(datas[index].size())));
    }
  }
}

// Entries compressed on worker threads give the very bytes of the streaming
// path, in the order they were opened, and a failure still reaches close.
TEST_F(VKZipArchiveTest, CompressingOnWorkerThreadsKeepsTheBytes) {
  struct Entry {
    std::string name;
    uint16_t method;
    std::string data;
    size_t chunkSize;
  };
  std::vector<Entry> entries = {
      {"mimetype", kVKZipMethodStored, "application/vnd.adobe.indesign-idml-package", 64},
      {"META-INF/empty.xml", kVKZipMethodDeflated, "", 1},
      {"Resources/empty.txt", kVKZipMethodStored, "", 1},
  };
  for (int index = 0; index < 24; ++index) {
    entries.push_back({"Spreads/Spread_" + std::to_string(index) + ".xml",
                       index % 5 == 4 ? kVKZipMethodStored : kVKZipMethodDeflated,
                       sampleData(static_cast<size_t>(1 + index * 37 * 1000)),
                       static_cast<size_t>(1 + index * 997)});
  }
  // A part past the kept limit is written as it comes, between the others.
  entries.insert(entries.begin() + 10, Entry{"Spreads/Large.xml", kVKZipMethodDeflated,
                                             std::string((17 << 20) + 5, 'y'), 1 << 20});
  std::string written[2];
  for (int threads : {1, 4}) {
    VKRef<VKZipArchive> archive = newArchive("threads" + std::to_string(threads) + ".zip");
    archive->setCompressionThreads(threads);
    for (const Entry &entry : entries) {
      ASSERT_EQ(
          writeEntry(archive.get(), entry.name.c_str(), entry.method, entry.data, entry.chunkSize),
          0)
          << entry.name;
    }
    ASSERT_EQ(archive->close(), 0);
    written[threads == 1 ? 0 : 1] = contentsOf(file_);
  }
  ASSERT_FALSE(written[0].empty());
  EXPECT_TRUE(written[0] == written[1]) << "the archives differ";

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  VKRef<VKFilePath> full = VKRef<VKFilePath>::adopt(new VKFilePath("/dev/full", false, false));
  VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(full->openOutputStream());
  ASSERT_TRUE(stream);
  const std::string data(1 << 20, 'x');
  // The status the streaming path gives the failing entry's writes.
  int streamingStatus = 0;
  {
    VKRef<VKZipArchive> streaming = VKRef<VKZipArchive>::adopt(new VKZipArchive());
    streaming->setOutputStream(stream.get());
    streamingStatus = writeEntry(streaming.get(), "big", kVKZipMethodStored, data, data.size());
    EXPECT_NE(streamingStatus, 0);
  }
  VKRef<VKOutputStream> second = VKRef<VKOutputStream>::adopt(full->openOutputStream());
  ASSERT_TRUE(second);
  VKRef<VKZipArchive> archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
  archive->setOutputStream(second.get());
  archive->setCompressionThreads(4);
  EXPECT_EQ(writeEntry(archive.get(), "big", kVKZipMethodStored, data, data.size()), 0);
  EXPECT_EQ(writeEntry(archive.get(), "next", kVKZipMethodDeflated, data, 4096), 0);
  EXPECT_NE(archive->close(), 0);
  EXPECT_EQ(archive->keptEntryFailure(), streamingStatus);
}

// Bytes that do not compress: their deflated bytes are as long as they are.
std::string noiseData(size_t size) {
  std::string data(size, '\0');
  uint32_t state = 7;
  for (char &byte : data) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 23);
  }
  return data;
}

// The descriptor of the scratch file made in the folder; -1 when none is
// open.
int scratchFileIn(const std::filesystem::path &folder) {
  std::error_code error;
  for (const auto &link : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string target = std::filesystem::read_symlink(link.path(), error).string();
    if (!error && target.rfind(folder.string() + "/", 0) == 0) {
      return std::stoi(link.path().filename().string());
    }
  }
  return -1;
}

// Entries made before their place came, held and added later, are written
// with the bytes opening them in their place gives: small, empty, stored,
// deflated in blocks, past the kept limit, and deflated to more than one
// piece of the scratch file (whole and in blocks). Their compressed bytes
// wait in a scratch file, or in memory where the file cannot be made or
// refuses some of them; a file that cannot be read back fails the archive.
TEST_F(VKZipArchiveTest, HeldEntriesKeepTheBytesOfEntriesOpenedInTheirPlace) {
  struct Entry {
    std::string name;
    uint16_t method;
    std::string data;
    bool held;
  };
  const std::vector<Entry> entries = {
      {"mimetype", kVKZipMethodStored, "application/vnd.adobe.indesign-idml-package", false},
      {"Resources/Graphic.xml", kVKZipMethodDeflated, sampleData(90000), false},
      {"Spreads/Spread_u1.xml", kVKZipMethodDeflated, sampleData(3000), true},
      {"Spreads/Spread_u2.xml", kVKZipMethodDeflated, "", true},
      {"Spreads/Spread_u3.xml", kVKZipMethodStored, sampleData(5000), true},
      {"Spreads/Spread_u4.xml", kVKZipMethodDeflated, sampleData((2 << 20) + 7), true},
      {"Spreads/Spread_u5.xml", kVKZipMethodDeflated, std::string((17 << 20) + 5, 'y'), true},
      {"Spreads/Spread_u6.xml", kVKZipMethodDeflated,
       noiseData(static_cast<size_t>(kVKZipSpilledPieceBytes) * 5 / 2), true},
      {"Spreads/Spread_u7.xml", kVKZipMethodDeflated,
       noiseData(static_cast<size_t>(kVKZipBlockedEntryBytes) * 3 / 2), true},
      {"Stories/Story_u8.xml", kVKZipMethodDeflated, sampleData(40000), false},
  };
  VKRef<VKZipArchive> opened = newArchive("opened.zip");
  opened->setCompressionThreads(4);
  for (const Entry &entry : entries) {
    ASSERT_EQ(writeEntry(opened.get(), entry.name.c_str(), entry.method, entry.data, 4096), 0);
  }
  ASSERT_EQ(opened->close(), 0);
  const std::string expected = contentsOf(file_);

  enum class Scratch { file, none, refusing, unreadable };
  for (Scratch scratch : {Scratch::file, Scratch::none, Scratch::refusing, Scratch::unreadable}) {
    SCOPED_TRACE(static_cast<int>(scratch));
    TemporaryDirectory scratchFolder;
    ardix::testing::ScopedEnvironmentVariable tmpdir("TMPDIR", scratch == Scratch::none
                                                                   ? "/nonexistent/ardix-scratch"
                                                                   : scratchFolder.path().c_str());
    // The held entries are made and compressed first, the others open in
    // their place. A file-size limit makes the scratch file refuse the
    // pieces past its first ones.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    if (scratch == Scratch::refusing) {
      rlimit small = before;
      small.rlim_cur = static_cast<rlim_t>(kVKZipSpilledPieceBytes) * 2;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    VKRef<VKZipArchive> compression = VKRef<VKZipArchive>::adopt(new VKZipArchive());
    compression->setCompressionThreads(4);
    std::vector<std::pair<VKRef<VKZipEntry>, std::future<int>>> held;
    for (const Entry &entry : entries) {
      if (!entry.held) continue;
      VKRef<VKZipHeldEntryStream> stream = VKRef<VKZipHeldEntryStream>::adopt(
          new VKZipHeldEntryStream(entry.name.c_str(), entry.method));
      for (size_t offset = 0; offset < entry.data.size(); offset += 4096) {
        const auto count = static_cast<int64_t>(std::min<size_t>(4096, entry.data.size() - offset));
        ASSERT_EQ(stream->write(entry.data.data() + offset, count), 0);
      }
      EXPECT_EQ(stream->length(), static_cast<int64_t>(entry.data.size()));
      int status = -1;
      VKRef<VKZipEntry> made = VKRef<VKZipEntry>::adopt(stream->finish(&status));
      ASSERT_TRUE(made);
      ASSERT_EQ(status, 0);
      EXPECT_EQ(stream->finish(nullptr), nullptr);
      // Every other entry is queued without a wake, as a spread's parts
      // are: the one wake before the waiting sets them all going.
      std::future<int> compressed = compression->compressHeldEntry(made.get(), held.size() % 2);
      held.emplace_back(made, std::move(compressed));
    }
    compression->wakeForHeldEntries();
    for (auto &[entry, compressed] : held) compressed.wait();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    // The scratch file leaves no name behind. It holds the compressed bytes
    // (the noise's at least), or those that came before the limit.
    if (scratch != Scratch::none) {
      EXPECT_TRUE(std::filesystem::is_empty(scratchFolder.path()));
      const int descriptor = scratchFileIn(scratchFolder.path());
      if (descriptor < 0) GTEST_SKIP() << "the scratch file is not listed in /proc/self/fd";
      struct stat status {};
      ASSERT_EQ(fstat(descriptor, &status), 0);
      if (scratch == Scratch::refusing) {
        EXPECT_GT(status.st_size, 0);
        EXPECT_LE(status.st_size, kVKZipSpilledPieceBytes * 2);
      } else {
        EXPECT_GE(status.st_size,
                  kVKZipSpilledPieceBytes * 5 / 2 + kVKZipBlockedEntryBytes * 3 / 2);
      }
      if (scratch == Scratch::unreadable) EXPECT_EQ(ftruncate(descriptor, 0), 0);
    }

    VKRef<VKZipArchive> archive = newArchive("held.zip");
    archive->setCompressionThreads(4);
    size_t next = 0;
    for (const Entry &entry : entries) {
      if (!entry.held) {
        ASSERT_EQ(writeEntry(archive.get(), entry.name.c_str(), entry.method, entry.data, 4096), 0);
        continue;
      }
      VKZipEntry *made = held[next].first.get();
      made->retain();
      ASSERT_EQ(archive->addHeldEntry(made, std::move(held[next].second)), 0) << entry.name;
      ++next;
    }
    if (scratch == Scratch::unreadable) {
      EXPECT_EQ(archive->close(), kVKZipStatusScratchUnreadable);
      continue;
    }
    ASSERT_EQ(archive->close(), 0);
    EXPECT_TRUE(contentsOf(file_) == expected) << "the archives differ";
  }
}

// Held entries queued without a wake wait for the one wake that follows,
// even where every worker is idle by then.
TEST_F(VKZipArchiveTest, HeldEntriesQueuedWithoutAWakeRunOnceWoken) {
  // Declared first, so that the entries outlive the archive's workers.
  std::vector<std::pair<VKRef<VKZipEntry>, std::future<int>>> queued;
  VKRef<VKZipArchive> compression = VKRef<VKZipArchive>::adopt(new VKZipArchive());
  compression->setCompressionThreads(4);
  auto held = [](const std::string &data) {
    VKRef<VKZipHeldEntryStream> stream =
        VKRef<VKZipHeldEntryStream>::adopt(new VKZipHeldEntryStream("part", kVKZipMethodDeflated));
    EXPECT_EQ(stream->write(data.data(), static_cast<int64_t>(data.size())), 0);
    int status = -1;
    VKRef<VKZipEntry> entry = VKRef<VKZipEntry>::adopt(stream->finish(&status));
    EXPECT_EQ(status, 0);
    return entry;
  };
  // The first entry starts a worker, which is left waiting.
  VKRef<VKZipEntry> first = held(sampleData(5000));
  ASSERT_TRUE(first);
  ASSERT_EQ(compression->compressHeldEntry(first.get()).get(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  for (int index = 0; index < 6; ++index) {
    VKRef<VKZipEntry> entry = held(sampleData(3000 + static_cast<size_t>(index) * 100));
    ASSERT_TRUE(entry);
    std::future<int> compressed = compression->compressHeldEntry(entry.get(), false);
    queued.emplace_back(entry, std::move(compressed));
  }
  compression->wakeForHeldEntries();
  for (auto &[entry, compressed] : queued) {
    ASSERT_EQ(compressed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(compressed.get(), 0);
  }
}

// A held entry is refused while another is open (it stays the caller's,
// its compression over), and a failed compression fails the archive.
TEST_F(VKZipArchiveTest, HeldEntriesAreRefusedWhileAnEntryIsOpenAndCarryTheirFailure) {
  VKRef<VKZipArchive> archive = newArchive();
  archive->setCompressionThreads(4);
  VKRef<VKZipHeldEntryStream> stream =
      VKRef<VKZipHeldEntryStream>::adopt(new VKZipHeldEntryStream("held", kVKZipMethodDeflated));
  ASSERT_EQ(stream->write("data", 4), 0);
  int status = -1;
  VKRef<VKZipEntry> entry = VKRef<VKZipEntry>::adopt(stream->finish(&status));
  ASSERT_EQ(status, 0);
  {
    VKRef<VKZipOutputStream> open =
        VKRef<VKZipOutputStream>::adopt(new VKZipOutputStream(archive.get(), "open", 0));
    EXPECT_EQ(archive->addHeldEntry(entry.get(), archive->compressHeldEntry(entry.get())),
              kVKZipStatusEntryOpen);
  }
  EXPECT_EQ(archive->entryCount(), 1);
  std::promise<int> failed;
  failed.set_value(kVKStatusMemoryFull);
  entry->retain();
  ASSERT_EQ(archive->addHeldEntry(entry.get(), failed.get_future()), 0);
  EXPECT_EQ(archive->close(), kVKStatusMemoryFull);
}

// The threads this process runs now.
size_t threadCount() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator()));
}

// A package whose deflating is less than a thread's share of work is
// deflated on the calling thread, at the latest when it is closed, a larger
// one on workers as few as its work calls for (a blocked entry gets fewer
// threads than blocks), with the streaming path's bytes either way (entries
// of both sizes around the batching limit, a batch queued with no worker to
// take it).
TEST_F(VKZipArchiveTest, SmallPackagesAreDeflatedWithoutAWorker) {
  if (!std::filesystem::exists("/proc/self/task")) GTEST_SKIP() << "no /proc/self/task";
  constexpr size_t kLarge = 3 << 20;
  struct Case {
    const char *label;
    std::vector<size_t> sizes;
    size_t fewestWorkers;
    size_t mostWorkers;
  } cases[] = {
      {"small entries", {43, 3000, 40000, 20}, 0, 0},
      {"an entry past the small-entry limit", {43, 100000, 2000}, 0, 0},
      {"entries filling one batch", {43, 100000, 100000, 100000, 500}, 0, 0},
      // Four batches queued before a worker is worth starting (a thread's
      // share is 1 MiB).
      {"entries filling four batches",
       {43, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000,
        100000, 500},
       1,
       1},
      {"an entry of 24 blocks", {43, kLarge, 500}, 1, kLarge / (1 << 20)},
  };
  for (const Case &item : cases) {
    SCOPED_TRACE(item.label);
    // A blocked entry has the bytes of an archive with two threads, not one.
    const bool blocked = std::any_of(item.sizes.begin(), item.sizes.end(), [](size_t size) {
      return size > static_cast<size_t>(kVKZipBlockedEntryBytes);
    });
    std::string written[2];
    for (int threads : {blocked ? 2 : 1, 8}) {
      VKRef<VKZipArchive> archive = newArchive("small" + std::to_string(threads) + ".zip");
      archive->setCompressionThreads(threads);
      const size_t before = threadCount();
      for (size_t index = 0; index < item.sizes.size(); ++index) {
        const std::string name = "entry" + std::to_string(index) + ".xml";
        ASSERT_EQ(writeEntry(archive.get(), name.c_str(), kVKZipMethodDeflated,
                             sampleData(item.sizes[index]), 4096),
                  0);
      }
      ASSERT_EQ(archive->close(), 0);
      // Workers last as long as their archive.
      if (threads == 8) {
        const size_t workers = threadCount() - before;
        EXPECT_GE(workers, item.fewestWorkers);
        EXPECT_LE(workers, item.mostWorkers);
      }
      written[threads == 8 ? 1 : 0] = contentsOf(file_);
    }
    ASSERT_FALSE(written[0].empty());
    EXPECT_TRUE(written[0] == written[1]) << "the archives differ";
  }
}

// Entries filled in the room their kept data lends give the archive that
// writing copies gives: across the block threshold, and past the kept limit,
// after which the entry is streamed and lends no room. Room is refused where
// no entry is kept, and a commit beyond the room lent fails.
TEST_F(VKZipArchiveTest, FillingLentRoomKeepsTheBytes) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"small.xml", sampleData(3000)},
      {"blocked.xml", sampleData(static_cast<size_t>(kVKZipBlockedEntryBytes) * 2 + 4321)},
      {"streamed.xml", std::string((17 << 20) + 5, 'y') + sampleData(70000)},
      {"last.xml", sampleData(90000)},
  };
  std::string written[2];
  for (const bool lent : {false, true}) {
    VKRef<VKZipArchive> archive = newArchive(lent ? "lent.zip" : "copied.zip");
    archive->setCompressionThreads(4);
    int roomsRefused = 0;
    for (const auto &[name, data] : entries) {
      VKRef<VKZipOutputStream> stream = VKRef<VKZipOutputStream>::adopt(
          new VKZipOutputStream(archive.get(), name.c_str(), kVKZipMethodDeflated));
      ASSERT_EQ(stream->status(), 0);
      size_t offset = 0;
      for (size_t piece = 1; offset < data.size(); piece = piece * 3 % 100003 + 1) {
        const size_t count = std::min(piece, data.size() - offset);
        int64_t available = 0;
        uint8_t *room = lent ? stream->borrowRoom(&available) : nullptr;
        if (room != nullptr) {
          // The room may be shorter than the piece: the rest follows.
          ASSERT_GT(available, 0);
          const size_t filled = std::min(count, static_cast<size_t>(available));
          std::memcpy(room, data.data() + offset, filled);
          ASSERT_EQ(stream->commitRoom(static_cast<int64_t>(filled)), 0);
          offset += filled;
        } else {
          roomsRefused += lent ? 1 : 0;
          ASSERT_EQ(stream->write(data.data() + offset, static_cast<int64_t>(count)), 0);
          offset += count;
        }
      }
      EXPECT_EQ(stream->length(), static_cast<int64_t>(data.size()));
    }
    // Only the streamed entry, once past the kept limit, refuses room.
    if (lent) {
      EXPECT_GT(roomsRefused, 0);
    }
    ASSERT_EQ(archive->close(), 0);
    written[lent ? 1 : 0] = contentsOf(file_);
  }
  ASSERT_FALSE(written[0].empty());
  EXPECT_TRUE(written[0] == written[1]) << "the archives differ";

  VKRef<VKZipArchive> streaming = newArchive("streaming.zip");
  VKRef<VKZipOutputStream> stream = VKRef<VKZipOutputStream>::adopt(
      new VKZipOutputStream(streaming.get(), "a", kVKZipMethodDeflated));
  int64_t available = -1;
  EXPECT_EQ(stream->borrowRoom(&available), nullptr);
  EXPECT_EQ(available, 0);
  stream = VKRef<VKZipOutputStream>();

  VKRef<VKZipArchive> kept = newArchive("kept.zip");
  kept->setCompressionThreads(4);
  stream =
      VKRef<VKZipOutputStream>::adopt(new VKZipOutputStream(kept.get(), "b", kVKZipMethodStored));
  uint8_t *room = stream->borrowRoom(&available);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "abc", 3);
  EXPECT_NE(stream->commitRoom(available + 1), 0);
  EXPECT_EQ(stream->commitRoom(3), 0);
  kept->closeCurrentEntry();
  EXPECT_EQ(stream->borrowRoom(&available), nullptr);
  EXPECT_NE(stream->commitRoom(1), 0);
  stream = VKRef<VKZipOutputStream>();
  EXPECT_NE(kept->close(), 0);
}

// Kept entries past the threshold are deflated in blocks on several threads:
// whatever the cut, one valid raw stream of the same bytes, with the CRC-32
// and sizes of the whole data, and the same archive whatever the number of
// threads. An entry at the threshold is still deflated whole.
TEST_F(VKZipArchiveTest, DeflatesLargeEntriesInBlocks) {
  constexpr auto kThreshold = static_cast<size_t>(kVKZipBlockedEntryBytes);
  constexpr auto kBlock = static_cast<size_t>(kVKZipDeflateBlockBytes);
  std::string noise(kThreshold + kBlock / 2, '\0');
  uint32_t state = 7;
  for (char &byte : noise) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 23);
  }
  struct Entry {
    std::string name;
    std::string data;
  };
  const std::vector<Entry> entries = {
      {"at-threshold.xml", sampleData(kThreshold)},
      {"one-byte-tail.xml", sampleData(kThreshold + 1)},
      {"whole-blocks.xml", sampleData(kThreshold + 3 * kBlock)},
      {"one-short-of-a-block.xml", sampleData(kThreshold + 2 * kBlock - 1)},
      {"incompressible.bin", noise},
      // Repeats longer than a block: matches reach back into the block before.
      {"repeats.xml", std::string(kThreshold + kBlock + 77, 'r')},
  };
  std::string written[2];
  for (int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    VKRef<VKZipArchive> archive = newArchive("blocks" + std::to_string(threads) + ".zip");
    archive->setCompressionThreads(threads);
    for (const Entry &entry : entries) {
      ASSERT_EQ(
          writeEntry(archive.get(), entry.name.c_str(), kVKZipMethodDeflated, entry.data, 65536),
          0);
    }
    ASSERT_EQ(archive->close(), 0);
    written[threads == 2 ? 0 : 1] = contentsOf(file_);

    const std::string &bytes = written[threads == 2 ? 0 : 1];
    const std::vector<CentralEntry> central = centralDirectoryOf(bytes);
    ASSERT_EQ(central.size(), entries.size());
    for (size_t index = 0; index < entries.size(); ++index) {
      const std::string &data = entries[index].data;
      SCOPED_TRACE(entries[index].name);
      EXPECT_EQ(central[index].method, kVKZipMethodDeflated);
      EXPECT_EQ(central[index].uncompressedSize, data.size());
      EXPECT_EQ(central[index].crc, crc32(0, reinterpret_cast<const Bytef *>(data.data()),
                                          static_cast<uInt>(data.size())));
      const std::string compressed = localDataOf(bytes, central[index]);
      EXPECT_TRUE(rawInflate(compressed, data.size()) == data) << "inflates to other bytes";
      if (data.size() <= kThreshold) {
        EXPECT_TRUE(compressed == rawDeflate(data));
      }
    }
    int exitStatus = -1;
    const std::string output = run("unzip -t '" + file_.string() + "' 2>&1", &exitStatus);
    EXPECT_EQ(exitStatus, 0) << output;
  }
  EXPECT_TRUE(written[0] == written[1]) << "the archive depends on the number of threads";
}

TEST_F(VKZipArchiveTest, RepacksARealPackageEntryForEntry) {
  const std::filesystem::path package = ardix::testing::corpusFile("idml/simpleidml-4-pages.idml");
  ARDIX_REQUIRE_SHARED(package);
  int exitStatus = -1;
  const std::string quoted = "'" + package.string() + "'";
  std::vector<std::string> names;
  const std::string listing = run("zipinfo -1 " + quoted, &exitStatus);
  ASSERT_EQ(exitStatus, 0);
  for (size_t start = 0, end = 0; (end = listing.find('\n', start)) != std::string::npos;
       start = end + 1) {
    if (listing[end - 1] != '/') names.push_back(listing.substr(start, end - start));
  }
  ASSERT_GT(names.size(), 5u);
  ASSERT_EQ(names.front(), "mimetype");

  VKRef<VKZipArchive> archive = newArchive("repacked.idml");
  std::vector<std::string> contents;
  for (const std::string &name : names) {
    contents.push_back(run("unzip -p " + quoted + " '" + name + "'", &exitStatus));
    ASSERT_EQ(exitStatus, 0) << name;
    const uint16_t method = name == "mimetype" ? kVKZipMethodStored : kVKZipMethodDeflated;
    ASSERT_EQ(writeEntry(archive.get(), name.c_str(), method, contents.back(), 4096), 0) << name;
  }
  ASSERT_EQ(archive->close(), 0);

  const std::string output = run("unzip -t '" + file_.string() + "' 2>&1", &exitStatus);
  EXPECT_EQ(exitStatus, 0) << output;
  const std::string bytes = contentsOf(file_);
  const std::vector<CentralEntry> central = centralDirectoryOf(bytes);
  ASSERT_EQ(central.size(), names.size());
  for (size_t index = 0; index < names.size(); ++index) {
    EXPECT_EQ(central[index].name, names[index]);
    const std::string data = localDataOf(bytes, central[index]);
    EXPECT_EQ(data, index == 0 ? contents[index] : rawDeflate(contents[index])) << names[index];
  }
}

TEST_F(VKZipArchiveTest, RefusesASecondOpenEntryAndClosingWithoutEntries) {
  VKRef<VKZipArchive> empty = newArchive("empty.zip");
  EXPECT_EQ(empty->close(), kVKZipStatusNoEntries);
  EXPECT_EQ(std::filesystem::file_size(file_), 0u);

  VKRef<VKZipArchive> archive = newArchive();
  VKRef<VKZipOutputStream> first = VKRef<VKZipOutputStream>::adopt(
      new VKZipOutputStream(archive.get(), "first", kVKZipMethodDeflated));
  ASSERT_EQ(first->status(), 0);
  ASSERT_EQ(first->write("one", 3), 0);
  {
    VKRef<VKZipOutputStream> second = VKRef<VKZipOutputStream>::adopt(
        new VKZipOutputStream(archive.get(), "second", kVKZipMethodStored));
    EXPECT_EQ(second->status(), kVKZipStatusEntryOpen);
    EXPECT_EQ(second->write("two", 3), kVKZipStatusEntryOpen);
  }
  EXPECT_EQ(archive->currentEntry(), first->entry());
  EXPECT_EQ(archive->entryCount(), 1);
  EXPECT_EQ(first->write("!", 1), 0);
  EXPECT_EQ(archive->openEntry(first->entry()), kVKZipStatusEntryOpen);
  first = VKRef<VKZipOutputStream>();
  EXPECT_EQ(archive->currentEntry(), nullptr);

  VKZipEntry *reopened =
      static_cast<VKZipEntry *>(VKRef<VKZipEntry>::adopt(new VKZipEntry()).detach());
  reopened->setName("again");
  ASSERT_EQ(archive->openEntry(reopened), 0);
  archive->closeCurrentEntry();
  EXPECT_EQ(archive->openEntry(reopened), kVKZipStatusHeaderWritten);
  EXPECT_EQ(reopened->writeLocalHeader(), kVKZipStatusHeaderWritten);

  EXPECT_EQ(archive->close(), 0);
  int exitStatus = -1;
  EXPECT_EQ(run("unzip -p '" + file_.string() + "' first", &exitStatus), "one!");
  EXPECT_EQ(exitStatus, 0);
}

TEST_F(VKZipArchiveTest, EntryFieldsFollowTheRules) {
  VKRef<VKZipEntry> entry = VKRef<VKZipEntry>::adopt(new VKZipEntry());
  entry->setMethod(5);
  EXPECT_EQ(entry->method(), kVKZipMethodStored);
  entry->setMethod(kVKZipMethodDeflated);
  EXPECT_EQ(entry->method(), kVKZipMethodDeflated);
  EXPECT_EQ(entry->internalAttributes(), 0);

  VKRef<VKZipArchive> archive = newArchive();
  VKRef<VKZipOutputStream> stream = VKRef<VKZipOutputStream>::adopt(
      new VKZipOutputStream(archive.get(), "data", kVKZipMethodStored));
  EXPECT_EQ(stream->write("abc", 0), 0);
  EXPECT_EQ(stream->entry()->uncompressedSize(), 0u);
  EXPECT_EQ(stream->entry()->crc32(), 0u);
  EXPECT_EQ(stream->write("abc", 3), 0);
  stream->entry()->setMethod(kVKZipMethodDeflated);
  EXPECT_EQ(stream->entry()->method(), kVKZipMethodStored);
  EXPECT_EQ(stream->seek(0), 0);
  EXPECT_EQ(stream->setLength(0), 0);
  int64_t position = 0;
  EXPECT_EQ(stream->getPosition(&position), 0);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(stream->entry()->compressedSize(), stream->entry()->uncompressedSize());
}

TEST_F(VKZipArchiveTest, CloseFinishesAnOpenEntry) {
  VKRef<VKZipArchive> archive = newArchive();
  ASSERT_EQ(writeEntry(archive.get(), "mimetype", kVKZipMethodStored, "text/plain", 100), 0);
  VKRef<VKZipOutputStream> open = VKRef<VKZipOutputStream>::adopt(
      new VKZipOutputStream(archive.get(), "open.xml", kVKZipMethodDeflated));
  const std::string data = sampleData(50000);
  ASSERT_EQ(open->write(data.data(), static_cast<int64_t>(data.size())), 0);
  EXPECT_EQ(archive->close(), 0);
  // The finished entry takes no more data, and releasing its stream later
  // leaves the archive alone.
  EXPECT_EQ(open->write("x", 1), -1);
  archive = VKRef<VKZipArchive>();
  open = VKRef<VKZipOutputStream>();

  int exitStatus = -1;
  const std::string output = run("unzip -t '" + file_.string() + "' 2>&1", &exitStatus);
  EXPECT_EQ(exitStatus, 0) << output;
  EXPECT_EQ(run("unzip -p '" + file_.string() + "' open.xml", &exitStatus), data);
}

TEST_F(VKZipArchiveTest, NamesEntriesFromFolderAndPath) {
  VKRef<VKZipArchive> archive = newArchive();
  VKRef<VKFilePath> container =
      VKRef<VKFilePath>::adopt(new VKFilePath("/tmp/job/container.xml", false, false));
  VKRef<VKFilePath> mimetype =
      VKRef<VKFilePath>::adopt(new VKFilePath("/elsewhere/mimetype", false, false));
  {
    VKRef<VKZipOutputStream> stream = VKRef<VKZipOutputStream>::adopt(
        VKOpenZipEntryStream(mimetype.get(), archive.get(), nullptr, 0));
    EXPECT_EQ(stream->status(), 0);
    EXPECT_EQ(stream->entry()->method(), kVKZipMethodStored);
  }
  {
    VKRef<VKZipOutputStream> stream = VKRef<VKZipOutputStream>::adopt(
        VKOpenZipEntryStream(container.get(), archive.get(), "META-INF", 3));
    EXPECT_EQ(stream->status(), 0);
    EXPECT_EQ(stream->entry()->method(), kVKZipMethodDeflated);
  }
  ASSERT_EQ(archive->close(), 0);
  int exitStatus = -1;
  EXPECT_EQ(run("zipinfo -1 '" + file_.string() + "'", &exitStatus),
            "mimetype\nMETA-INF/container.xml\n");
}

// A stream that keeps nothing and starts counting near 4 GiB.
class FarOutputStream : public VKOutputStream {
 public:
  explicit FarOutputStream(uint64_t start) : position_(start), end_(start) {}
  int write(const void *, int64_t n) override {
    position_ += static_cast<uint64_t>(n);
    end_ = std::max(end_, position_);
    return 0;
  }
  int getPosition(int64_t *position) override {
    *position = static_cast<int64_t>(position_);
    return 0;
  }
  int seek(int64_t offset) override {
    position_ = static_cast<uint64_t>(offset);
    return 0;
  }
  int64_t length() override { return static_cast<int64_t>(end_); }
  int close() override { return 0; }

 private:
  uint64_t position_;
  uint64_t end_;
};

TEST_F(VKZipArchiveTest, RefusesFieldsBeyondTheirWidth) {
  {
    // A local header at 4 GiB cannot be addressed.
    VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(new FarOutputStream(kFourGiB));
    VKRef<VKZipArchive> archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
    archive->setOutputStream(stream.get());
    VKRef<VKZipOutputStream> entry = VKRef<VKZipOutputStream>::adopt(
        new VKZipOutputStream(archive.get(), "far", kVKZipMethodStored));
    EXPECT_EQ(entry->status(), kVKZipStatusTooLarge);
    entry = VKRef<VKZipOutputStream>();
    EXPECT_EQ(archive->close(), kVKZipStatusTooLarge);
  }
  {
    // An entry just below 4 GiB fits, but the central directory after it does not.
    VKRef<VKOutputStream> stream =
        VKRef<VKOutputStream>::adopt(new FarOutputStream(kFourGiB - 100));
    VKRef<VKZipArchive> archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
    archive->setOutputStream(stream.get());
    ASSERT_EQ(writeEntry(archive.get(), "near", kVKZipMethodStored, std::string(200, 'x'), 200), 0);
    EXPECT_EQ(archive->close(), kVKZipStatusTooLarge);
  }
  {
    // Entry data of 4 GiB is refused before anything is read from it.
    VKRef<VKZipArchive> archive = newArchive();
    VKRef<VKZipOutputStream> entry = VKRef<VKZipOutputStream>::adopt(
        new VKZipOutputStream(archive.get(), "big", kVKZipMethodStored));
    const char byte = 'x';
    EXPECT_EQ(entry->write(&byte, static_cast<int64_t>(kFourGiB)), kVKZipStatusTooLarge);
    EXPECT_EQ(entry->entry()->uncompressedSize(), 0u);
    entry = VKRef<VKZipOutputStream>();
    EXPECT_EQ(archive->close(), kVKZipStatusTooLarge);
  }
}

TEST_F(VKZipArchiveTest, RefusesMoreThan65535Entries) {
  VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(new FarOutputStream(0));
  VKRef<VKZipArchive> archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
  archive->setOutputStream(stream.get());
  for (int index = 0; index < 65535; ++index) {
    ASSERT_EQ(writeEntry(archive.get(), "e", kVKZipMethodStored, "", 1), 0) << index;
  }
  EXPECT_EQ(writeEntry(archive.get(), "e", kVKZipMethodStored, "", 1), kVKZipStatusTooLarge);
  EXPECT_EQ(archive->entryCount(), 65535);
  EXPECT_EQ(archive->close(), 0);
}

TEST_F(VKZipArchiveTest, ReportsWriteFailuresOnAFullDevice) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  VKRef<VKFilePath> path = VKRef<VKFilePath>::adopt(new VKFilePath("/dev/full", false, false));
  // A small archive fits in the file buffer: only completing the file fails.
  {
    VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(path->openOutputStream());
    ASSERT_TRUE(stream);
    VKRef<VKZipArchive> archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
    archive->setOutputStream(stream.get());
    ASSERT_EQ(writeEntry(archive.get(), "mimetype", kVKZipMethodStored, "text/plain", 100), 0);
    EXPECT_NE(archive->close(), 0);
  }
  // A large entry fails while its data is written; close reports it too.
  {
    VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(path->openOutputStream());
    ASSERT_TRUE(stream);
    VKRef<VKZipArchive> archive = VKRef<VKZipArchive>::adopt(new VKZipArchive());
    archive->setOutputStream(stream.get());
    const std::string data(1 << 20, 'x');
    EXPECT_NE(writeEntry(archive.get(), "big", kVKZipMethodStored, data, data.size()), 0);
    EXPECT_NE(archive->close(), 0);
  }
}

}  // namespace
