// Projects of format 1536 and later built at test time: the object index,
// the stream directory, the record cipher with a made-up table, layouts and
// the story index, and libraries.

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkTestProject.h"
#include "engine/readers/quark/VKQuarkHeader.h"
#include "engine/readers/quark/VKQuarkRecordLayout.h"

namespace {

namespace fs = std::filesystem;
using quarktest::FileBuilder;

struct ProjectOptions {
  char versionLetter = 'C';  // 67: format 1536
  const char *kind = "XP";
  const quarktest::MadeUpCipher *cipher = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> extraDirectoryEntries;
  uint32_t directoryCount = 3;
  bool withLayouts = true;
  std::vector<uint32_t> storySlots = {11, 12};
  size_t firstStorySize = 8;
};

// A little-endian project: header, object index of 16 slots, stream
// directory, key words, a layout list of two layouts and a story index of
// two stories (slots 11 and 12 holding stories 13 and 14).
std::vector<uint8_t> buildProject(const ProjectOptions &options) {
  FileBuilder file(1024, true);
  file.ensureBlocks(3);
  std::memcpy(file.bytes.data(), "\0\0IIXPR3", 8);
  file.bytes[8] = file.bytes[10] = static_cast<uint8_t>(options.versionLetter);
  std::memcpy(file.bytes.data() + 12, options.kind, 2);

  const bool enciphered = options.cipher != nullptr;
  auto record = [&](const std::vector<uint8_t> &data) {
    return enciphered ? file.encipheredRecord(options.cipher->state, data) : file.plainRecord(data);
  };

  const int32_t keyBlock = file.newChain(enciphered ? file.words32({options.cipher->rawKeyWords[0],
                                                                    options.cipher->rawKeyWords[1],
                                                                    options.cipher->rawKeyWords[2],
                                                                    options.cipher->rawKeyWords[3]})
                                                    : std::vector<uint8_t>(16, 0));
  std::vector<uint8_t> layoutList = file.word32(2);
  for (const char *name : {"Print", "Tablet"}) {
    FileBuilder::append(&layoutList, file.word32(0x4C41594F));
    FileBuilder::append(&layoutList, file.word32(static_cast<uint32_t>(std::strlen(name))));
    layoutList.insert(layoutList.end(), name, name + std::strlen(name));
  }
  FileBuilder::append(&layoutList, file.word32(1));
  const int32_t layoutBlock = file.newChain(layoutList);
  const int32_t storyList = file.newChain(record(file.words32(options.storySlots)));
  std::vector<uint8_t> firstStory = file.words32({13, 100});
  firstStory.resize(options.firstStorySize);
  const int32_t story13 = file.newChain(record(firstStory));
  const int32_t story14 = file.newChain(record(file.words32({14, 200})));

  std::vector<uint32_t> blockTable(16, 1);
  blockTable[11] = static_cast<uint32_t>(story13);
  blockTable[12] = static_cast<uint32_t>(story14);
  blockTable[13] = 2;
  blockTable[14] = 3;
  std::vector<uint8_t> index = file.words32({0, 0, 16, 0, 0, 64, 16, 0, 0, 0});
  FileBuilder::append(&index, file.words32(blockTable));
  index.insert(index.end(), 16, 0);  // slot kinds
  std::vector<uint32_t> ids(16);
  for (uint32_t slot = 0; slot < 16; ++slot) ids[slot] = slot;
  FileBuilder::append(&index, file.words32(ids));
  file.writeChain(2, index);

  std::vector<uint8_t> directory = {'I', 'I', 'M', 'L', 'T', 'S'};
  FileBuilder::append(&directory, file.word32(options.directoryCount));
  std::vector<std::pair<uint32_t, uint32_t>> entries = {{1, static_cast<uint32_t>(keyBlock - 1)},
                                                        {13, static_cast<uint32_t>(storyList - 1)}};
  if (options.withLayouts) entries.push_back({103, static_cast<uint32_t>(layoutBlock - 1)});
  entries.insert(entries.end(), options.extraDirectoryEntries.begin(), options.extraDirectoryEntries.end());
  entries.push_back({0, 0});
  for (const auto &[id, value] : entries) FileBuilder::append(&directory, file.words32({id, value}));
  file.writeChain(3, directory);
  return file.bytes;
}

// Appends the two blocks from which format 1792 derives its key words and
// points the table at them: T1 names selector word 9, T2 maps the
// selector's bytes to the raw key words.
void addKeyBlocks(std::vector<uint8_t> *bytes, quarktest::MadeUpCipher *cipher) {
  const size_t first = bytes->size();
  bytes->resize(first + 2048, 0);
  auto put = [bytes](size_t offset, uint32_t value) {
    for (int k = 0; k < 4; ++k) (*bytes)[offset + k] = static_cast<uint8_t>(value >> (8 * k));
  };
  const uint32_t selector = 0x04030201;
  (*bytes)[first + 17] = 9;
  put(first + 36, selector);
  for (int j = 0; j < 4; ++j) put(first + 1024 + 4 * static_cast<size_t>(j + 1), cipher->rawKeyWords[j] ^ selector);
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

struct Project2048 {
  std::vector<uint8_t> bytes;
  int32_t layoutBlock = 0;
};

// One spread as the pass reads it before 10.0: two bytes, the page list,
// each page's guides and XTension data, the spread's guides, the page
// extras of "II" files, its XTension data, the master name and the item
// block (two raw records and the item count, then items). The project's
// item key leaves item counts unmasked.
std::vector<uint8_t> spreadBytes(FileBuilder &file, const quarktest::MadeUpCipher &cipher,
                                 const std::vector<uint8_t> &items = {}, uint32_t itemCount = 0) {
  auto record = [&](const std::vector<uint8_t> &data) { return file.encipheredRecord(cipher.state, data); };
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
  FileBuilder::append(&out, record({}));           // page guides
  FileBuilder::append(&out, file.word32(0));      // page XTension data
  FileBuilder::append(&out, record({}));           // spread guides
  FileBuilder::append(&out, record({}));           // page extras
  FileBuilder::append(&out, file.word32(0));      // spread XTension data
  FileBuilder::append(&out, record({}));           // master name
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
std::vector<uint8_t> textBoxBytes(FileBuilder &file, const quarktest::MadeUpCipher &cipher, uint16_t *mask,
                                  int32_t linkId, int32_t contentId, const std::array<int32_t, 4> &bounds,
                                  int32_t next, int32_t previous) {
  auto record = [&](const std::vector<uint8_t> &data) { return file.encipheredRecord(cipher.state, data); };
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
  FileBuilder::append(&out, record({}));             // extension data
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

Project2048 buildProject2048(const quarktest::MadeUpCipher &cipher) {
  FileBuilder file(1024, true);
  file.ensureBlocks(3);
  std::memcpy(file.bytes.data(), "\0\0IIXPR3", 8);
  file.bytes[8] = file.bytes[10] = 'E';
  std::memcpy(file.bytes.data() + 12, "XP", 2);
  auto record = [&](const std::vector<uint8_t> &data) { return file.encipheredRecord(cipher.state, data); };

  const int32_t keyBlock = file.newChain(file.words32(
      {cipher.rawKeyWords[0], cipher.rawKeyWords[1], cipher.rawKeyWords[2], cipher.rawKeyWords[3]}));
  // One layout: flags, id, name and a byte; the default layout and the
  // single layout's own name.
  std::vector<uint8_t> layoutList = file.word32(1);
  FileBuilder::append(&layoutList, file.word32(0));
  layoutList.push_back(0);
  FileBuilder::append(&layoutList, file.word32(0x4C41594F));
  FileBuilder::append(&layoutList, file.word32(8));
  for (char c : std::string("Layout 1")) layoutList.insert(layoutList.end(), {static_cast<uint8_t>(c), 0});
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
  std::vector<uint8_t> paragraphFormat(8 + 148, 0);
  std::vector<uint8_t> formats = record({});
  FileBuilder::append(&formats, record(characterFormat));
  FileBuilder::append(&formats, record(paragraphFormat));
  const int32_t formatsBlock = file.newChain(formats);

  // Two fonts: id, eight bytes, script, a byte, the display name in UTF-16
  // and the font name ending in 0.
  std::vector<uint8_t> fonts = {2, 0};
  for (const auto &[id, name] : std::vector<std::pair<uint8_t, std::string>>{{21, "Helvetica"}, {22, "Times"}}) {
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
  for (const auto &[number, name, text] : std::vector<std::tuple<uint8_t, std::string, std::string>>{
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
  for (const auto &[name, id] : std::vector<std::pair<std::string, uint32_t>>{{"NormalParagraphStyle", 5}, {"Body", 0}}) {
    FileBuilder::append(&paragraphSheets, utf16(name));
    FileBuilder::append(&paragraphSheets, sheetHeader);
    FileBuilder::append(&paragraphSheets, file.word32(1));
    paragraphSheets.resize(paragraphSheets.size() + 6, 0);
    FileBuilder::append(&paragraphSheets, record({}));
    paragraphSheets.resize(paragraphSheets.size() + 148, 0);
    FileBuilder::append(&paragraphSheets, sheetFormat(21));
    FileBuilder::append(&paragraphSheets, file.word32(id));
  }
  const int32_t paragraphSheetsBlock = file.newChain(paragraphSheets);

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
  std::vector<uint8_t> items = textBoxBytes(file, cipher, &mask, kFirstBoxLink, kStoryValue, {72, 72, 300, 540},
                                            kSecondBoxLink, 0);
  FileBuilder::append(&items, textBoxBytes(file, cipher, &mask, kSecondBoxLink, kStoryValue, {400, 72, 650, 540}, 0,
                                           kFirstBoxLink));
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
      {0, 0}};
  for (const auto &[id, value] : entries) FileBuilder::append(&directory, file.words32({id, value}));
  file.writeChain(3, directory);
  project.bytes = file.bytes;
  return project;
}

class QuarkProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("quark-project-test-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  struct Opened {
    VKRef<vkReader::QuarkDocument> document;
    VKRef<VKInputStream> stream;
    int32_t status = 0;
    int64_t errorCount() const {
      return document->dataRec->errors != nullptr ? document->dataRec->errors->count() : 0;
    }
    const vkReader::VKDocumentError *error(int64_t index) const {
      return static_cast<vkReader::VKDocumentError *>(document->dataRec->errors->objectAtIndex(index));
    }
    vkReader::QuarkFileMgr *manager() const { return document->quarkFileManager(); }
  };

  // Opens and reads bytes with the cipher table setting.
  Opened read(const std::vector<uint8_t> &bytes, const std::string &tablePath) {
    VKRef<VKAppPreferences> settings =
        VKRef<VKAppPreferences>::adopt(VKAppPreferences::create(kVKPreferencesDomain, kVKLibraryName));
    settings->quarkCipherTables = VKRef<VKString>::adopt(new VKString(tablePath.c_str()));
    Opened opened;
    opened.stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
    opened.document =
        VKRef<vkReader::QuarkDocument>::adopt(vkReader::QuarkDocument::create(nullptr, settings.get()));
    EXPECT_EQ(opened.document->openFile(opened.stream.get()), 0);
    opened.document->prepareToRead();
    opened.status = opened.document->read();
    return opened;
  }

  std::string tableFile(const nlohmann::json &json, const char *name = "tables.json") {
    const std::string path = (folder_ / name).string();
    quarktest::writeJson(path, json);
    return path;
  }

  static int32_t recognize(const std::vector<uint8_t> &bytes) {
    VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(
        new VKInputStream(bytes.data(), static_cast<int64_t>(bytes.size()), 0x4D4D));
    return VKRecognizeQuarkXPress(stream.get(), 0);
  }

  fs::path folder_;
};

TEST_F(QuarkProjectTest, EncipheredProjectReadsWithItsTable) {
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(1234, 7);
  ProjectOptions options;
  options.cipher = &cipher;
  const std::vector<uint8_t> bytes = buildProject(options);
  Opened opened = read(bytes, tableFile(cipher.json));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.errorCount(), 0);
  EXPECT_EQ(opened.document->fileVersion, 1536);
  EXPECT_EQ(opened.manager()->cipherKeyWords[2], 7u);
  EXPECT_EQ(opened.document->layoutNames(), (std::vector<std::string>{"Print", "Tablet"}));
  EXPECT_EQ(opened.document->currentLayout(), 1);
  EXPECT_EQ(opened.manager()->layouts[1].selected, 1);
  EXPECT_EQ(opened.manager()->layouts[0].selected, 0);
  EXPECT_EQ(opened.manager()->firstContentSlot, 11);

  const auto &stories = opened.manager()->storyIndex;
  ASSERT_EQ(stories.size(), 2u);
  EXPECT_EQ(stories[0].storyId, 13);
  EXPECT_EQ(stories[0].storyValue, 100);
  EXPECT_EQ(stories[0].storyBlock, 2);
  EXPECT_EQ(stories[0].recordBlock, opened.manager()->blockTable[11]);
  EXPECT_EQ(stories[1].storyId, 14);
  EXPECT_EQ(stories[1].storyValue, 200);
  EXPECT_EQ(stories[1].storyBlock, 3);
  EXPECT_EQ(opened.manager()->documentCounts[3], 2);

  opened.document->selectLayout(-1);
  EXPECT_EQ(opened.manager()->layouts[0].selected, 1);
  opened.document->selectLayout(5);
  EXPECT_EQ(opened.manager()->layouts[0].selected + opened.manager()->layouts[1].selected, 0);

  // A second set-up without clearing the key changes nothing.
  const uint32_t p0 = opened.manager()->cipherState.p[0];
  EXPECT_EQ(opened.manager()->setUpCipher(), 0);
  EXPECT_EQ(opened.manager()->cipherState.p[0], p0);

  // Damaged copies end with a status.
  for (size_t length = 0; length < bytes.size(); length += 256) {
    read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)),
         tableFile(cipher.json));
  }
  std::vector<uint8_t> flipped = bytes;
  for (size_t offset = 0; offset < flipped.size(); offset += 97) {
    flipped[offset] = static_cast<uint8_t>(flipped[offset] ^ 0xA5);
    read(flipped, tableFile(cipher.json));
  }
}

TEST_F(QuarkProjectTest, StoryIndexSkipsBadRecordsAndStopsAtABadSlot) {
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(21, 12);
  ProjectOptions options;
  options.cipher = &cipher;
  options.storySlots = {11, 12, 99, 12};
  Opened outOfRange = read(buildProject(options), tableFile(cipher.json));
  ASSERT_EQ(outOfRange.status, 0);
  EXPECT_EQ(outOfRange.manager()->storyIndex.size(), 2u);
  ASSERT_EQ(outOfRange.errorCount(), 1);
  EXPECT_STREQ(outOfRange.error(0)->parameters, "Block Lookup");

  options.storySlots = {11, 12};
  options.firstStorySize = 6;
  Opened shortRecord = read(buildProject(options), tableFile(cipher.json));
  ASSERT_EQ(shortRecord.manager()->storyIndex.size(), 1u);
  EXPECT_EQ(shortRecord.manager()->storyIndex[0].storyId, 14);
  ASSERT_EQ(shortRecord.errorCount(), 1);
  EXPECT_STREQ(shortRecord.error(0)->parameters, "Block Data Size");
}

TEST_F(QuarkProjectTest, Format1792TakesItsKeyFromBlocks) {
  quarktest::MadeUpCipher cipher = quarktest::makeCipher(77, 19);
  ProjectOptions options;
  options.versionLetter = 'D';
  options.cipher = &cipher;
  options.withLayouts = false;
  std::vector<uint8_t> bytes = buildProject(options);
  addKeyBlocks(&bytes, &cipher);
  Opened opened = read(bytes, tableFile(cipher.json));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.manager()->formatVersion, 1792);
  EXPECT_EQ(opened.manager()->cipherKeyWords[2], 19u);
  EXPECT_EQ(opened.manager()->storyIndex.size(), 2u);
  EXPECT_EQ(opened.errorCount(), 0);
}

