// XTension data records made in the test ("II" files): layers, temporary
// layers, hyperlinks and anchors, bleed, the extensions in use, bookmarks,
// and records that cannot be read to their end.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKDefaultFlags.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/QuarkTestRecords.h"

namespace {

using quarktest::put16;
using quarktest::put32;
using quarktest::RecordProject;
using RecordBytes = std::vector<uint8_t>;

// One entry: length, tag (characters in order), 4 unused bytes, data, pad.
void addEntry(RecordBytes *record, const char tag[4], const RecordBytes &data) {
  const size_t at = record->size();
  put32(record, at, static_cast<uint32_t>(data.size()));
  record->insert(record->end(), tag, tag + 4);
  record->resize(record->size() + 4, 0);
  record->insert(record->end(), data.begin(), data.end());
  if ((record->size() & 1) != 0) record->push_back(0);
}

int32_t readRecord(RecordProject *project, int32_t source, const RecordBytes &record) {
  auto data = VKRef<VKData>::adopt(new VKData(record.data(), static_cast<int64_t>(record.size())));
  return project->document->navigation.readXTensionData(source, data.get());
}

// A version-6 layer entry (56 bytes): flags, layer number, colour, name.
RecordBytes layer1536(int16_t number, const std::string &name, uint16_t flags = 1) {
  RecordBytes entry(56, 0);
  put16(&entry, 8, flags);
  put16(&entry, 10, static_cast<uint16_t>(number));
  put16(&entry, 12, 0xFFFF);
  std::copy(name.begin(), name.end(), entry.begin() + 20);
  return entry;
}

std::vector<std::string> layerNames(const RecordProject &project) {
  std::vector<std::string> names;
  const VKBinaryDict *layers = project.document->dataRec->layers;
  for (int64_t k = 0; layers != nullptr && k < layers->count(); ++k)
    names.push_back(static_cast<VKDocLayer *>(layers->objectAtIndex(k))->record.Name->cString());
  return names;
}

TEST(QuarkXTensionTest, Layers) {
  RecordProject project({}, 1536);
  // Twelve bytes or less change nothing.
  EXPECT_EQ(readRecord(&project, -1, RecordBytes(12, 0)), 0);
  EXPECT_EQ(project.document->dataRec->layers, nullptr);

  RecordBytes first = layer1536(1, "Old");
  RecordBytes second = layer1536(2, "Text", 1);
  const RecordBytes hidden = layer1536(-1, "Hidden", 0x28);
  second.insert(second.end(), hidden.begin(), hidden.end());
  RecordBytes record;
  addEntry(&record, "QLY\x05", first);
  addEntry(&record, "QLY\x05", second);
  readRecord(&project, -1, record);
  // Each list replaces the one before.
  EXPECT_EQ(layerNames(project), (std::vector<std::string>{"Text", "Hidden"}));
  const VKBinaryDict *layers = project.document->dataRec->layers;
  const VKDocLayerRec &text = static_cast<VKDocLayer *>(layers->objectAtIndex(0))->record;
  const VKDocLayerRec &none = static_cast<VKDocLayer *>(layers->objectAtIndex(1))->record;
  EXPECT_NE(text.LayerColor, 0);
  EXPECT_EQ(none.LayerColor, 0);
  EXPECT_EQ(text.nativeValues[0], 2);
  EXPECT_TRUE(text.flags & kVKDocLayerVisible);
  EXPECT_TRUE(text.flags & kVKDocLayerPrintable);
  EXPECT_TRUE(text.flags & kVKDocLayerIgnoreWrap);
  EXPECT_FALSE(none.flags & kVKDocLayerVisible);
  EXPECT_FALSE(none.flags & kVKDocLayerPrintable);
  EXPECT_FALSE(none.flags & kVKDocLayerIgnoreWrap);
  EXPECT_NE(project.document->dataRec->ActiveLayer, 0);
}

TEST(QuarkXTensionTest, SecondByteOrderMarkGovernsLayerFields) {
  // An "II" file whose second mark says big-endian: the entry lengths stay
  // little-endian, the layer's number and colour are read big-endian.
  RecordProject project({}, 1536);
  project.manager->secondByteOrder = 0x4D4D;
  RecordBytes layer = layer1536(0, "Wide");
  const uint8_t bigFields[] = {0x01, 0x02, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00};
  std::copy(std::begin(bigFields), std::end(bigFields), layer.begin() + 10);
  RecordBytes record;
  addEntry(&record, "QLY\x05", layer);
  readRecord(&project, -1, record);
  ASSERT_EQ(layerNames(project), (std::vector<std::string>{"Wide"}));
  const VKDocLayerRec &rec =
      static_cast<VKDocLayer *>(project.document->dataRec->layers->objectAtIndex(0))->record;
  EXPECT_EQ(rec.nativeValues[0], 0x0102);
  EXPECT_EQ(rec.layerColor[0], 0x1234);
  EXPECT_EQ(rec.layerColor[1], 0);
}

TEST(QuarkXTensionTest, TemporaryLayersNeverReachTheDocument) {
  RecordProject project({}, 1024);
  // Two index entries naming strings 0 and 1, then the strings.
  RecordBytes data(6 * 2 + 8, 0);
  put16(&data, 0, 2);
  put16(&data, 6, 0);
  put16(&data, 12, 1);
  for (const std::string name : {"Back.", "Front"}) {
    data.push_back(static_cast<uint8_t>(name.size()));
    data.insert(data.end(), name.begin(), name.end());
  }
  RecordBytes record;
  addEntry(&record, "BDA\x01", data);
  addEntry(&record, "BDA\x00", RecordBytes(50, 0));
  readRecord(&project, 0, record);
  EXPECT_EQ(project.document->dataRec->layers, nullptr);
  EXPECT_EQ(project.document->dataRec->ActiveLayer, 0);
  EXPECT_TRUE(project.document->navigation.temporaryLayers().empty());
}

// The model's hyperlinks as "name -> destination text (kind, id, target)".
std::vector<std::string> hyperlinks(const RecordProject &project) {
  std::vector<std::string> out;
  const VKArray *sources = project.document->dataRec->hyperlinkSources;
  for (int64_t k = 0; sources != nullptr && k < sources->count(); ++k) {
    const VKHyperlinkSourceRec &rec =
        static_cast<VKHyperlinkSource *>(sources->objectAtIndex(k))->record;
    char name[4096];
    char text[4096];
    VKUniStrToUTF8(&rec.sourceName, name);
    VKUniStrToUTF8(&rec.destinationText, text);
    out.push_back(std::string(name) + " -> " + text + " (" + std::to_string(rec.kindValue) + ", " +
                  std::to_string(rec.targetNumber) + ", " + std::to_string(rec.destinationKey) +
                  ")");
  }
  return out;
}

// A version-1700 HYP 0 record of kind 2: per link its id, sub-kind and texts
// as C strings, and from id 1024 an anchor's 16-bit target.
RecordBytes links1700(
    const std::vector<std::tuple<int, int, std::vector<std::string>, int>> &links) {
  RecordBytes data(16, 0);
  data[0] = 2;
  for (const auto &[id, kind, texts, target] : links) {
    data.insert(data.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                             static_cast<uint8_t>(kind)});
    for (const std::string &text : texts)
      data.insert(data.end(), text.c_str(), text.c_str() + text.size() + 1);
    if (id >= 1024) data.insert(data.end(), {static_cast<uint8_t>(target), 0});
  }
  // Entries are read while more than 6 bytes are left: zeros end the list.
  data.resize(data.size() + 7, 0);
  RecordBytes record;
  addEntry(&record, "HYP\x00", data);
  return record;
}

