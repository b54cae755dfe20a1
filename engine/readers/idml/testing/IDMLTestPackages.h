/*
 * Builds ZIP archives in memory as strings and writes each one out in a single call. WriteZip
 * walks a list of ZipTestEntry, appending every local header and body to one string and the
 * matching central directory record to a second, then joins the two and closes with the end
 * record. Entries hold either plain bytes, which WriteZip checksums and may pass through
 * DeflateRaw, or the ready stream that RepeatedEntry makes, whose CRC and size are taken over as
 * given. MinimalPackage returns such a list, so a test can change, drop or add entries before it
 * calls WriteZip.
 */
#pragma once

// Test helper: writes small ZIP packages (stored or deflated entries, or
// entries compressed beforehand) so that the tests can build the packages
// they read, hostile ones included.

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace ardix::testing {

// An entry has two modes. With raw unset, WriteZip works out crc and size from data and ignores
// those fields; with raw set, it writes compressed, crc and size unchanged and ignores data and
// deflated.
struct ZipTestEntry {
  ZipTestEntry() = default;
  ZipTestEntry(std::string entryName, std::string bytes, bool deflate = true)
      : name(std::move(entryName)), data(std::move(bytes)), deflated(deflate) {}

  std::string name;
  std::string data;  // the entry's bytes (ignored when raw is set)
  bool deflated = true;
  // Raw deflate data made beforehand, with the size and CRC of what it
  // inflates to.
  bool raw = false;
  std::string compressed;
  // WriteZip copies crc and size into the headers without comparing them with the stream, so a raw
  // entry can also announce values that differ from what it inflates to.
  uint32_t crc = 0;
  uint64_t size = 0;
};

inline std::string DeflateRaw(const std::string &data) {
  z_stream stream{};
  // Negative window bits give a bare deflate stream without the zlib header and trailer, which is
  // the form ZIP method 8 holds.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case, so the single Z_FINISH call below has room to end the
  // stream and needs no loop.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// An entry of `copies` repetitions of block, compressed without ever holding
// the whole text: each block is deflated once on its own, the copies are
// joined and one final empty block ends the stream.
inline ZipTestEntry RepeatedEntry(const std::string &name, const std::string &block,
                                  uint64_t copies) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string piece(deflateBound(&stream, static_cast<uLong>(block.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.data()));
  stream.avail_in = static_cast<uInt>(block.size());
  stream.next_out = reinterpret_cast<Bytef *>(piece.data());
  stream.avail_out = static_cast<uInt>(piece.size());
  // A full flush ends on a byte boundary and resets the compressor's history, so no copy refers
  // back to bytes before its own start. Without that, the joined copies would not inflate to the
  // block again.
  deflate(&stream, Z_FULL_FLUSH);
  piece.resize(piece.size() - stream.avail_out);
  std::string end(64, '\0');
  stream.next_out = reinterpret_cast<Bytef *>(end.data());
  stream.avail_out = static_cast<uInt>(end.size());
  // The input is used up by now, so this call adds only the closing block.
  deflate(&stream, Z_FINISH);
  end.resize(end.size() - stream.avail_out);
  deflateEnd(&stream);

  ZipTestEntry entry;
  entry.name = name;
  entry.raw = true;
  entry.compressed.reserve(piece.size() * copies + end.size());
  const uLong blockCRC =
      crc32(0, reinterpret_cast<const Bytef *>(block.data()), static_cast<uInt>(block.size()));
  uLong crc = 0;
  for (uint64_t copy = 0; copy < copies; ++copy) {
    entry.compressed += piece;
    // Joins two checksums from their values and the length of the second text, so the repeated
    // text need not exist. The starting 0 is the CRC of empty text, so the first round gives
    // blockCRC itself.
    crc = crc32_combine(crc, blockCRC, static_cast<z_off_t>(block.size()));
  }
  entry.compressed += end;
  entry.crc = static_cast<uint32_t>(crc);
  entry.size = block.size() * copies;
  return entry;
}

// Sizes and offsets go into 32-bit fields and the entry count into a 16-bit one, with no ZIP64
// records, so packages must stay below those limits. Names are written as given, duplicates
// included, and a failed file write is not reported.
inline void WriteZip(const std::string &path, const std::vector<ZipTestEntry> &entries) {
  std::string out;
  std::string directory;
  // ZIP numbers are little-endian: 0x04034b50 comes out as 50 4B 03 04, the letters PK followed by
  // 3 and 4.
  auto u16 = [](std::string *text, uint32_t value) {
    text->push_back(static_cast<char>(value & 0xFF));
    text->push_back(static_cast<char>((value >> 8) & 0xFF));
  };
  auto u32 = [&u16](std::string *text, uint32_t value) {
    u16(text, value & 0xFFFF);
    u16(text, value >> 16);
  };
  for (const ZipTestEntry &entry : entries) {
    std::string body;
    uint32_t crc = entry.crc;
    uint64_t size = entry.size;
    uint32_t method = 8;
    if (entry.raw) {
      body = entry.compressed;
    } else {
      crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(entry.data.data()),
                                        static_cast<uInt>(entry.data.size())));
      size = entry.data.size();
      method = entry.deflated ? 8 : 0;
      body = entry.deflated ? DeflateRaw(entry.data) : entry.data;
    }
    // Taken before the local header is appended, because the directory record must point at the
    // header's first byte.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    u32(&out, 0x04034b50);
    u16(&out, 20);
    u16(&out, 0);
    u16(&out, method);
    u16(&out, 0);
    // The DOS date of 1 January 1980: day 1 plus month 1 shifted left by five bits, 1 + 32 = 0x21.
    // A fixed date keeps the output the same on each run.
    u16(&out, 0x21);
    u32(&out, crc);
    u32(&out, static_cast<uint32_t>(body.size()));
    u32(&out, static_cast<uint32_t>(size));
    u16(&out, static_cast<uint32_t>(entry.name.size()));
    u16(&out, 0);
    out += entry.name;
    out += body;

    u32(&directory, 0x02014b50);
    u16(&directory, 20);
    u16(&directory, 20);
    u16(&directory, 0);
    u16(&directory, method);
    u16(&directory, 0);
    u16(&directory, 0x21);
    u32(&directory, crc);
    u32(&directory, static_cast<uint32_t>(body.size()));
    u32(&directory, static_cast<uint32_t>(size));
    u16(&directory, static_cast<uint32_t>(entry.name.size()));
    u16(&directory, 0);
    u16(&directory, 0);
    u16(&directory, 0);
    u16(&directory, 0);
    u32(&directory, 0);
    u32(&directory, offset);
    directory += entry.name;
  }
  // Must be read before the directory is appended, since the end record needs the position where
  // the directory starts.
  const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
  out += directory;
  u32(&out, 0x06054b50);
  u16(&out, 0);
  u16(&out, 0);
  u16(&out, static_cast<uint32_t>(entries.size()));
  u16(&out, static_cast<uint32_t>(entries.size()));
  u32(&out, static_cast<uint32_t>(directory.size()));
  u32(&out, directoryOffset);
  u16(&out, 0);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
}