TEST_F(QuarkProjectTest, WithoutAUsableTableTheReadStops) {
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(99, 3);
  ProjectOptions options;
  options.cipher = &cipher;
  const std::vector<uint8_t> bytes = buildProject(options);
  EXPECT_EQ(recognize(bytes), 1536);

  Opened none = read(bytes, "");
  EXPECT_EQ(none.status, -9);
  ASSERT_EQ(none.errorCount(), 1);
  EXPECT_EQ(none.error(0)->level, vkReader::kVKDocumentErrorCritical);
  EXPECT_EQ(none.error(0)->errorID, 17);
  EXPECT_STREQ(none.error(0)->parameters, vkReader::kQuarkUnsupportedEncryptionText);

  nlohmann::json shortP = cipher.json;
  shortP["pArray"].erase(0);
  nlohmann::json notPermutation = cipher.json;
  notPermutation["keyBitPermutation"][0] = notPermutation["keyBitPermutation"][1];
  nlohmann::json badRow = cipher.json;
  badRow["keyRows"][3] = "short";
  for (const auto &[json, name] : {std::pair{shortP, "p.json"}, std::pair{notPermutation, "perm.json"},
                                   std::pair{badRow, "rows.json"}}) {
    const std::string path = tableFile(json, name);
    Opened malformed = read(bytes, path);
    EXPECT_EQ(malformed.status, -9);
    ASSERT_EQ(malformed.errorCount(), 1);
    EXPECT_NE(std::string(malformed.error(0)->parameters).find(path), std::string::npos)
        << malformed.error(0)->parameters;
  }
  Opened missing = read(bytes, (folder_ / "absent.json").string());
  EXPECT_EQ(missing.status, -9);

  // A table that gives a key index outside 0 .. 24 refuses the file.
  const quarktest::MadeUpCipher badIndex = quarktest::makeCipher(5, 40);
  ProjectOptions badOptions;
  badOptions.cipher = &badIndex;
  Opened refused = read(buildProject(badOptions), tableFile(badIndex.json, "bad-index.json"));
  EXPECT_EQ(refused.status, -3);
}