TEST(QuarkXTensionTest, HyperlinksAndAnchorsBySource) {
  // At document level: URL hyperlinks; a named one keeps its address, an
  // unnamed one without address gets a generated name and the placeholder.
  RecordProject document({}, 1700);
  const RecordBytes urls =
      links1700({{7, 1, {"Home", "http://a.example/"}, 0}, {8, 2, {"", ""}, 0}});
  readRecord(&document, -2, urls);
  EXPECT_EQ(hyperlinks(document),
            (std::vector<std::string>{"Home -> http://a.example/ (2, 7, 7)",
                                      "Hyperlink02 -> http://example.invalid/ (2, 8, 8)"}));
  // An id a source already holds is not made twice.
  readRecord(&document, -2, urls);
  EXPECT_EQ(hyperlinks(document).size(), 2u);

  // At page level the same kind of record gives anchors: page links (3)
  // and text-anchor links (4), with targets from id 1024 (none: the model
  // numbers the link by its place).
  RecordProject page({}, 1700);
  // An unnamed page link is named after the named URL entry of its own list
  // that its target names; that entry makes no link of its own.
  readRecord(&page, 3,
             links1700({{9, 3, {"Intro"}, 0},
                        {1030, 4, {""}, 5},
                        {1031, 3, {""}, 6},
                        {1032, 3, {""}, 7},
                        {6, 1, {"Chapter"}, 0}}));
  EXPECT_EQ(
      hyperlinks(page),
      (std::vector<std::string>{"Intro ->  (0, 9, 1)", "Chapter -> Chapter (0, 1031, 6)",
                                "Hyperlink03 ->  (0, 1032, 7)", "Hyperlink04 -> .4 (0, 1030, 5)"}));

  // Before 1536: kind byte, id, byte count and text; URL links are named by
  // their number among the links collected.
  RecordProject older({}, 1024);
  RecordBytes data(16, 0);
  for (const auto &[kind, id, text] :
       {std::tuple{1, 1, "http://b.example/"}, {3, 2, "Mark"}, {1, 3, "mailto:c@example.org"}}) {
    RecordBytes entry(12, 0);
    entry[0] = static_cast<uint8_t>(kind);
    put16(&entry, 2, static_cast<uint16_t>(id));
    put32(&entry, 8, static_cast<uint32_t>(std::strlen(text) + 1));
    entry.insert(entry.end(), text, text + std::strlen(text) + 1);
    data.insert(data.end(), entry.begin(), entry.end());
  }
  RecordBytes olderRecord;
  addEntry(&olderRecord, "HYP\x00", data);
  readRecord(&older, -2, olderRecord);
  EXPECT_EQ(hyperlinks(older),
            (std::vector<std::string>{"Hyperlink 1 -> http://b.example/ (2, 1, 1)",
                                      "Hyperlink 2 -> mailto:c@example.org (2, 3, 3)",
                                      "Mark ->  (0, 2, 3)"}));
}

