/*
 * Opens an OLE compound file and copies its streams out by path. openContainer holds the file,
 * then readHeader loads the sector tables (FAT and mini FAT) and readDirectory builds the catalog
 * and the mini stream; this order matters, as each step uses the results of the one before.
 * Reading a stream then goes from its catalog entry to a chain of unit numbers and from there to
 * the bytes. followChain bounds the chains, so damaged links end a chain instead of looping. A
 * null catalog_ marks a reader without an open container.
 */
#include "engine/readers/publisher/library/OLEReader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr int kHeaderDIFATEntries = 109;
constexpr int kDirectoryEntrySize = 128;

// Signed on purpose: the format's end-of-chain and free markers have the top bit set, so they come
// out negative and the range checks stop at them.
int32_t int32At(const uint8_t *bytes) { return static_cast<int32_t>(VKLoadLE32(bytes)); }

VKByteCursor cursorOver(const VKData *data) {
  return data != nullptr ? VKByteCursor(data->bytes(), data->length(), VKByteOrder::littleEndian)
                         : VKByteCursor();
}

// Copies the unit of size bytes at the offset of the data into the buffer,
// completing a unit cut short by the data's end with zeros; false when no
// byte of it is there.
bool copyUnit(const VKData *data, int64_t offset, int64_t size, uint8_t *buffer) {
  VKByteCursor bytes = cursorOver(data);
  if (!bytes.seek(offset)) return false;
  const int64_t got = std::min(size, bytes.remaining());
  if (got <= 0 || !bytes.readBytes(buffer, got)) return false;
  // With 100 bytes left of a 512-byte sector, 412 zeros follow. Callers reuse their buffers, so
  // without this the tail would show an earlier unit.
  if (got < size) std::memset(buffer + got, 0, static_cast<size_t>(size - got));
  return true;
}

}  // namespace

OLEReader::~OLEReader() {
  VKReleaseAndNull(&catalog_);
  VKReleaseAndNull(&miniStream_);
  VKReleaseAndNull(&fat_);
  VKReleaseAndNull(&miniFat_);
  VKReleaseAndNull(&file_);
}

bool OLEReader::hasSignature(const VKData *file) {
  VKByteCursor cursor = cursorOver(file);
  const uint8_t *signature = nullptr;
  return cursor.take(8, &signature) && std::memcmp(signature, kSignature, 8) == 0;
}

VKData *OLEReader::readMainStream() {
  if (catalog_ == nullptr) return nullptr;
  // The order decides when a file has several of these; a storage of the same name is passed over.
  for (const char *name : {"PageMaker", "WordDocument", "PowerPoint Document", "Contents"}) {
    const OLECatalog *found = catalog_->find(name);
    if (found != nullptr && found->isStream()) return readStream(name);
  }
  return nullptr;
}

int OLEReader::openContainer(VKData *file) {
  // A reader serves one file. Later calls ignore their argument and report how the first opening
  // ended, since file_ stays held even after a failure.
  if (file_ != nullptr) return catalog_ != nullptr ? 0 : -1;
  if (file == nullptr) return -1;
  file->retain();
  file_ = file;
  fileLength_ = file_->length();
  if (readHeader() != 0 || readDirectory() != 0) {
    // A failed opening must leave no catalog, because the stream methods test catalog_ alone.
    VKReleaseAndNull(&catalog_);
    return -1;
  }
  return 0;
}

int64_t OLEReader::fileSectorCount() const {
  // The header fills the first sector-sized block, so a file no longer than that has no sectors.
  if (fileLength_ <= sectorSize_) return 0;
  // Sector n starts at (n + 1) × size; a last sector cut short still counts.
  return (fileLength_ - sectorSize_ + sectorSize_ - 1) / sectorSize_;
}

int64_t OLEReader::fatCount() const { return fat_ != nullptr ? fat_->count() : 0; }
int64_t OLEReader::miniFatCount() const { return miniFat_ != nullptr ? miniFat_->count() : 0; }
const int32_t *OLEReader::fat() const {
  return fat_ != nullptr ? reinterpret_cast<const int32_t *>(fat_->bytes()) : nullptr;
}
const int32_t *OLEReader::miniFat() const {
  return miniFat_ != nullptr ? reinterpret_cast<const int32_t *>(miniFat_->bytes()) : nullptr;
}

