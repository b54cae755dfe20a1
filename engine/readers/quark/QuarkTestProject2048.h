#pragma once

// A QuarkXPress 8.0 project made in the tests: little-endian, enciphered
// with a made-up cipher table, one layout with three master spreads and one
// spread whose two chained text boxes show one story, two fonts, three
// colours, a character and a paragraph style sheet, an index topic, and the
// blocks the key words of 7.0 and later come from.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"
#include "engine/readers/quark/testing/QuarkTestProject.h"

namespace quarktest {

// Appends the two blocks from which format 1792 derives its key words and
// points the table at them: T1 names selector word 9, T2 maps the
// selector's bytes to the raw key words.
inline void addKeyBlocks(std::vector<uint8_t> *bytes, quarktest::MadeUpCipher *cipher) {
  const size_t first = bytes->size();
  bytes->resize(first + 2048, 0);
  auto put = [bytes](size_t offset, uint32_t value) {
    for (int k = 0; k < 4; ++k) (*bytes)[offset + k] = static_cast<uint8_t>(value >> (8 * k));
  };
  const uint32_t selector = 0x04030201;
  (*bytes)[first + 17] = 9;
  put(first + 36, selector);
  for (int j = 0; j < 4; ++j)
    put(first + 1024 + 4 * static_cast<size_t>(j + 1), cipher->rawKeyWords[j] ^ selector);
  cipher->json["keyBlocks"]["offsets"] = {first, first + 1024};
}

// A little-endian, enciphered project of format 2048 with one layout whose
// chain holds the layout properties, the records the spread pass passes
// over, three master spreads (the first two kept apart from the document's
// masters) and one spread of one page. Other chains: the document's
// records by stream id.
constexpr int32_t kFirstBoxLink = 0x1001;
constexpr int32_t kSecondBoxLink = 0x1002;
constexpr int32_t kStoryValue = 100;
constexpr uint32_t kStorySlot = 11;
constexpr uint32_t kStoryId = 12;
constexpr uint32_t kTextReference = 50;
constexpr char16_t kStoryText[] = u"Two boxes, one story";
constexpr char kIndexTopic[] = "Boxes";

struct Project2048 {
  std::vector<uint8_t> bytes;
  int32_t layoutBlock = 0;
};

// One spread as the pass reads it before 10.0: two bytes, the page list,
// each page's guides and XTension data, the spread's guides, the page
// extras of "II" files, its XTension data, the master name and the item
// block (two raw records and the item count, then items). The project's
// item key leaves item counts unmasked.
inline std::vector<uint8_t> spreadBytes(FileBuilder &file, const quarktest::MadeUpCipher &cipher,
                                        const std::vector<uint8_t> &items = {},
                                        uint32_t itemCount = 0) {
  auto record = [&](const std::vector<uint8_t> &data) {
    return file.encipheredRecord(cipher.state, data);
  };
  std::vector<uint8_t> out(2, 0);
  // Page list: page count 1, then one 104-byte page of 612 x 792 points.
  std::vector<uint8_t> list(8 + 104, 0);
  list[0] = 1;
  auto put = [&list](size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) list[at + k] = static_cast<uint8_t>(value >> (8 * k));
  };
  put(8 + 8, 792u << 16);
  put(8 + 12, 612u << 16);
  FileBuilder::append(&out, record(list));
  FileBuilder::append(&out, record({}));            // page guides
  FileBuilder::append(&out, file.word32(0));        // page XTension data
  FileBuilder::append(&out, record({}));            // spread guides
  FileBuilder::append(&out, record({}));            // page extras
  FileBuilder::append(&out, file.word32(0));        // spread XTension data
  FileBuilder::append(&out, record({}));            // master name
  FileBuilder::append(&out, file.words32({0, 0}));  // two raw records
  FileBuilder::append(&out, file.word32(itemCount));
  FileBuilder::append(&out, items);
  return out;
}