TEST(QuarkXTensionTest, GeneratedNamesHaveTwoDigits) {
  RecordProject project({}, 1700);
  std::vector<std::tuple<int, int, std::vector<std::string>, int>> links;
  for (int id = 1; id <= 11; ++id) links.push_back({id, 1, {"", ""}, 0});
  readRecord(&project, -2, links1700(links));
  const std::vector<std::string> made = hyperlinks(project);
  ASSERT_EQ(made.size(), 11u);
  EXPECT_EQ(made[2].substr(0, 11), "Hyperlink03");
  EXPECT_EQ(made[10].substr(0, 11), "Hyperlink11");
}

TEST(QuarkXTensionTest, BookmarksNestByTheirTags) {
  RecordProject project({}, 1792);
  RecordBytes marks;
  for (int32_t key : {10, 20, 30}) {
    const size_t at = marks.size();
    put32(&marks, at, static_cast<uint32_t>(key));
    put32(&marks, at + 4, 1);
    put16(&marks, at + 8, 'A' + key / 10);
  }
  // More opening tags than bookmarks: the scan stops at the last bookmark.
  const std::string nesting =
      "<bookmark a><Bookmark b></bookmark><bookmark c></bookmark></bookmark><bookmark d>";
  RecordBytes record;
  addEntry(&record, "BKMN", marks);
  addEntry(&record, "BKMS", RecordBytes(nesting.begin(), nesting.end()));
  readRecord(&project, -2, record);
  const VKBinaryDict *dict = project.document->dataRec->bookmarks;
  ASSERT_NE(dict, nullptr);
  auto at = [&](int32_t key) { return static_cast<VKBookmark *>(dict->objectForKey(key))->record; };
  EXPECT_EQ(at(10).level, 0);
  EXPECT_EQ(at(10).topLevel, 1);
  EXPECT_EQ(at(20).level, 1);
  EXPECT_EQ(at(30).level, 1);
  EXPECT_EQ(at(20).topLevel, 0);
  EXPECT_EQ(at(10).childCount, 2);
  ASSERT_TRUE(at(10).children);
  int32_t children[2];
  std::memcpy(children, at(10).children->bytes(), sizeof children);
  EXPECT_EQ(children[0], 20);
  EXPECT_EQ(children[1], 30);

  // Deeper nesting: each bookmark is the child of the nearest one above it
  // at one level higher, and a bookmark back at the top ends the branch.
  RecordProject deep({}, 1792);
  RecordBytes deepMarks;
  for (int32_t key : {10, 20, 30, 40, 50, 60}) {
    const size_t at = deepMarks.size();
    put32(&deepMarks, at, static_cast<uint32_t>(key));
    put32(&deepMarks, at + 4, 1);
    put16(&deepMarks, at + 8, 'A' + key / 10);
  }
  const std::string deepNesting =
      "<bookmark a><bookmark b><bookmark c></bookmark></bookmark><bookmark d></bookmark>"
      "</bookmark><bookmark e><bookmark f></bookmark></bookmark>";
  RecordBytes deepRecord;
  addEntry(&deepRecord, "BKMN", deepMarks);
  addEntry(&deepRecord, "BKMS", RecordBytes(deepNesting.begin(), deepNesting.end()));
  readRecord(&deep, -2, deepRecord);
  const VKBinaryDict *deepDict = deep.document->dataRec->bookmarks;
  ASSERT_NE(deepDict, nullptr);
  auto childrenOf = [&](int32_t key) {
    const VKBookmarkRec &record = static_cast<VKBookmark *>(deepDict->objectForKey(key))->record;
    std::vector<int32_t> keys(static_cast<size_t>(record.childCount));
    if (!keys.empty())
      std::memcpy(keys.data(), record.children->bytes(), keys.size() * sizeof(int32_t));
    return keys;
  };
  EXPECT_EQ(childrenOf(10), (std::vector<int32_t>{20, 40}));
  EXPECT_EQ(childrenOf(20), (std::vector<int32_t>{30}));
  EXPECT_EQ(childrenOf(30), std::vector<int32_t>{});
  EXPECT_EQ(childrenOf(40), std::vector<int32_t>{});
  EXPECT_EQ(childrenOf(50), (std::vector<int32_t>{60}));
}