bool OLEReader::readSectorInto(int32_t sector, uint8_t *buffer) {
  if (sector < 0 || sector >= fileSectorCount()) return false;
  // Widened before the product: with 4096-byte sectors, sector 600000 starts beyond what 32 bits
  // can hold. Sector 0 of a file with 512-byte sectors starts at byte 512, behind the header.
  return copyUnit(file_, (static_cast<int64_t>(sector) + 1) * sectorSize_, sectorSize_, buffer);
}

// Lists the units of a chain, where table[n] names the unit after n. From 0, a table of 1, 2, -2
// gives 0, 1, 2. A negative or too large number, a unit seen before or the limit ends the list,
// and what was collected until then is returned.
std::vector<int32_t> OLEReader::followChain(int32_t start, const int32_t *table, int64_t tableCount,
                                            int64_t unitCount, int64_t limit) const {
  std::vector<int32_t> chain;
  // A unit needs both a table entry and a place in the data, so the smaller count is the bound.
  const int64_t bound = std::min(tableCount, unitCount);
  if (table == nullptr || bound <= 0) return chain;
  std::vector<bool> visited(static_cast<size_t>(bound), false);
  int32_t unit = start;
  while (static_cast<int64_t>(chain.size()) < limit && unit >= 0 && unit < bound &&
         !visited[static_cast<size_t>(unit)]) {
    visited[static_cast<size_t>(unit)] = true;
    chain.push_back(unit);
    unit = table[unit];
  }
  return chain;
}

// Checks the header and loads both sector tables. An empty FAT is not an error here; it leaves
// readDirectory without a chain, and that fails instead.
int OLEReader::readHeader() {
  VKByteCursor file = cursorOver(file_);
  if (!file.readBytes(header_, kHeaderSize)) return -1;
  if (std::memcmp(header_, kSignature, 8) != 0) return -1;
  // Only recorded here: the loads in this method are little-endian whatever this byte says.
  byteSwap_ = header_[28] != 0xFE ? 1 : 0;
  const uint16_t sectorShift = VKLoadLE16(header_ + 30);
  const uint16_t miniSectorShift = VKLoadLE16(header_ + 32);
  // Sectors are 512 or 4096 bytes and mini sectors 64. Testing the shifts first also keeps the
  // shifts below within range.
  if ((sectorShift != 9 && sectorShift != 12) || miniSectorShift != 6) return -1;
  sectorSize_ = 1 << sectorShift;
  miniSectorSize_ = 1 << miniSectorShift;
  miniStreamCutoff_ = int32At(header_ + 56);

  VKReleaseAndNull(&fat_);
  VKReleaseAndNull(&miniFat_);
  // The elements are four bytes wide, so count() is the number of table entries, not of bytes.
  fat_ = new VKData(4, 0, 128, 128, false);
  miniFat_ = new VKData(4, 0, 128, 128, false);
  if (fat_->bytes() == nullptr || miniFat_->bytes() == nullptr) return -1;

  const int64_t sectors = fileSectorCount();
  const int64_t perSector = sectorSize_ / 4;
  int64_t fatSectors = 0;
  // Appends one FAT sector's entries; false when the FAT is full or the
  // sector is not in the file.
  auto appendSector = [&](VKData *table, int32_t sector) {
    // The counter limits a list that names the same sector again and again: at most sectors + 1
    // sectors are appended to a table.
    if (sector < 0 || sector >= sectors || ++fatSectors > sectors + 1) return false;
    auto *entries = static_cast<uint8_t *>(table->appendElements(perSector, false));
    if (entries == nullptr) return false;
    if (!readSectorInto(sector, entries))
      std::memset(entries, 0xFF, static_cast<size_t>(sectorSize_));
    return true;
  };

  // The header lists the first 109 FAT sectors itself, from byte 76 up to byte 512; further ones
  // are listed in a chain of DIFAT sectors.
  for (int i = 0; i < kHeaderDIFATEntries; ++i) {
    const int32_t sector = int32At(header_ + 76 + 4 * i);
    if (sector < 0 || !appendSector(fat_, sector)) break;
  }
  std::vector<uint8_t> difat(static_cast<size_t>(sectorSize_));
  std::vector<bool> visited(static_cast<size_t>(sectors), false);
  int32_t next = int32At(header_ + 68);
  // A link of 0 or less means that no list follows, and the visited marks stop a chain that
  // returns to itself.
  while (next > 0 && next < sectors && !visited[static_cast<size_t>(next)]) {
    visited[static_cast<size_t>(next)] = true;
    if (!readSectorInto(next, difat.data())) break;
    bool full = false;
    // The last entry is the link to the next list, so a 512-byte sector names at most 127 FAT
    // sectors.
    for (int64_t j = 0; j < perSector - 1 && !full; ++j) {
      const int32_t sector = int32At(difat.data() + 4 * j);
      // A negative entry ends only this sector's list; the link at its end is still followed.
      if (sector < 0) break;
      full = !appendSector(fat_, sector);
    }
    if (full) break;
    next = int32At(difat.data() + 4 * (perSector - 1));
  }

  // appendSector shares this counter, so it restarts to give the mini FAT its own allowance.
  fatSectors = 0;
  const int32_t miniFatSectors = int32At(header_ + 64);
  // The mini FAT is itself stored as a chain in the FAT, so the FAT must be complete by now. A
  // negative declared count is taken as 0 and gives no mini FAT.
  const std::vector<int32_t> miniChain =
      followChain(int32At(header_ + 60), fat(), fatCount(), sectors,
                  std::min<int64_t>(miniFatSectors < 0 ? 0 : miniFatSectors, sectors + 1));
  for (const int32_t sector : miniChain) {
    if (!appendSector(miniFat_, sector)) break;
  }
  return 0;
}