TEST_F(QuarkProjectTest, NewerProjectsWithoutATableStopWithOneError) {
  quarktest::MadeUpCipher cipher = quarktest::makeCipher(31, 7);
  ProjectOptions options;
  options.versionLetter = 'E';
  options.cipher = &cipher;
  std::vector<uint8_t> bytes = buildProject(options);
  addKeyBlocks(&bytes, &cipher);
  EXPECT_EQ(recognize(bytes), 2048);
  Opened none = read(bytes, "");
  EXPECT_EQ(none.status, -9);
  ASSERT_EQ(none.errorCount(), 1);
  EXPECT_STREQ(none.error(0)->parameters, vkReader::kQuarkUnsupportedEncryptionText);
  // With the table the same project reads; its post-read step runs the
  // first pass of 7.0 and later, and the spread pass then refuses this
  // project, which holds no spreads.
  Opened opened = read(bytes, tableFile(cipher.json));
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.manager()->formatVersion, 2048);
  EXPECT_EQ(opened.document->postRead(0), -3);
  EXPECT_NE(opened.manager()->documentSettings.passFlags & vkReader::kQuarkPassBefore1024Ran, 0);
}

TEST_F(QuarkProjectTest, LibrariesAndTheDirectory) {
  // A library of format 1792 is not enciphered and needs no table.
  ProjectOptions library;
  library.versionLetter = 'D';
  library.kind = "LB";
  library.extraDirectoryEntries = {{201, 9}};
  Opened opened = read(buildProject(library), "");
  ASSERT_EQ(opened.status, 0);
  EXPECT_EQ(opened.manager()->formatVersion, 1792);
  EXPECT_EQ(opened.manager()->recordsEnciphered, 0);
  ASSERT_EQ(opened.manager()->layouts.size(), 1u);
  EXPECT_EQ(opened.manager()->layouts[0].chainStarts[2], 11);
  EXPECT_EQ(opened.manager()->storyIndex.size(), 2u);

  // The first id 103 stands, the last of other ids; unknown ids are ignored.
  ProjectOptions repeated = library;
  repeated.extraDirectoryEntries = {{103, 77}, {40, 5}, {40, 6}, {201, 9}, {12, 3}, {500, 1}};
  Opened directory = read(buildProject(repeated), "");
  EXPECT_NE(directory.manager()->streamDirectory[103], 77);
  EXPECT_EQ(directory.manager()->streamDirectory[40], 6);
  EXPECT_EQ(directory.manager()->streamDirectory[12], 0);
  EXPECT_EQ(directory.manager()->directoryCount, 3);

  // A count above 256 leaves the whole directory unread.
  ProjectOptions tooMany = library;
  tooMany.directoryCount = 300;
  Opened ignored = read(buildProject(tooMany), "");
  EXPECT_EQ(ignored.manager()->streamDirectory[13], 0);
  EXPECT_EQ(ignored.manager()->directoryCount, 0);

  // Without a layout stream a project has one implicit layout.
  const quarktest::MadeUpCipher cipher = quarktest::makeCipher(3, 0);
  ProjectOptions noLayouts;
  noLayouts.cipher = &cipher;
  noLayouts.withLayouts = false;
  Opened implicit = read(buildProject(noLayouts), tableFile(cipher.json));
  ASSERT_EQ(implicit.status, 0);
  ASSERT_EQ(implicit.manager()->layouts.size(), 1u);
  EXPECT_EQ(implicit.manager()->layouts[0].layoutId, vkReader::kQuarkImplicitLayoutID);
  EXPECT_EQ(implicit.manager()->layouts[0].selected, 1);
}