TEST(QuarkXTensionTest, UnreadableEntriesEndTheRecord) {
  struct Case {
    const char *what;
    int32_t version;
    RecordBytes data;
    int64_t warnings;
  };
  RecordBytes unhandledKind(40, 0);
  unhandledKind[0] = 9;  // a kind the version does not know: entries cannot be walked
  RecordBytes negativeCount(40, 0);
  put32(&negativeCount, 24, 0xFFFFFFF0u);
  RecordBytes wideTooLong(40, 0);
  wideTooLong[0] = 3;
  put32(&wideTooLong, 19, 5000);
  const Case cases[] = {
      {"unhandled kind from 1536", 1536, unhandledKind, 1},
      {"negative count before 1536", 1024, negativeCount, 0},
      {"text count above 1024 from 1792", 1792, wideTooLong, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RecordProject project({}, c.version);
    RecordBytes record;
    addEntry(&record, "HYP\x00", c.data);
    // A later entry is not reached after a warning.
    addEntry(&record, "QLY\x05", layer1536(1, "After"));
    readRecord(&project, -2, record);
    EXPECT_TRUE(hyperlinks(project).empty());
    EXPECT_EQ(project.errorCount(), c.warnings);
    EXPECT_EQ(layerNames(project).size(), c.warnings == 0 ? 1u : 0u);
  }
  // An entry whose length runs past the record ends it.
  RecordProject project({}, 1536);
  RecordBytes record;
  addEntry(&record, "QLY\x05", layer1536(1, "Cut"));
  put32(&record, 0, 400);
  readRecord(&project, -2, record);
  EXPECT_EQ(project.document->dataRec->layers, nullptr);
}

TEST(QuarkXTensionTest, BleedExtensionsAndBookmarks) {
  RecordProject project({}, 1792);
  RecordBytes bleed(12 + 32, 0);
  put16(&bleed, 2, 1);
  put32(&bleed, 4, 1);
  std::memcpy(bleed.data() + 12, "XPTR", 4);
  put32(&bleed, 20, 2);
  put32(&bleed, 24, 9 << 16);
  put32(&bleed, 28, 1 << 16);
  RecordBytes bookmarks;
  put32(&bookmarks, 0, 77);
  put32(&bookmarks, 4, 2);
  put16(&bookmarks, 8, 'O');
  put16(&bookmarks, 10, 'K');
  RecordBytes record;
  addEntry(&record, "LBAX", bleed);
  addEntry(&record, "BKMN", bookmarks);
  readRecord(&project, -2, record);
  const VKDocumentPreference &preference = project.document->dataRec->documentPreference;
  EXPECT_DOUBLE_EQ(preference.DocumentBleedTopOffset, 9);
  EXPECT_DOUBLE_EQ(preference.DocumentBleedOutsideOrRightOffset, 9);
  EXPECT_TRUE(preference.flags & VKDocumentPreference::kDocumentBleedUniformSize);
  const VKBinaryDict *marks = project.document->dataRec->bookmarks;
  ASSERT_NE(marks, nullptr);
  const auto *mark = static_cast<VKBookmark *>(marks->objectForKey(77));
  ASSERT_NE(mark, nullptr);
  EXPECT_STREQ(mark->record.Name->cString(), "OK");

  // The extension name is compared exactly.
  for (const auto &[name, arabic] : {std::pair{"Arabic XT", true}, {"arabic xt", false}}) {
    SCOPED_TRACE(name);
    RecordProject extensions({}, 1536);
    RecordBytes list(40, 0);
    std::memcpy(list.data(), "ABCD", 4);
    std::memcpy(list.data() + 4, name, std::strlen(name));
    RecordBytes entry;
    addEntry(&entry, "QRQX", list);
    readRecord(&extensions, -2, entry);
    EXPECT_EQ((extensions.document->dataRec->documentFlags & kVKDocumentFlagArabic) != 0, arabic);
    EXPECT_EQ(extensions.document->rightToLeftText, arabic);
  }
}

// Index entries of version 6: flags (level - 1 in bits 2-3, at least 256),
// id, -1, parent id (-2 at the first level), the text and, with flag bit 1,
// the sort text, each padded to even.
RecordBytes indexEntry(int level, int16_t id, int16_t parent, const std::string &text) {
  RecordBytes entry(8, 0);
  put16(&entry, 0, 0x100 | static_cast<uint32_t>((level - 1) << 2));
  put16(&entry, 2, static_cast<uint16_t>(id));
  put16(&entry, 4, 0xFFFF);
  put16(&entry, 6, static_cast<uint16_t>(parent));
  entry.insert(entry.end(), text.c_str(), text.c_str() + text.size() + 1);
  if ((entry.size() & 1) != 0) entry.push_back(0);
  return entry;
}

TEST(QuarkXTensionTest, IndexTopicsFollowTheFirstChild) {
  RecordProject project({}, 1536);
  RecordBytes entries;
  for (const RecordBytes &entry :
       {indexEntry(1, 1, -2, "Animals"), indexEntry(2, 2, 1, "Cats"), indexEntry(2, 3, 1, "Dogs"),
        indexEntry(3, 4, 2, "Lions"), indexEntry(2, 5, 9, "Lost"), indexEntry(1, 6, -2, "Plants"),
        indexEntry(2, 7, 8, "Loop"), indexEntry(2, 8, 7, "Back")}) {
    entries.insert(entries.end(), entry.begin(), entry.end());
  }
  entries.resize(entries.size() + 10, 0);  // flags below 256 end the list
  RecordBytes record;
  addEntry(&record, "IND\x00", entries);
  readRecord(&project, -2, record);

  const VKBinaryDict *indexes = project.document->dataRec->indexTopics;
  ASSERT_NE(indexes, nullptr);
  ASSERT_EQ(indexes->count(), 1);
  const auto *index = static_cast<VKTopicIndex *>(indexes->objectAtIndex(0));
  const std::string prefix = "u" + std::to_string(index->record.Self);
  std::vector<std::string> selves;
  for (int64_t k = 0; k < index->record.topics->count(); ++k) {
    const auto *topic = static_cast<VKTopic *>(index->record.topics->objectAtIndex(k));
    const auto *text = static_cast<VKTopicStr *>(topic->record.texts->objectAtIndex(0));
    selves.push_back(std::to_string(text->record.values[1]) + " " + text->record.Self->cString());
  }
  // Dogs (a second child) and Lost (no parent) are never reached.
  EXPECT_EQ(selves, (std::vector<std::string>{"1 " + prefix + "TopicnAnimals",
                                              "2 " + prefix + "TopicnAnimalsTopicnCats",
                                              "3 " + prefix + "TopicnAnimalsTopicnCatsTopicnLions",
                                              "1 " + prefix + "TopicnPlants"}));
  EXPECT_EQ(project.errorCount(), 0);
}

TEST(QuarkXTensionTest, IndexTopicCycleEndsWithAWarning) {
  RecordProject project({}, 1536);
  RecordBytes entries;
  for (const RecordBytes &entry :
       {indexEntry(1, 1, -2, "Top"), indexEntry(2, 2, 1, "A"), indexEntry(3, 1, 2, "Again")})
    entries.insert(entries.end(), entry.begin(), entry.end());
  entries.resize(entries.size() + 10, 0);
  RecordBytes record;
  addEntry(&record, "IND\x00", entries);
  readRecord(&project, -2, record);
  const auto *index =
      static_cast<VKTopicIndex *>(project.document->dataRec->indexTopics->objectAtIndex(0));
  EXPECT_EQ(index->record.topics->count(), 2);
  EXPECT_EQ(project.errorCount(), 1);
}

// The build settings: format and flags from the option bytes, and each
// style-sheet id naming the first style-name record with that id.
TEST(QuarkXTensionTest, IndexOptionsNameTheirStyles) {
  RecordProject project({}, 1536);
  RecordBytes index = indexEntry(1, 1, -2, "Topic");
  index.resize(index.size() + 10, 0);
  RecordBytes settings(16, 0);
  settings[1] = 1;
  settings[2] = 1;
  settings[3] = 1;
  const int16_t ids[5] = {7, 3, 99, 3, 5};
  for (int k = 0; k < 5; ++k) put16(&settings, 6 + 2 * k, static_cast<uint16_t>(ids[k]));
  RecordBytes levels(5 * 68, 0);
  const std::tuple<int16_t, std::string> named[5] = {
      {3, "Level A"}, {7, "Heads"}, {3, "Second"}, {5, "Five"}, {0, "None"}};
  for (int k = 0; k < 5; ++k) {
    put16(&levels, 68 * k + 2, static_cast<uint16_t>(std::get<0>(named[k])));
    const std::string &text = std::get<1>(named[k]);
    std::copy(text.begin(), text.end(), levels.begin() + 68 * k + 4);
  }
  RecordBytes record;
  addEntry(&record, "IND\x00", index);
  addEntry(&record, "IND\x01", settings);
  addEntry(&record, "IND\x02", levels);
  readRecord(&project, -2, record);

  const VKIndexOptions &options = project.document->dataRec->indexOptions;
  EXPECT_EQ(options.IndexFormat, 1);
  EXPECT_EQ(options.flags, VKIndexOptions::kReplaceExistingIndex |
                               VKIndexOptions::kIncludeBookDocuments |
                               VKIndexOptions::kIncludeSectionHeadings);
  const auto name = [](const VKString *text) {
    return text != nullptr ? std::string(text->cString()) : std::string("<unset>");
  };
  EXPECT_EQ(name(options.SectionHeadingStyle), "Heads");
  EXPECT_EQ(name(options.Level1Style), "Level A");
  EXPECT_EQ(name(options.Level2Style), "<unset>");
  EXPECT_EQ(name(options.Level3Style), "Level A");
  EXPECT_EQ(name(options.Level4Style), "Five");
}

// Damaged records: every prefix and byte flips of records holding each kind
// of entry, for each generation and source, are read without a fault.
TEST(QuarkXTensionTest, DamagedRecordsAreReadWithinTheirBytes) {
  RecordBytes record;
  addEntry(&record, "QLY\x05", layer1536(1, "Layer"));
  RecordBytes temporary(20, 0);
  put16(&temporary, 0, 2);
  temporary.insert(temporary.end(), {3, 'a', 'b', '.', 1, 'c'});
  addEntry(&record, "BDA\x01", temporary);
  addEntry(&record, "BDA\x00", RecordBytes(50, 1));
  const RecordBytes links =
      links1700({{7, 3, {"Home", "http://a.example/"}, 0}, {1030, 4, {"x"}, 5}});
  record.insert(record.end(), links.begin(), links.end());
  addEntry(&record, "HYP\x03", {1, 0, 0, 0, 5, 0});
  RecordBytes index = indexEntry(1, 1, -2, "Topic");
  index.resize(index.size() + 10, 0);
  addEntry(&record, "IND\x00", index);
  addEntry(&record, "IND\x01", RecordBytes(16, 2));
  addEntry(&record, "IND\x02", RecordBytes(720, 3));
  RecordBytes marks;
  put32(&marks, 0, 1);
  put32(&marks, 4, 3);
  marks.resize(20, 'a');
  addEntry(&record, "BKMN", marks);
  const std::string nesting = "<bookmark ></bookmark>";
  addEntry(&record, "BKMS", RecordBytes(nesting.begin(), nesting.end()));
  RecordBytes bleed(44, 0);
  put16(&bleed, 2, 1);
  put32(&bleed, 4, 1);
  std::memcpy(bleed.data() + 12, "XPTR", 4);
  addEntry(&record, "LBAX", bleed);
  RecordBytes guides(38, 0);
  guides[7] = 1;
  addEntry(&record, "CKUg", guides);
  RecordBytes extensions(40, 0);
  extensions[4] = 40;
  addEntry(&record, "QRQX", extensions);
  addEntry(&record, "QCOS", RecordBytes(8, 4));

  std::mt19937 random(86);
  for (const int32_t version : {1024, 1536, 1792, 2048}) {
    for (const int32_t source : {-2, -1, 0, 2}) {
      SCOPED_TRACE(std::to_string(version) + " " + std::to_string(source));
      for (size_t length = 0; length <= record.size(); length += 7) {
        RecordProject project({}, version);
        readRecord(
            &project, source,
            RecordBytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length)));
      }
      for (int round = 0; round < 40; ++round) {
        RecordBytes flipped = record;
        for (int k = 0; k < 8; ++k)
          flipped[random() % flipped.size()] ^= static_cast<uint8_t>(1 + random() % 255);
        RecordProject project({}, version);
        project.manager->secondByteOrder = 0x4D4D;
        readRecord(&project, source, flipped);
      }
    }
  }
}