// Loads the directory's entries, sets up the root catalog and the mini stream, and leaves the tree
// to buildTree. It fails only when not a single directory sector can be read.
int OLEReader::readDirectory() {
  const int64_t sectors = fileSectorCount();
  const std::vector<int32_t> chain =
      followChain(int32At(header_ + 48), fat(), fatCount(), sectors, sectors + 1);
  std::vector<OLEDirectoryEntry> entries;
  std::vector<uint8_t> sector(static_cast<size_t>(sectorSize_));
  for (const int32_t number : chain) {
    if (!readSectorInto(number, sector.data())) break;
    for (int offset = 0; offset + kDirectoryEntrySize <= sectorSize_;
         offset += kDirectoryEntrySize) {
      OLEDirectoryEntry entry;
      std::memcpy(entry.bytes.data(), sector.data() + offset, kDirectoryEntrySize);
      // Unused entries are kept too, because sibling and child links are positions in this list. A
      // 512-byte sector holds four entries, a 4096-byte one 32.
      entries.push_back(entry);
    }
  }
  if (entries.empty()) return -1;

  catalog_ = new OLECatalog(entries[0]);
  // The mini stream (readChainData): the root's chain, cut at what the file
  // holds; a negative start gives none.
  const int32_t start = entries[0].startSector();
  if (start >= 0) {
    const std::vector<int32_t> miniChain =
        followChain(start, fat(), fatCount(), sectors, sectors + 1);
    // A root that declares 1000 bytes but has a chain of one 512-byte sector gets 512.
    const int64_t wanted = std::min<int64_t>(entries[0].streamSize(),
                                             static_cast<int64_t>(miniChain.size()) * sectorSize_);
    miniStream_ = new VKData(1, 0, wanted, 0, false);
    for (size_t i = 0; i < miniChain.size() && miniStream_->length() < wanted; ++i) {
      if (!readSectorInto(miniChain[i], sector.data())) break;
      const int64_t n = std::min<int64_t>(sectorSize_, wanted - miniStream_->length());
      void *room = miniStream_->appendElements(n, false);
      if (room != nullptr) std::memcpy(room, sector.data(), static_cast<size_t>(n));
    }
  }
  buildTree(entries);
  return 0;
}