// A rectangular text box of format 2048: the dropped raw record, the
// enciphered header, no extension data, the three trailer records, the
// text type record with its chain neighbours' link ids, and the content's
// three raw records. mask is the item mask the reader holds before the
// box; it comes back as the mask after it (the item key's low word is
// 0xFFFF, so the key itself stays).
inline std::vector<uint8_t> textBoxBytes(FileBuilder &file, const quarktest::MadeUpCipher &cipher,
                                         uint16_t *mask, int32_t linkId, int32_t contentId,
                                         const std::array<int32_t, 4> &bounds, int32_t next,
                                         int32_t previous) {
  auto record = [&](const std::vector<uint8_t> &data) {
    return file.encipheredRecord(cipher.state, data);
  };
  const auto rotateRight = [](uint16_t value, int count) {
    return static_cast<uint16_t>(value >> count | value << (16 - count));
  };
  constexpr uint8_t kTextBox = 3;
  constexpr uint8_t kRectangle = 5;
  const uint16_t shapeMask = rotateRight(*mask, (kTextBox & 0x0E) + 1);
  quarktest::HeaderFields fields;
  fields.linkId = linkId;
  fields.boxKind = static_cast<uint8_t>(kTextBox ^ (*mask & 0xFF));
  fields.shapeCode = static_cast<uint8_t>(kRectangle ^ (shapeMask & 0xFF));
  fields.contentId = contentId ^ static_cast<int32_t>(static_cast<int16_t>(shapeMask));
  fields.runaroundType = 0;
  fields.fillColor = 0;
  fields.frameWidth = 0;
  for (int k = 0; k < 4; ++k) fields.bounds[k] = bounds[static_cast<size_t>(k)] << 16;
  *mask = static_cast<uint16_t>(shapeMask + 0xFFFF);

  std::vector<uint8_t> out = file.word32(0);
  FileBuilder::append(&out, record(quarktest::header202(fields, false)));
  FileBuilder::append(&out, record({}));               // extension data
  FileBuilder::append(&out, file.words32({0, 0, 0}));  // trailer
  std::vector<uint8_t> type(72, 0);
  for (int k = 0; k < 4; ++k) {
    type[48 + k] = static_cast<uint8_t>(static_cast<uint32_t>(next) >> (8 * k));
    type[52 + k] = static_cast<uint8_t>(static_cast<uint32_t>(previous) >> (8 * k));
  }
  type[36] = 1;  // one column
  FileBuilder::append(&out, record(type));
  FileBuilder::append(&out, file.words32({0, 0, 0}));  // content
  return out;
}