// The smallest package that reads: every required part, each with its root
// element only, one story, one master spread and one spread.
inline std::vector<ZipTestEntry> MinimalPackage() {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  auto part = [&declaration](const char *root) {
    return declaration + "<" + root +
           " xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
           "DOMVersion=\"16.0\">\n</" +
           root + ">\n";
  };
  // The mimetype entry is first and stored, so its text stands readable at byte 38 of the package:
  // 30 bytes of local header and 8 of name.
  return {
      {"mimetype", "application/vnd.adobe.indesign-idml-package", false},
      {"designmap.xml",
       declaration +
           "<?aid style=\"50\" type=\"document\" readerVersion=\"6.0\" featureSet=\"257\" "
           "product=\"16.0(171)\" ?>\n"
           "<Document xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
           "DOMVersion=\"16.0\" Self=\"d\">\n"
           "\t<Language Self=\"Language/$ID/English%3a USA\" Name=\"$ID/English: USA\"/>\n"
           "\t<idPkg:Graphic src=\"Resources/Graphic.xml\" />\n"
           "\t<idPkg:MasterSpread src=\"MasterSpreads/MasterSpread_ua.xml\" />\n"
           "\t<idPkg:Spread src=\"Spreads/Spread_ub.xml\" />\n"
           "\t<idPkg:Story src=\"Stories/Story_uc.xml\" />\n"
           "</Document>\n"},
      {"Resources/Fonts.xml", part("idPkg:Fonts")},
      {"Resources/Graphic.xml", part("idPkg:Graphic")},
      {"Resources/Preferences.xml", part("idPkg:Preferences")},
      {"Resources/Styles.xml", part("idPkg:Styles")},
      {"XML/Tags.xml", part("idPkg:Tags")},
      {"XML/BackingStory.xml", part("idPkg:BackingStory")},
      {"META-INF/metadata.xml",
       declaration + "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta "
                     "xmlns:x=\"adobe:ns:meta/\">\n</x:xmpmeta>\n<?xpacket end=\"r\"?>"},
      {"MasterSpreads/MasterSpread_ua.xml", part("idPkg:MasterSpread")},
      {"Spreads/Spread_ub.xml", part("idPkg:Spread")},
      {"Stories/Story_uc.xml", part("idPkg:Story")},
  };
}

}  // namespace ardix::testing
