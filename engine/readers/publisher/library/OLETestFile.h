/*
 * Lays a compound file out in memory by appending sectors to one list and their links to a
 * parallel FAT list. Streams of 4096 bytes or more go first, then the mini stream, the mini FAT,
 * the directory and last the FAT sectors. That order matters: the directory needs the start
 * sectors, the FAT needs the final sector count, and the header needs the places of all three
 * tables. The returned struct keeps those places, so its offset helpers work on the finished
 * bytes.
 */
#pragma once

// Builds small compound files for the tests: 512-byte (or 4096-byte)
// sectors, streams below 4096 bytes in mini sectors, directory links given
// by the test. The layout
// is reported so that a test can damage a chosen table afterwards.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ardix::testing {

// The links are indexes into the entry list, with -1 for none. Nothing here sorts or checks them,
// so a test can also give a tree that is out of order or loops.
struct OLETestEntry {
  std::u16string name;
  uint8_t type = 2;  // 1 storage, 2 stream, 5 root
  int32_t left = -1;
  int32_t right = -1;
  int32_t child = -1;
  // Not used for entries[0]: the root's chain and size come from the mini stream gathered from the
  // other entries.
  std::vector<uint8_t> data;
};

struct OLETestFile {
  std::vector<uint8_t> bytes;
  int32_t firstFATSector = 0;
  int32_t fatSectors = 0;
  int32_t firstDirectorySector = 0;
  int32_t firstMiniFATSector = -2;
  // Counted in sectors for a stream of 4096 bytes or more, in mini sectors for a smaller one; -2
  // where nothing was stored.
  std::vector<int32_t> startSectors;  // per entry
  int sectorSize = 512;

  // The header takes up one whole sector in front, hence the + 1: with 512-byte sectors, sector 0
  // is at 512 and sector 3 at 2048.
  int64_t sectorOffset(int32_t sector) const { return (int64_t{sector} + 1) * sectorSize; }
  // Writes in the host's byte order. The caller keeps offset + 4 within bytes.
  void putInt32(int64_t offset, int32_t value) { std::memcpy(&bytes[offset], &value, 4); }
  int32_t int32At(int64_t offset) const {
    int32_t value = 0;
    std::memcpy(&value, &bytes[offset], 4);
    return value;
  }
  // Offset of FAT entry n (the FAT sectors are consecutive).
  int64_t fatEntryOffset(int32_t n) const { return sectorOffset(firstFATSector) + 4 * int64_t{n}; }
  // Works across sector borders because addChain puts the directory's sectors in a row: with
  // 512-byte sectors, entry 5 is 640 bytes in, inside the second one.
  int64_t directoryEntryOffset(int32_t n) const {
    return sectorOffset(firstDirectorySector) + 128 * int64_t{n};
  }
};