inline Project2048 buildProject2048(const quarktest::MadeUpCipher &cipher) {
  FileBuilder file(1024, true);
  file.ensureBlocks(3);
  std::memcpy(file.bytes.data(), "\0\0IIXPR3", 8);
  file.bytes[8] = file.bytes[10] = 'E';
  std::memcpy(file.bytes.data() + 12, "XP", 2);
  auto record = [&](const std::vector<uint8_t> &data) {
    return file.encipheredRecord(cipher.state, data);
  };

  const int32_t keyBlock =
      file.newChain(file.words32({cipher.rawKeyWords[0], cipher.rawKeyWords[1],
                                  cipher.rawKeyWords[2], cipher.rawKeyWords[3]}));
  // One layout: flags, id, name and a byte; the default layout and the
  // single layout's own name.
  std::vector<uint8_t> layoutList = file.word32(1);
  FileBuilder::append(&layoutList, file.word32(0));
  layoutList.push_back(0);
  FileBuilder::append(&layoutList, file.word32(0x4C41594F));
  FileBuilder::append(&layoutList, file.word32(8));
  for (char c : std::string("Layout 1"))
    layoutList.insert(layoutList.end(), {static_cast<uint8_t>(c), 0});
  layoutList.push_back(0);
  FileBuilder::append(&layoutList, file.words32({0, 0}));
  const int32_t layoutListBlock = file.newChain(layoutList);
  // The story: its run chain (the story's id and value, character runs and
  // paragraph runs of 8 bytes), its information chain (text length in
  // units, one pair naming raw text block reference 50, then two more
  // records) and the raw UTF-16 text in a block of its own.
  const std::u16string text = kStoryText;
  const auto units = static_cast<uint32_t>(text.size());
  std::vector<uint8_t> runs = record(file.words32({kStoryId, kStoryValue}));
  FileBuilder::append(&runs, record(file.words32({0, units})));
  FileBuilder::append(&runs, record(file.words32({0, units})));
  const int32_t runBlock = file.newChain(runs);
  std::vector<uint8_t> info = record(file.words32({units, 1, 0, kTextReference, 2 * units}));
  FileBuilder::append(&info, record({1, 2, 3, 4}));
  FileBuilder::append(&info, record(file.word32(0)));
  const int32_t infoBlock = file.newChain(info);
  const int32_t textBlock = file.addBlock();
  for (size_t k = 0; k < text.size(); ++k) {
    file.bytes[file.offsetOf(textBlock) + 2 * k] = static_cast<uint8_t>(text[k]);
    file.bytes[file.offsetOf(textBlock) + 2 * k + 1] = static_cast<uint8_t>(text[k] >> 8);
  }
  const int32_t storyList = file.newChain(record(file.word32(kStorySlot)));

  // The document's formats: one character format of 12 pt in font 21 and
  // one paragraph format, each with its use count and a word before it.
  std::vector<uint8_t> characterFormat = file.words32({0, 0});
  FileBuilder::append(&characterFormat, {21, 0, 0, 0, 0, 0, 12, 0, 0, 0, 1, 0});
  characterFormat.resize(8 + 112, 0);
  // Paragraph formats keep two lines together at either end.
  std::vector<uint8_t> paragraphFormat(8 + 148, 0);
  paragraphFormat[8 + 6] = paragraphFormat[8 + 7] = 2;
  std::vector<uint8_t> formats = record({});
  FileBuilder::append(&formats, record(characterFormat));
  FileBuilder::append(&formats, record(paragraphFormat));
  const int32_t formatsBlock = file.newChain(formats);

  // Two fonts: id, eight bytes, script, a byte, the display name in UTF-16
  // and the font name ending in 0.
  std::vector<uint8_t> fonts = {2, 0};
  for (const auto &[id, name] :
       std::vector<std::pair<uint8_t, std::string>>{{21, "Helvetica"}, {22, "Times"}}) {
    fonts.insert(fonts.end(), {id, 0});
    fonts.resize(fonts.size() + 10, 0);
    FileBuilder::append(&fonts, file.word32(static_cast<uint32_t>(name.size())));
    for (char c : name) fonts.insert(fonts.end(), {static_cast<uint8_t>(c), 0});
    fonts.insert(fonts.end(), name.begin(), name.end());
    fonts.push_back(0);
  }
  const int32_t fontsBlock = file.newChain(record(fonts));

  // Three colours of kind 0: no aliases or traps, then number, kind, a
  // byte, the name in UTF-16, the library text, an unused string, library
  // and value codes, the flag word (bit 30: process) as the file keeps it,
  // the plate and an empty record.
  std::vector<uint8_t> colours(16, 0);
  FileBuilder::append(&colours, file.word32(3));
  for (const auto &[number, name, text] :
       std::vector<std::tuple<uint8_t, std::string, std::string>>{
           {1, "Black", "QCMK!!!#"}, {20, "Half Cyan", "QCMK%!!!"}, {21, "Red", "QCMK!##!"}}) {
    colours.insert(colours.end(), {number, 0});
    FileBuilder::append(&colours, file.word32(0));
    colours.push_back(0);
    FileBuilder::append(&colours, file.word32(static_cast<uint32_t>(name.size())));
    for (char c : name) colours.insert(colours.end(), {static_cast<uint8_t>(c), 0});
    FileBuilder::append(&colours, file.word32(static_cast<uint32_t>(text.size())));
    colours.insert(colours.end(), text.begin(), text.end());
    FileBuilder::append(&colours, file.word32(0));
    colours.insert(colours.end(), {'K', 'M', 'C', 'Q'});
    FileBuilder::append(&colours, file.word32(0));
    uint8_t wanted[4] = {0, 0, 0, 0x40};
    uint8_t stored[4] = {};
    VKConvertRecordLayout(wanted, stored, kVKQuarkLayoutLittleEndian, kVKQuarkLayoutBigEndian,
                          "1W,5b,1b,1b,1b,1b,1b,2b,1b,1b,1b,1b");
    for (int k = 3; k >= 0; --k) colours.push_back(stored[k]);
    colours.resize(colours.size() + 24 + 4 + 35, 0);
    FileBuilder::append(&colours, record({}));
  }
  const int32_t coloursBlock = file.newChain(colours);

  // Style sheets: the character sheet "Emphasis" in font 22; the model's
  // normal paragraph style and "Body", each with its header, an empty
  // record, its paragraph and character formats and its id.
  std::vector<uint8_t> sheetHeader(24, 0);
  sheetHeader[22] = sheetHeader[23] = 'I';
  auto sheetFormat = [&](uint8_t font) {
    std::vector<uint8_t> format = {font, 0, 0, 0, 0, 0, 12, 0, 0, 0, 1, 0};
    format.resize(112, 0);
    format[88] = 1;
    return format;
  };
  auto utf16 = [&](const std::string &name) {
    std::vector<uint8_t> out = file.word32(static_cast<uint32_t>(name.size()));
    for (char c : name) out.insert(out.end(), {static_cast<uint8_t>(c), 0});
    return out;
  };
  std::vector<uint8_t> characterSheets = file.word32(1);
  FileBuilder::append(&characterSheets, utf16("Emphasis"));
  FileBuilder::append(&characterSheets, sheetHeader);
  FileBuilder::append(&characterSheets, sheetFormat(22));
  FileBuilder::append(&characterSheets, file.word32(0));
  const int32_t characterSheetsBlock = file.newChain(characterSheets);
  std::vector<uint8_t> paragraphSheets = file.word32(2);
  for (const auto &[name, id] :
       std::vector<std::pair<std::string, uint32_t>>{{"NormalParagraphStyle", 5}, {"Body", 0}}) {
    FileBuilder::append(&paragraphSheets, utf16(name));
    FileBuilder::append(&paragraphSheets, sheetHeader);
    FileBuilder::append(&paragraphSheets, file.word32(1));
    paragraphSheets.resize(paragraphSheets.size() + 6, 0);
    FileBuilder::append(&paragraphSheets, record({}));
    paragraphSheets.resize(paragraphSheets.size() + 148, 0);
    paragraphSheets[paragraphSheets.size() - 148 + 6] =
        paragraphSheets[paragraphSheets.size() - 148 + 7] = 2;
    FileBuilder::append(&paragraphSheets, sheetFormat(21));
    FileBuilder::append(&paragraphSheets, file.word32(id));
  }
  const int32_t paragraphSheetsBlock = file.newChain(paragraphSheets);

  // The document's XTension data, a plain record: one "IND" entry holding
  // one first-level index entry (flags, id, -1, parent -2, the byte counts
  // of its text and sort text, its UTF-16 text), then flags below 256 that
  // end the list.
  std::vector<uint8_t> indexEntries = {0x00, 0x01, 1, 0, 0xFF, 0xFF, 0xFE, 0xFF};
  const std::string topic = kIndexTopic;
  indexEntries.insert(indexEntries.end(), {static_cast<uint8_t>(2 * topic.size()), 0, 0, 0});
  for (char c : topic) indexEntries.insert(indexEntries.end(), {static_cast<uint8_t>(c), 0});
  indexEntries.resize(indexEntries.size() + 16, 0);
  std::vector<uint8_t> xtension = file.word32(static_cast<uint32_t>(indexEntries.size()));
  xtension.insert(xtension.end(), {'I', 'N', 'D', 0, 0, 0, 0, 0});
  FileBuilder::append(&xtension, indexEntries);
  const int32_t xtensionBlock = file.newChain(file.plainRecord(xtension));

  // The layout's chain: properties, then the records before the spreads.
  // The stored properties are scrambled: the spread count is kept as
  // count ^ 3, the page width ^ 0x8000 and the height ^ 0x40 (with a zero
  // scrambling word); the master count, first two included, as it is.
  std::vector<uint8_t> layout(492, 0);
  auto putProperty = [&layout](size_t at, uint32_t value, int size) {
    for (int k = 0; k < size; ++k) layout[at + k] = static_cast<uint8_t>(value >> (8 * k));
  };
  putProperty(14, 1 ^ 3, 2);
  putProperty(62, 0xFFFF, 2);  // the item key's low word
  layout[57] = 3;
  putProperty(132, (612u << 16) ^ 0x8000, 4);
  putProperty(136, (792u << 16) ^ 0x40, 4);
  // One column, a snap zone of 6 pt, a baseline grid from 36 pt every
  // 12 pt; superscript and subscript 100 % at 33 %, small caps 75 %.
  putProperty(12, 1, 2);
  putProperty(60, 6, 2);
  putProperty(80, 36u << 16, 4);
  putProperty(84, 12u << 16, 4);
  putProperty(152, 0x5548, 4);
  putProperty(156, 1u << 16, 4);
  putProperty(164, 0x5548, 4);
  putProperty(168, 1u << 16, 4);
  putProperty(188, 0xC000, 4);
  FileBuilder::append(&layout, record({0x08, 0x00, 0, 0}));  // version words
  FileBuilder::append(&layout, record({}));
  FileBuilder::append(&layout, record({}));  // print settings
  for (int k = 0; k < 3; ++k) FileBuilder::append(&layout, record({}));
  FileBuilder::append(&layout, record({}));  // settings records: none
  for (int k = 0; k < 2; ++k) FileBuilder::append(&layout, record({}));
  for (int k = 0; k < 4; ++k) FileBuilder::append(&layout, record({}));  // runs passed over
  for (int k = 0; k < 3; ++k) FileBuilder::append(&layout, spreadBytes(file, cipher));
  // Two text boxes on the spread's page, the first chained to the second.
  uint16_t mask = 0;
  std::vector<uint8_t> items = textBoxBytes(file, cipher, &mask, kFirstBoxLink, kStoryValue,
                                            {72, 72, 300, 540}, kSecondBoxLink, 0);
  FileBuilder::append(&items, textBoxBytes(file, cipher, &mask, kSecondBoxLink, kStoryValue,
                                           {400, 72, 650, 540}, 0, kFirstBoxLink));
  FileBuilder::append(&layout, spreadBytes(file, cipher, items, 2));
  layout.resize(layout.size() + 64, 0);
  Project2048 project;
  project.layoutBlock = file.newChain(layout);

  // The object index: 16 slots of object id = slot, one raw text block.
  std::vector<uint32_t> blockTable(16, 1);
  blockTable[4] = static_cast<uint32_t>(project.layoutBlock);
  blockTable[5] = static_cast<uint32_t>(project.layoutBlock);
  blockTable[6] = 0;
  blockTable[kStorySlot] = static_cast<uint32_t>(runBlock);
  blockTable[kStoryId] = static_cast<uint32_t>(infoBlock);
  std::vector<uint8_t> index = file.words32({0, 100, 16, 1, 0, 64, 16, 0, 0, 4});
  FileBuilder::append(&index, file.words32(blockTable));
  index.insert(index.end(), 16, 0);  // slot kinds
  std::vector<uint32_t> ids(16);
  for (uint32_t slot = 0; slot < 16; ++slot) ids[slot] = slot;
  FileBuilder::append(&index, file.words32(ids));
  FileBuilder::append(&index, file.word32(kTextReference));
  FileBuilder::append(&index, file.word32(static_cast<uint32_t>(textBlock)));
  file.writeChain(2, index);

  std::vector<uint8_t> directory = {'I', 'I', 'M', 'L', 'T', 'S'};
  FileBuilder::append(&directory, file.word32(3));
  const std::vector<std::pair<uint32_t, uint32_t>> entries = {
      {1, static_cast<uint32_t>(keyBlock - 1)},
      {13, static_cast<uint32_t>(storyList - 1)},
      {103, static_cast<uint32_t>(layoutListBlock - 1)},
      {vkReader::kQuarkStreamFormats, static_cast<uint32_t>(formatsBlock - 1)},
      {vkReader::kQuarkStreamFontList, static_cast<uint32_t>(fontsBlock - 1)},
      {vkReader::kQuarkStreamColors, static_cast<uint32_t>(coloursBlock - 1)},
      {vkReader::kQuarkStreamCharStyleSheets, static_cast<uint32_t>(characterSheetsBlock - 1)},
      {vkReader::kQuarkStreamParaStyleSheets, static_cast<uint32_t>(paragraphSheetsBlock - 1)},
      {vkReader::kQuarkStreamDocumentXTension, static_cast<uint32_t>(xtensionBlock - 1)},
      {0, 0}};
  for (const auto &[id, value] : entries)
    FileBuilder::append(&directory, file.words32({id, value}));
  file.writeChain(3, directory);
  project.bytes = file.bytes;
  return project;
}

}  // namespace quarktest