// Turns the linked entries into a tree of catalogs, using explicit stacks so that deep links cost
// no call depth. Each entry is handled at most once, as visited guards against links that meet or
// loop. Entries reached from the root come first, then unreached storages with what lies below
// them, and unreached streams last.
void OLEReader::buildTree(const std::vector<OLEDirectoryEntry> &entries) {
  const int32_t count = static_cast<int32_t>(entries.size());
  std::vector<bool> visited(entries.size(), false);
  // Marked at the start, so a link back to the root cannot make it its own descendant.
  visited[0] = true;
  struct Work {
    OLECatalog *catalog;
    int32_t entry;
    int depth;
  };
  std::vector<Work> work;
  // Catalogs whose name was taken by an earlier sibling: their subtrees are
  // walked (so that they are not taken for unreached entries) and dropped.
  std::vector<OLECatalog *> dropped;

  auto drain = [&]() {
    while (!work.empty()) {
      const Work item = work.back();
      work.pop_back();
      // Every node of the storage's sibling tree, left and right links alike.
      std::vector<int32_t> nodes;
      std::vector<int32_t> pending{entries[static_cast<size_t>(item.entry)].child()};
      while (!pending.empty()) {
        const int32_t node = pending.back();
        pending.pop_back();
        // Links out of range, including the negative ones for no sibling, end here, as do entries
        // already taken.
        if (node < 0 || node >= count || visited[static_cast<size_t>(node)]) continue;
        visited[static_cast<size_t>(node)] = true;
        nodes.push_back(node);
        pending.push_back(entries[static_cast<size_t>(node)].rightSibling());
        pending.push_back(entries[static_cast<size_t>(node)].leftSibling());
      }
      // Directory order decides between two children of one name.
      std::sort(nodes.begin(), nodes.end());
      for (const int32_t node : nodes) {
        const OLEDirectoryEntry &entry = entries[static_cast<size_t>(node)];
        const uint8_t type = entry.type();
        // An entry of another type or without a name gets no catalog, but its siblings were queued
        // above and are not lost with it.
        if ((type != OLEDirectoryEntry::kStorage && type != OLEDirectoryEntry::kStream) ||
            entry.nameLength() == 0) {
          continue;
        }
        auto *child = new OLECatalog(entry);
        const bool added = item.catalog->addChild(child);
        // A storage at the depth limit is still added, but its children are not walked from it.
        // They stay unvisited and are offered to the top level by the passes below.
        if (type == OLEDirectoryEntry::kStorage && item.depth + 1 < kMaximumDepth) {
          work.push_back({child, node, item.depth + 1});
        }
        if (added) {
          // The parent's reference now keeps the child alive, which the bare pointer in work
          // relies on.
          child->release();
        } else {
          // It may still be waiting in work, so its reference is kept until all walking is done.
          dropped.push_back(child);
        }
      }
    }
  };

  work.push_back({catalog_, 0, 0});
  drain();
  // Entries no link reached: storages, then streams, at the top level. A
  // name already there keeps its entry, storages as streams: the entry the
  // tree reached is the one its folder names, and an entry no link names
  // must not displace it.
  for (int32_t i = 1; i < count; ++i) {
    const OLEDirectoryEntry &entry = entries[static_cast<size_t>(i)];
    if (visited[static_cast<size_t>(i)] || entry.type() != OLEDirectoryEntry::kStorage ||
        entry.nameLength() == 0) {
      continue;
    }
    visited[static_cast<size_t>(i)] = true;
    auto *child = new OLECatalog(entry);
    if (catalog_->addChild(child)) {
      child->release();
    } else {
      dropped.push_back(child);
    }
    work.push_back({child, i, 1});
    // Walked at once, so that entries below this storage are marked before the loop comes to their
    // numbers and would put them at the top level.
    drain();
  }
  // Streams wait until all storages are walked; otherwise one inside an unreached storage would
  // land at the top level.
  for (int32_t i = 1; i < count; ++i) {
    const OLEDirectoryEntry &entry = entries[static_cast<size_t>(i)];
    if (visited[static_cast<size_t>(i)] || entry.type() != OLEDirectoryEntry::kStream ||
        entry.nameLength() == 0) {
      continue;
    }
    visited[static_cast<size_t>(i)] = true;
    auto *child = new OLECatalog(entry);
    catalog_->addChild(child);
    // No subtree is walked for a stream, so one refused for its name can go right away.
    child->release();
  }
  for (OLECatalog *child : dropped) child->release();
}

// Chooses where a stream lives and lists its units. Streams shorter than the cutoff lie in 64-byte
// pieces of the mini stream, the others in sectors of the file. An empty stream has an empty
// chain.
std::vector<int32_t> OLEReader::unitChain(const OLEDirectoryEntry &entry, bool *mini) const {
  const int64_t size = entry.streamSize();
  const bool useMini = size < miniStreamCutoff_;
  if (mini != nullptr) *mini = useMini;
  const int64_t unitSize = useMini ? miniSectorSize_ : sectorSize_;
  // Rounded up: 200 bytes in mini sectors need four units. A chain that runs on beyond the
  // declared size is not followed further.
  const int64_t wanted = (size + unitSize - 1) / unitSize;
  if (useMini) {
    const int64_t miniLength = miniStream_ != nullptr ? miniStream_->length() : 0;
    // Mini sector numbers are checked against the mini stream's length, not the file's sector
    // count.
    const int64_t units = (miniLength + unitSize - 1) / unitSize;
    return followChain(entry.startSector(), miniFat(), miniFatCount(), units,
                       std::min(wanted, units + 1));
  }
  const int64_t sectors = fileSectorCount();
  return followChain(entry.startSector(), fat(), fatCount(), sectors,
                     std::min(wanted, sectors + 1));
}