// entries[0] is the root; its child and the other links are taken as given.
inline OLETestFile buildOLETestFile(std::vector<OLETestEntry> entries, int sectorShift = 9) {
  const int kSector = 1 << sectorShift;
  const size_t kFATEntries = static_cast<size_t>(kSector / 4);
  constexpr int kMini = 64;
  constexpr int32_t kEnd = -2;
  constexpr int32_t kFATMark = -3;
  std::vector<std::vector<uint8_t>> sectors;
  std::vector<int32_t> fat;
  OLETestFile file;
  file.sectorSize = kSector;
  file.startSectors.assign(entries.size(), kEnd);

  // Appends the data as consecutive sectors, the last one filled up with zeros, and returns the
  // first sector's number. Empty data takes no sector and gives the end mark.
  auto addChain = [&](const std::vector<uint8_t> &data, int unit) -> int32_t {
    if (data.empty()) return kEnd;
    const int32_t first = static_cast<int32_t>(sectors.size());
    for (size_t at = 0; at < data.size(); at += kSector) {
      std::vector<uint8_t> sector(kSector, 0);
      std::memcpy(sector.data(), data.data() + at, std::min<size_t>(kSector, data.size() - at));
      sectors.push_back(sector);
      // The sector is already in the list, so the size is the number of the next one. As the first
      // chain, 1000 bytes give links 1 and 2, and the last link is then replaced by the end mark:
      // {1, -2}.
      fat.push_back(static_cast<int32_t>(sectors.size()));
    }
    fat.back() = kEnd;
    (void)unit;
    return first;
  };

  std::vector<uint8_t> miniStream;
  std::vector<int32_t> miniFAT;
  for (size_t i = 1; i < entries.size(); ++i) {
    const std::vector<uint8_t> &data = entries[i].data;
    if (entries[i].type != 2 || data.empty()) continue;
    // The same limit is written at header offset 56, and the two must agree: 4095 bytes become 64
    // mini sectors, while 4096 bytes get a sector chain of their own.
    if (data.size() < 4096) {
      file.startSectors[i] = static_cast<int32_t>(miniFAT.size());
      for (size_t at = 0; at < data.size(); at += kMini) {
        std::vector<uint8_t> unit(kMini, 0);
        std::memcpy(unit.data(), data.data() + at, std::min<size_t>(kMini, data.size() - at));
        miniStream.insert(miniStream.end(), unit.begin(), unit.end());
        miniFAT.push_back(static_cast<int32_t>(miniFAT.size() + 1));
      }
      miniFAT.back() = kEnd;
    } else {
      file.startSectors[i] = addChain(data, kSector);
    }
  }
  // Has to wait until the loop has gathered every small stream, since the root entry points at the
  // finished mini stream.
  file.startSectors[0] = addChain(miniStream, kSector);
  if (!miniFAT.empty()) {
    std::vector<uint8_t> table(miniFAT.size() * 4);
    std::memcpy(table.data(), miniFAT.data(), table.size());
    // Filling with 0xFF makes the spare entries read as -1, like the free entries of the FAT.
    table.resize((table.size() + kSector - 1) / kSector * kSector, 0xFF);
    file.firstMiniFATSector = addChain(table, kSector);
  }
  const size_t perSector = static_cast<size_t>(kSector / 128);
  // Rounded up to whole sectors: with four entries to a 512-byte sector, 5 entries take 8 places
  // or 1024 bytes.
  std::vector<uint8_t> directory((entries.size() + perSector - 1) / perSector * perSector * 128, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t *entry = directory.data() + 128 * i;
    const OLETestEntry &e = entries[i];
    // Stops at 31 units so that the 64-byte name field still ends in a 0 unit.
    for (size_t u = 0; u < e.name.size() && u < 31; ++u) {
      entry[2 * u] = static_cast<uint8_t>(e.name[u] & 0xFF);
      entry[2 * u + 1] = static_cast<uint8_t>(e.name[u] >> 8);
    }
    // The byte count includes the closing 0 unit: a name of 10 units gives 22.
    const uint16_t nameBytes = static_cast<uint16_t>((std::min<size_t>(e.name.size(), 31) + 1) * 2);
    std::memcpy(entry + 64, &nameBytes, 2);
    entry[66] = e.type;
    std::memcpy(entry + 68, &e.left, 4);
    std::memcpy(entry + 72, &e.right, 4);
    std::memcpy(entry + 76, &e.child, 4);
    std::memcpy(entry + 116, &file.startSectors[i], 4);
    const uint32_t size =
        i == 0 ? static_cast<uint32_t>(miniStream.size()) : static_cast<uint32_t>(e.data.size());
    std::memcpy(entry + 120, &size, 4);
  }
  // Spare entries need explicit -1 links, because the zeros they were filled with would point at
  // entry 0, the root.
  for (size_t i = entries.size(); i < directory.size() / 128; ++i) {
    const int32_t none = -1;
    std::memcpy(directory.data() + 128 * i + 68, &none, 4);
    std::memcpy(directory.data() + 128 * i + 72, &none, 4);
    std::memcpy(directory.data() + 128 * i + 76, &none, 4);
  }
  file.firstDirectorySector = addChain(directory, kSector);

  // The FAT also has to describe its own sectors. With 128 entries to a sector, 127 other sectors
  // fit one FAT sector, while 128 need two.
  int32_t fatSectors = 1;
  while (static_cast<size_t>(fatSectors) * kFATEntries <
         sectors.size() + static_cast<size_t>(fatSectors)) {
    ++fatSectors;
  }
  file.firstFATSector = static_cast<int32_t>(sectors.size());
  file.fatSectors = fatSectors;
  for (int32_t i = 0; i < fatSectors; ++i) fat.push_back(kFATMark);
  fat.resize(static_cast<size_t>(fatSectors) * kFATEntries, -1);
  for (int32_t i = 0; i < fatSectors; ++i) {
    std::vector<uint8_t> sector(static_cast<size_t>(kSector));
    std::memcpy(sector.data(), fat.data() + kFATEntries * static_cast<size_t>(i), sector.size());
    sectors.push_back(sector);
  }

  // The header fills the whole first sector.
  std::vector<uint8_t> header(static_cast<size_t>(kSector), 0);
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), signature, 8);
  // Goes to offset 24. The fourth word is the sector size as a power of two, and the 6 after it
  // gives the mini sectors their 64 bytes.
  const uint16_t words[] = {0x3E, static_cast<uint16_t>(sectorShift == 12 ? 4 : 3), 0xFFFE,
                            static_cast<uint16_t>(sectorShift), 6};
  std::memcpy(header.data() + 24, words, sizeof words);
  auto put = [&](int offset, int32_t value) { std::memcpy(header.data() + offset, &value, 4); };
  put(44, fatSectors);
  put(48, file.firstDirectorySector);
  put(56, 4096);
  put(60, file.firstMiniFATSector);
  put(64, miniFAT.empty() ? 0 : static_cast<int32_t>((miniFAT.size() * 4 + kSector - 1) / kSector));
  // No further table of FAT sectors is written, so the 109 slots below must hold them all.
  put(68, -2);
  put(72, 0);
  for (int i = 0; i < 109; ++i) put(76 + 4 * i, i < fatSectors ? file.firstFATSector + i : -1);

  file.bytes = header;
  for (const std::vector<uint8_t> &sector : sectors) {
    file.bytes.insert(file.bytes.end(), sector.begin(), sector.end());
  }
  return file;
}

}  // namespace ardix::testing
