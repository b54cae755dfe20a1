#pragma once

// Builds small sfnt font files in memory for the font inspection tests: a
// table directory with the given tables and a "name" table from records.

#include <cstdint>
#include <string>
#include <vector>

namespace ardix::testing {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes *bytes, uint32_t value) {
  bytes->push_back(static_cast<uint8_t>(value >> 8));
  bytes->push_back(static_cast<uint8_t>(value));
}

inline void put32(Bytes *bytes, uint32_t value) {
  put16(bytes, value >> 16);
  put16(bytes, value & 0xFFFF);
}

inline void putTag(Bytes *bytes, const char *tag) { bytes->insert(bytes->end(), tag, tag + 4); }

struct Table {
  const char *tag;
  Bytes data;
};

struct NameRecord {
  uint16_t platform;
  uint16_t encoding;
  uint16_t language;
  uint16_t nameID;
  std::string text;  // ASCII; written as UTF-16 unless the platform is 1
};

inline Bytes nameTable(const std::vector<NameRecord> &records) {
  Bytes table;
  Bytes strings;
  put16(&table, 0);
  put16(&table, static_cast<uint32_t>(records.size()));
  put16(&table, static_cast<uint32_t>(6 + 12 * records.size()));
  for (const NameRecord &record : records) {
    Bytes text;
    for (char byte : record.text) {
      if (record.platform != 1) text.push_back(0);
      text.push_back(static_cast<uint8_t>(byte));
    }
    put16(&table, record.platform);
    put16(&table, record.encoding);
    put16(&table, record.language);
    put16(&table, record.nameID);
    put16(&table, static_cast<uint32_t>(text.size()));
    put16(&table, static_cast<uint32_t>(strings.size()));
    strings.insert(strings.end(), text.begin(), text.end());
  }
  table.insert(table.end(), strings.begin(), strings.end());
  return table;
}

// An sfnt with the signature and the tables in the given order.
inline Bytes sfnt(uint32_t signature, const std::vector<Table> &tables) {
  Bytes font;
  put32(&font, signature);
  put16(&font, static_cast<uint32_t>(tables.size()));
  put16(&font, 0);
  put16(&font, 0);
  put16(&font, 0);
  uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
  for (const Table &table : tables) {
    putTag(&font, table.tag);
    put32(&font, 0);
    put32(&font, offset);
    put32(&font, static_cast<uint32_t>(table.data.size()));
    offset += static_cast<uint32_t>(table.data.size());
  }
  for (const Table &table : tables) font.insert(font.end(), table.data.begin(), table.data.end());
  return font;
}

}  // namespace ardix::testing