TEST_F(QuarkProjectTest, Format2048ProjectReadsItsSpreads) {
  quarktest::MadeUpCipher cipher = quarktest::makeCipher(2048, 11);
  Project2048 project = buildProject2048(cipher);
  addKeyBlocks(&project.bytes, &cipher);
  ASSERT_EQ(recognize(project.bytes), 2048);

  Opened none = read(project.bytes, "");
  EXPECT_EQ(none.status, -9);
  ASSERT_EQ(none.errorCount(), 1);
  EXPECT_STREQ(none.error(0)->parameters, vkReader::kQuarkUnsupportedEncryptionText);

  Opened opened = read(project.bytes, tableFile(cipher.json));
  ASSERT_EQ(opened.status, 0);
  ASSERT_EQ(opened.manager()->layouts.size(), 1u);
  EXPECT_EQ(opened.document->layoutNames(), (std::vector<std::string>{"Layout 1"}));
  EXPECT_EQ(opened.manager()->layouts[0].chainStarts[0], project.layoutBlock);
  EXPECT_EQ(opened.document->postRead(0), 0);
  for (int64_t e = 0; e < opened.errorCount(); ++e)
    ADD_FAILURE() << "error " << opened.error(e)->errorID << ": " << opened.error(e)->parameters;
  EXPECT_EQ(opened.manager()->formatVersion, 2048);
  EXPECT_EQ(opened.document->dataRec->masterSpreads->count(), 1);
  EXPECT_EQ(opened.document->dataRec->spreads->count(), 1);
  EXPECT_EQ(opened.document->dataRec->documentPreference.PageWidth, 612);
  EXPECT_EQ(opened.document->dataRec->documentPreference.PageHeight, 792);

  // The document's records: two fonts, three colours, a character and a
  // paragraph style sheet.
  vkReader::QuarkDocument *doc = opened.document.get();
  ASSERT_TRUE(doc->fontList);
  EXPECT_EQ(doc->fontList.get()->count(), 2);
  EXPECT_EQ(doc->dataRec->fontFamilies->count(), 2);
  ASSERT_NE(doc->dataRec->swatches, nullptr);
  EXPECT_EQ(doc->dataRec->swatches->count(), 3);
  auto *red = static_cast<VKColorData *>(doc->dataRec->swatches->objectForKey(21));
  ASSERT_NE(red, nullptr);
  EXPECT_STREQ(red->record.Name.get()->cString(), "Red");
  EXPECT_EQ(std::vector<double>(red->record.ColorValue, red->record.ColorValue + 4),
            (std::vector<double>{0, 100, 100, 0}));
  ASSERT_TRUE(doc->characterStyleSheets);
  EXPECT_EQ(doc->characterStyleSheets.get()->count(), 1);
  ASSERT_TRUE(doc->styleSheets);
  EXPECT_EQ(doc->styleSheets.get()->count(), 1);

  // The spread holds both text boxes (the spread's origin is the page's
  // centre), the last read first.
  auto *spread = static_cast<VKSpread *>(opened.document->dataRec->spreads->objectAtIndex(0));
  ASSERT_GE(spread->record.itemLayers.get()->count(), 1);
  auto *layer = static_cast<VKSpreadLayer *>(spread->record.itemLayers.get()->objectAtIndex(0));
  ASSERT_TRUE(layer->record.items);
  const VKArray *items = layer->record.items.get();
  ASSERT_EQ(items->count(), 2);
  std::vector<const VKPageItem *> boxes;
  for (int64_t k = 0; k < items->count(); ++k) boxes.push_back(static_cast<const VKPageItem *>(items->objectAtIndex(k)));
  for (const VKPageItem *box : boxes) EXPECT_EQ(box->record.itemKind, kVKPageItemTextFrame);
  EXPECT_DOUBLE_EQ(boxes[1]->record.geometricBounds.top, 72 - 396);
  EXPECT_DOUBLE_EQ(boxes[0]->record.geometricBounds.top, 400 - 396);
  EXPECT_DOUBLE_EQ(boxes[1]->record.geometricBounds.left, 72 - 306);

  // Both frames show the one story, its text as written and a closing return.
  const VKStoryRec *story = boxes[1]->record.storyLink.story;
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(boxes[0]->record.storyLink.story, story);
  ASSERT_TRUE(story->text);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(story->text.get()->bytes()),
                           static_cast<size_t>(story->text.get()->length() / 2)),
            std::u16string(kStoryText) + u"\r");

  // Cut and flipped copies end with a status.
  const std::string table = tableFile(cipher.json);
  auto readAll = [&](const std::vector<uint8_t> &bytes) {
    Opened damaged = read(bytes, table);
    if (damaged.status == 0) damaged.document->postRead(0);
  };
  for (size_t length = 0; length < project.bytes.size(); length += 97) {
    readAll(std::vector<uint8_t>(project.bytes.begin(), project.bytes.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  for (size_t offset = 7; offset < project.bytes.size(); offset += 23) {
    std::vector<uint8_t> flipped = project.bytes;
    flipped[offset] = static_cast<uint8_t>(flipped[offset] ^ 0x5A);
    readAll(flipped);
  }
}

}  // namespace
