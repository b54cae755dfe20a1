#pragma once

// Builders of Photoshop file bytes for the tests: big-endian numbers, the
// header, sections, resource blocks, layer records, descriptor items.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ardix::testing {

using Bytes = std::string;

inline Bytes be(uint64_t value, int size) {
  Bytes bytes;
  for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
  return bytes;
}
inline Bytes be16(uint32_t value) { return be(value, 2); }
inline Bytes be32(uint32_t value) { return be(value, 4); }
inline Bytes be64(uint64_t value) { return be(value, 8); }
inline Bytes beDouble(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  return be64(bits);
}
// A 32-bit count and UTF-16 units (ASCII text).
inline Bytes unicode(const std::string &text) {
  Bytes bytes = be32(static_cast<uint32_t>(text.size()));
  for (char c : text) bytes += be16(static_cast<uint8_t>(c));
  return bytes;
}
inline Bytes pascal(const std::string &text) {
  return Bytes(1, static_cast<char>(text.size())) + text;
}

struct Header {
  uint16_t version = 1;
  uint16_t channels = 3;
  uint32_t height = 2;
  uint32_t width = 3;
  uint16_t depth = 8;
  uint16_t mode = 3;
  Bytes signature = "8BPS";
};

inline Bytes header(const Header &h) {
  return h.signature + be16(h.version) + Bytes(6, '\0') + be16(h.channels) + be32(h.height) +
         be32(h.width) + be16(h.depth) + be16(h.mode);
}

// One image resource block.
inline Bytes resource(uint16_t id, const Bytes &data, const std::string &name = "") {
  Bytes bytes = "8BIM" + be16(id) + pascal(name);
  if (bytes.size() % 2 == 1) bytes.push_back('\0');
  bytes += be32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() % 2 == 1) bytes.push_back('\0');
  return bytes;
}

// A whole file: header, colour-mode data, resources, layer and mask
// section (its content; its length field is added), image data.
inline Bytes photoshopFile(const Header &h, const Bytes &colourMode, const Bytes &resources,
                           const Bytes &layerSection, const Bytes &imageData) {
  const bool large = h.version == 2;
  return header(h) + be32(static_cast<uint32_t>(colourMode.size())) + colourMode +
         be32(static_cast<uint32_t>(resources.size())) + resources +
         (large ? be64(layerSection.size()) : be32(static_cast<uint32_t>(layerSection.size()))) +
         layerSection + imageData;
}

struct Channel {
  int16_t id;
  Bytes data;  // compression code and data
};

struct Layer {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<Channel> channels;
  std::string name;
  Bytes mask;    // the mask data after its length
  Bytes blocks;  // additional information blocks
};

inline Bytes block(const char *key, const Bytes &data, bool wide = false) {
  return Bytes("8BIM") + key +
         (wide ? be64(data.size()) : be32(static_cast<uint32_t>(data.size()))) + data;
}

inline Bytes layerRecord(const Layer &layer, bool large) {
  Bytes bytes = be32(static_cast<uint32_t>(layer.top)) + be32(static_cast<uint32_t>(layer.left)) +
                be32(static_cast<uint32_t>(layer.bottom)) +
                be32(static_cast<uint32_t>(layer.right)) +
                be16(static_cast<uint16_t>(layer.channels.size()));
  for (const Channel &channel : layer.channels) {
    bytes += be16(static_cast<uint16_t>(channel.id));
    bytes += large ? be64(channel.data.size()) : be32(static_cast<uint32_t>(channel.data.size()));
  }
  bytes += "8BIMnorm" + Bytes{'\xFF', '\0', '\0', '\0'};
  Bytes name = pascal(layer.name);
  while (name.size() % 4 != 0) name.push_back('\0');
  const Bytes extra =
      be32(static_cast<uint32_t>(layer.mask.size())) + layer.mask + be32(0) + name + layer.blocks;
  return bytes + be32(static_cast<uint32_t>(extra.size())) + extra;
}

// The layer and mask section's content: layer information with a count,
// the records and the channel data, then an empty global mask.
inline Bytes layerSection(const std::vector<Layer> &layers, bool large, int16_t storedCount,
                          const Bytes &global = "") {
  Bytes info = be16(static_cast<uint16_t>(storedCount));
  for (const Layer &layer : layers) info += layerRecord(layer, large);
  for (const Layer &layer : layers) {
    for (const Channel &channel : layer.channels) info += channel.data;
  }
  if (info.size() % 2 == 1) info.push_back('\0');
  return (large ? be64(info.size()) : be32(static_cast<uint32_t>(info.size()))) + info + be32(0) +
         global;
}

inline std::vector<uint8_t> toVector(const Bytes &bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Descriptor pieces: a key (4-character code when text has 4 characters
// and code is set, else text) and typed values.
inline Bytes keyCode(const char *code) { return be32(0) + code; }
inline Bytes keyText(const std::string &text) {
  return be32(static_cast<uint32_t>(text.size())) + text;
}
inline Bytes descriptor(const std::string &classID, int count, const Bytes &items) {
  return unicode("") + (classID.empty() ? keyCode("null") : keyText(classID)) +
         be32(static_cast<uint32_t>(count)) + items;
}

}  // namespace ardix::testing