// Table and cell styles of the table extension (from version 3840), numbers
// as stored: one cell style, one table style with a header-row rule and a
// grid of one row of two cells.
TEST(QuarkXTensionTest, TableAndCellStyles) {
  RecordBytes data(28, 0);
  put32(&data, 24, 1);
  RecordBytes cell(568, 0);
  put32(&cell, 0, 0x51);
  put32(&cell, 20, 540);
  put32(&cell, 28, 7);       // the first stroke's colour id
  put16(&cell, 28 + 18, 4);  // its line-style code, mapped to 8
  put16(&cell, 28 + 42, 8);  // its gap code, mapped to 5
  put32(&cell, 380, 11);
  put32(&cell, 384, 12);
  put16(&cell, 394, 9);  // mapped to 4
  for (int k = 0; k < 30; ++k) cell[538 + k] = static_cast<uint8_t>(k + 1);
  data.insert(data.end(), cell.begin(), cell.end());
  put32(&data, data.size(), 1);
  RecordBytes table(1978, 0);
  put32(&table, 16, 1978 - 24);
  put32(&table, 24, 0x77);
  put32(&table, 32, 957 + 538 - 38);
  put32(&table, 44, 3);       // the first stroke's colour id
  put32(&table, 957, 12);     // a header-row rule
  put32(&table, 957 + 4, 5);  // its first stroke's colour id
  table[1495] = 2;
  put32(&table, 1523 + 64, 8);
  put32(&table, 1523 + 8, 1);
  put32(&table, 1523 + 36, 2);
  put32(&table, 1659 + 34, 0x51);
  put32(&table, 1761 + 34, 0x52);
  data.insert(data.end(), table.begin(), table.end());
  RecordBytes record;
  addEntry(&record, "SMVT", data);

  RecordProject older({}, 3584);
  readRecord(&older, -2, record);
  EXPECT_FALSE(older.document->tableStyles.tableStyles.has_value());

  RecordProject project({}, 3840);
  readRecord(&project, -2, record);
  ASSERT_TRUE(project.document->tableStyles.cellStyles.has_value());
  ASSERT_EQ(project.document->tableStyles.cellStyles->size(), 1u);
  const std::vector<uint8_t> &cellStyle = project.document->tableStyles.cellStyles->front();
  ASSERT_EQ(cellStyle.size(), 270u);
  auto load = [](const std::vector<uint8_t> &bytes, size_t at, size_t size) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, size);
    return value;
  };
  EXPECT_EQ(load(cellStyle, 0, 4), 0x51);
  EXPECT_EQ(load(cellStyle, 8, 4), 7);
  EXPECT_EQ(load(cellStyle, 8 + 18, 4), 8);
  EXPECT_EQ(load(cellStyle, 8 + 32, 4), 5);
  EXPECT_EQ(load(cellStyle, 224, 4), 12);
  EXPECT_EQ(load(cellStyle, 234, 2), 4);
  EXPECT_EQ(load(cellStyle, 236, 4), 11);
  EXPECT_EQ(cellStyle[240], 1);
  EXPECT_EQ(cellStyle[269], 30);

  ASSERT_EQ(project.document->tableStyles.tableStyles->size(), 1u);
  const vkReader::QuarkTableStyle &style = project.document->tableStyles.tableStyles->front();
  ASSERT_EQ(style.record.size(), 578u);
  EXPECT_EQ(load(style.record, 0, 4), 0x77);
  EXPECT_EQ(load(style.record, 12, 4), 3);
  ASSERT_EQ(style.regionRules.size(), 1u);
  EXPECT_EQ(style.regionRules[0].size(), 888u);
  EXPECT_EQ(load(style.regionRules[0], 0, 4), 15);
  EXPECT_EQ(load(style.regionRules[0], 13, 4), 5);
  ASSERT_EQ(style.cellRecords.size(), 2u);
  EXPECT_EQ(load(style.cellRecords[1], 34, 4), 0x52);

  // Every prefix of the entry is read within its bytes.
  for (size_t length = 12; length < record.size(); length += 13) {
    RecordProject cut({}, 3840);
    RecordBytes prefix(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
    put32(&prefix, 0, static_cast<uint32_t>(length - 12));
    readRecord(&cut, -2, prefix);
  }
}