const OLECatalog *OLEReader::streamEntry(const char *path) const {
  if (catalog_ == nullptr) return nullptr;
  const OLECatalog *found = catalog_->find(path);
  return found != nullptr && found->isStream() ? found : nullptr;
}

// Copies a stream into new data that the caller must release. Null means that the path names no
// stream; an empty stream gives empty data.
VKData *OLEReader::readStream(const char *path) {
  const OLECatalog *found = streamEntry(path);
  if (found == nullptr) return nullptr;
  bool mini = false;
  const std::vector<int32_t> chain = unitChain(found->entry(), &mini);
  const int64_t unitSize = mini ? miniSectorSize_ : sectorSize_;
  // A chain that ends early shortens the stream: 1000 declared bytes with ten mini sectors give
  // 640.
  const int64_t length =
      std::min(found->entry().streamSize(), static_cast<int64_t>(chain.size()) * unitSize);
  auto *data = new VKData(1, 0, length, 0, false);
  std::vector<uint8_t> unit(static_cast<size_t>(std::max<int64_t>(sectorSize_, unitSize)));
  // A unit that cannot be read cuts the stream there.
  for (size_t i = 0; i < chain.size() && data->length() < length; ++i) {
    if (readUnit(chain[i], unit.data(), mini) != 0) break;
    // The last unit is usually taken in part: 200 bytes are copied as 64, 64, 64 and 8.
    const int64_t n = std::min(unitSize, length - data->length());
    void *room = data->appendElements(n, false);
    if (room == nullptr) break;
    std::memcpy(room, unit.data(), static_cast<size_t>(n));
  }
  return data;
}

// Computes the length readStream aims for without reading the units, so an unreadable one can make
// the actual data shorter. The result is 0 for a missing stream as well as for an empty one.
int64_t OLEReader::streamSize(const char *path) {
  const OLECatalog *found = streamEntry(path);
  if (found == nullptr) return 0;
  bool mini = false;
  const int64_t units = static_cast<int64_t>(unitChain(found->entry(), &mini).size());
  return std::min(found->entry().streamSize(), units * (mini ? miniSectorSize_ : sectorSize_));
}

bool OLEReader::usesMiniSectors(const char *path) {
  const OLECatalog *found = streamEntry(path);
  // The same test as in unitChain; the two must change together.
  return found != nullptr && found->entry().streamSize() < miniStreamCutoff_;
}

int OLEReader::readUnit(int32_t number, uint8_t *buffer, bool mini) {
  if (buffer == nullptr || number < 0) return -1;
  if (!mini) return file_ != nullptr && readSectorInto(number, buffer) ? 0 : -1;
  // The mini stream has no header in front, so mini sector 3 starts at byte 192, without the extra
  // unit that readSectorInto adds.
  const int64_t position = static_cast<int64_t>(number) * miniSectorSize_;
  return copyUnit(miniStream_, position, miniSectorSize_, buffer) ? 0 : -1;
}

// Walks the catalog with a stack and collects the streams' paths in the form find takes, without
// the root's name. A folder's own streams come before those of the folders inside it.
std::vector<std::string> OLEReader::streamPaths() const {
  std::vector<std::string> paths;
  std::vector<std::pair<OLECatalog *, std::string>> pending;
  if (catalog_ != nullptr) pending.push_back({catalog_, ""});
  while (!pending.empty()) {
    // Copied out of the stack, since pop_back destroys the element and later pushes can move the
    // rest.
    auto [folder, path] = pending.back();
    pending.pop_back();
    for (int64_t i = 0; i < folder->childCount(); ++i) {
      OLECatalog *child = folder->childAt(i);
      const std::string childPath = path + child->name()->cString();
      if (child->isStream()) {
        paths.push_back(childPath);
      } else {
        // buildTree admits only storages and streams, so what is not a stream is a folder to walk.
        pending.push_back({child, childPath + "/"});
      }
    }
  }
  return paths;
}
