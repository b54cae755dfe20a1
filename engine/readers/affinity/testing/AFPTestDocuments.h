#pragma once

// Documents for the reader tests: a reader opened on bytes, and the parts of
// a document (identity, document section, spread sections, items).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/readers/affinity/AFPReader.h"
#include "engine/readers/affinity/testing/AFPTestFile.h"

namespace ardix::testing {

struct AFPOpened {
  VKRef<vkReader::AFPReader> reader;
  VKRef<VKInputStream> stream;
  int32_t open = -100;
  int32_t status = -100;
};

// Opens the reader on the file's bytes and, when it opened, reads it.
inline AFPOpened AFPOpenBytes(const Bytes &file, bool read = true, VKFilePath *path = nullptr) {
  AFPOpened opened;
  opened.reader = VKRef<vkReader::AFPReader>::adopt(vkReader::AFPReader::create(path, nullptr));
  opened.stream = VKRef<VKInputStream>::adopt(
      new VKInputStream(file.data(), static_cast<int64_t>(file.size()), 0x4949));
  opened.open = opened.reader->openFile(opened.stream.get());
  if (read && opened.open == 0) {
    opened.reader->prepareToRead();
    opened.status = opened.reader->read();
  }
  return opened;
}

// Identity values, then the document section opened by "MpCh".
inline AFPData AFPDocumentStart(int32_t masters = 1, int32_t spreads = 1, bool facing = false) {
  AFPData data;
  data.int32("Majr", 2)
      .int32("Minr", 1)
      .text("Prod", "Affinity Publisher 2.1.0")
      .text("Date", "2026-12-15");
  data.text("Plat", "Linux").int32("Bild", 7).int32("Revn", 3).real("DPI ", 300);
  data.int32("MpCh", masters).int8("PagF", facing ? 1 : 0).int32("Chld", spreads);
  return data;
}

// A master or spread section: "CLiT" whose value ends with 0xB1 and two
// "Bitm" entries, which keep the walk from going on into the next section.
inline AFPData &AFPSection(AFPData &data) {
  data.tag("CLiT").raw({1, 0, 0xB1});
  return data.empty("Bitm").empty("Bitm");
}

// "BFCr"/"LICr" with a key and RGBA values.
inline AFPData &AFPFill(AFPData &data, uint32_t key, float r, float g, float b) {
  data.empty("BFCr").tag("BFFl").i32(0).i32(static_cast<int32_t>(key)).empty("RGBA");
  return data.colour({r, g, b, 1});
}
inline AFPData &AFPNoFill(AFPData &data) { return data.empty("BFCr").empty("FilN"); }
inline AFPData &AFPLine(AFPData &data, uint32_t key, float r, float g, float b, double weight) {
  data.empty("LICr")
      .tag("LIFl")
      .i32(0)
      .i32(static_cast<int32_t>(key))
      .empty("RGBA")
      .colour({r, g, b, 1});
  return data.real("Wght", weight);
}
// "LILn" with its key at 5, "LSty" and its "Data": miter limit, cap and join.
inline AFPData &AFPStyleOfLine(AFPData &data, uint32_t key, double miter, uint8_t cap,
                               uint8_t join) {
  data.tag("LILn").raw({2, 2, 2, 2, 2}).i32(static_cast<int32_t>(key));
  data.empty("LSty").tag("Data").raw({3, 3}).f64(miter).raw({cap, join, 3, 3, 3});
  return data;
}

// A rectangle with a red fill.
inline AFPData &AFPRectangle(AFPData &data, std::initializer_list<double> bounds,
                             uint32_t key = 0x100) {
  data.empty("ShpN").reals("ShpB", bounds);
  return AFPFill(data, key, 1, 0, 0);
}

// A text frame with its text in one block.
inline AFPData &AFPTextFrame(AFPData &data, std::initializer_list<double> bounds,
                             const std::string &text, int32_t columns = 1, double gutter = 0) {
  data.empty("TxtF")
      .reals("FrmB", bounds)
      .wordAndReal("ColW", columns, 0)
      .wordAndReal("GutW", 0, gutter);
  data.int32("Blok", 1).text("Utf8", text);
  return AFPNoFill(data);
}

}  // namespace ardix::testing