// Page links point at the page their go-to-page target names, page 1
// without one.
TEST(QuarkXTensionTest, PageLinksResolveToPages) {
  RecordProject project({}, 1700);
  RecordBytes record = links1700({{9, 3, {"First"}, 0}, {1030, 3, {"Second"}, 5}});
  addEntry(&record, "HYP\x03", {0, 0, 0, 0, 0, 5});
  readRecord(&project, 2, record);
  vkReader::QuarkDocument *document = project.document.get();
  VKAddSpread(document);
  VKAddSpread(document);
  int32_t pages[2] = {};
  for (int k = 0; k < 2; ++k) {
    const auto *spread = static_cast<VKSpread *>(document->dataRec->spreads->objectAtIndex(k));
    pages[k] = static_cast<VKPageItem *>(spread->record.pageLayer->record.items->objectAtIndex(0))
                   ->record.Self;
  }
  ASSERT_NE(pages[0], pages[1]);
  document->navigation.resolveHyperlinkPages();
  const VKArray *destinations = document->dataRec->hyperlinkDestinations;
  ASSERT_EQ(destinations->count(), 2);
  EXPECT_EQ(
      static_cast<VKHyperlinkDestination *>(destinations->objectAtIndex(0))->record.DestinationPage,
      pages[0]);
  EXPECT_EQ(
      static_cast<VKHyperlinkDestination *>(destinations->objectAtIndex(1))->record.DestinationPage,
      pages[1]);
}

}  // namespace
