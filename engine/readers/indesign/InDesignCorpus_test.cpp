// The InDesign reader on the shared sample documents: recognition, the
// container's structure, every object's packets, version texts, path
// geometry against the IDML twins, and damaged copies.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKReadingObserver.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/readers/indesign/InDesignStructureDump.h"
#include "engine/readers/indesign/VKRecognizeInDesign.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using vkReader::InDesignDocument;

// Runs the InDesign reader over the shared sample documents and compares the results with fixed
// numbers, with the IDML packages of the same documents and with the output of external tools.
// Most tests load a file into memory, open it through openBytes and then query the file manager or
// call read, which fills the document's data record. Damaged copies are made by changing or
// cutting the bytes before opening. Tests that need a sample or unzip are skipped when it is
// absent, and counters at the end of several loops guard against a pass in which nothing was
// compared.
std::vector<uint8_t> fileBytes(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
}

// Keeps the stream together with the document, because the tests go on reading objects long after
// openBytes has returned.
struct OpenedDocument {
  VKRef<InDesignDocument> document;
  VKRef<VKInputStream> stream;
};

OpenedDocument openBytes(const std::vector<uint8_t> &bytes) {
  OpenedDocument opened;
  opened.document = VKRef<InDesignDocument>::adopt(InDesignDocument::create(nullptr, nullptr));
  opened.stream = VKRef<VKInputStream>::adopt(new VKInputStream(
      bytes.data(), static_cast<int64_t>(bytes.size()), kVKByteOrderLittleEndian));
  // This is an EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
  // value. The same holds for the other helpers here.
  EXPECT_EQ(opened.document->openFile(opened.stream.get()), 0);
  // The result is not needed here; callers that want the step count can call prepareToRead again.
  opened.document->prepareToRead();
  return opened;
}

// The comparison operator lets whole lists be compared in one check, and PrintTo makes a mismatch
// readable in the test output.
struct ErrorEntry {
  int32_t level;
  int32_t id;
  std::string text;
  bool operator==(const ErrorEntry &) const = default;
  friend void PrintTo(const ErrorEntry &entry, std::ostream *out) {
    *out << "{" << entry.level << ", " << entry.id << ", \"" << entry.text << "\"}";
  }
};

// A document without an error array gives an empty list, so "no errors" can be compared like any
// other result. The array holds untyped objects, hence the cast.
std::vector<ErrorEntry> corpusErrorsOf(InDesignDocument *document) {
  std::vector<ErrorEntry> entries;
  if (const VKArray *errors = document->dataRec->errors) {
    for (int64_t index = 0; index < errors->count(); ++index) {
      const auto *error =
          static_cast<const vkReader::VKDocumentError *>(errors->objectAtIndex(index));
      EXPECT_EQ(error->type, 0);
      entries.push_back({error->level, error->errorID, error->parameters});
    }
  }
  return entries;
}

TEST(InDesignCorpus, RecognitionOfEveryCorpusFile) {
  const fs::path folder = ardix::testing::corpusDirectory();
  ARDIX_REQUIRE_SHARED(folder / "indd");
  // The codes are major * 256 plus minor * 16, so 1872 is version 7.5 and 2560 is version 10.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"exiftool-InDesign.indd", 768},
      {"jorisros-IDMLlib-example.indd", 2048},
      {"simpleidml-4-pages.indd", 1872},
      {"simpleidml-article-1photo.indd", 2560},
  };
  int checked = 0;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    auto path = VKRef<VKFilePath>::adopt(new VKFilePath(entry.path().string(), false, false));
    auto stream = VKRef<VKInputStream>::adopt(path->openInputStream());
    ASSERT_TRUE(stream) << entry.path();
    // Files that are not in the list must be refused with -1, so adding a readable INDD sample to
    // the folder requires an entry above.
    int32_t wanted = -1;
    for (const auto &[name, code] : expected) {
      if (entry.path().filename() == name) wanted = code;
    }
    EXPECT_EQ(VKRecognizeInDesign(stream.get(), 0), wanted) << entry.path();
    ++checked;
  }
  // More than the four listed files must have been seen, so at least one refusal was tested too.
  EXPECT_GT(checked, 4);
}

struct TwinCase {
  const char *file;
  int32_t spreads;
  int32_t masterSpreads;
  int32_t pages;
  int32_t stories;
  const char *domVersion;
  const char *product;
  // Tag records whose object has no data, and objects that end with a
  // status (id by class), as the files hold them.
  int objectsWithoutData;
};

class InDesignTwins : public ::testing::TestWithParam<TwinCase> {};

TEST_P(InDesignTwins, StructureVersionAndObjectsMatchTheTwin) {
  const TwinCase &twin = GetParam();
  const fs::path file = ardix::testing::corpusFile(std::string("indd/") + twin.file);
  ARDIX_REQUIRE_SHARED(file);
  const std::vector<uint8_t> bytes = fileBytes(file);
  OpenedDocument opened = openBytes(bytes);
  InDesignDocument *document = opened.document.get();
  vkReader::InDesignFileMgr *manager = document->fileMgr();
  EXPECT_EQ(document->objectByteOrder(), kVKByteOrderLittleEndian);
  // The counters are already filled by opening and preparing, before read is called.
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountSpreads), twin.spreads);
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountMasterSpreads), twin.masterSpreads);
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountPages), twin.pages);
  EXPECT_EQ(manager->classCounter(vkReader::kIDCountStories), twin.stories);
  EXPECT_TRUE(manager->containerErrors().empty());
  ASSERT_NE(document->objects().documentObject(), nullptr);
  ASSERT_NE(document->objects().resourcesObject(), nullptr);

  int withoutData = 0;
  // Goes through each tag record and not just the objects that read uses, so classes the reader
  // otherwise ignores are checked for sound packets as well.
  for (const vkReader::IDTagRecord &record : manager->tagRecords()) {
    auto object = VKRef<IDMarkerPacket>::adopt(manager->readObject(record.objectId, false));
    if (!object) {
      ++withoutData;
      continue;
    }
    // Objects of class 297 are an exception in these files: they give one packet and then stop at
    // an invalid head. Any other class has to end with status 0.
    if (record.classCode == 297) {
      EXPECT_EQ(object->readStatus(), kIDInvalidPacketHead) << record.objectId;
      EXPECT_EQ(object->count(), 1);
      continue;
    }
    EXPECT_EQ(object->readStatus(), 0) << record.objectId << " class " << record.classCode;
  }
  EXPECT_EQ(withoutData, twin.objectsWithoutData);

  // Reading must not add errors, even though the loop above found objects without data or with a
  // status.
  EXPECT_EQ(document->read(), 0);
  EXPECT_EQ(corpusErrorsOf(document), std::vector<ErrorEntry>{});
  ASSERT_NE(document->dataRec->domVersion, nullptr);
  EXPECT_STREQ(document->dataRec->domVersion->cString(), twin.domVersion);
  ASSERT_NE(document->dataRec->productVersion, nullptr);
  EXPECT_STREQ(document->dataRec->productVersion->cString(), twin.product);
  EXPECT_NE(document->dataRec->textDefaults, nullptr);
  EXPECT_NE(document->dataRec->stockColors, nullptr);
}

// The numbers are spreads, master spreads, pages and stories, followed by the two version texts
// and the count of tags without data.
INSTANTIATE_TEST_SUITE_P(
    Files, InDesignTwins,
    ::testing::Values(TwinCase{"jorisros-IDMLlib-example.indd", 1, 1, 3, 2, "8.0", "8.0(370)", 1},
                      TwinCase{"simpleidml-4-pages.indd", 3, 1, 6, 5, "7.5", "7.5(142)", 1},
                      TwinCase{"simpleidml-article-1photo.indd", 1, 1, 3, 4, "10.0", "10.0(70)",
                               0}));

// Collects the status texts of a read.
class TextRecorder : public VKReadingObserver {
 public:
  void readingProgress(uint16_t) override {}
  void readingProgressText(const char *text) override {
    // A std::string must not be built from a null pointer, so null is recorded as an empty text.
    texts.emplace_back(text != nullptr ? text : "");
  }
  // Returning true here would ask the reader to stop early, and the list of texts would be
  // incomplete.
  bool readingShouldStop() override { return false; }
  std::vector<std::string> texts;
};

// Each document spread is announced by its number; master spreads are not.
TEST(InDesignCorpus, SpreadProgressTexts) {
  const fs::path file = ardix::testing::corpusFile("indd/simpleidml-4-pages.indd");
  ARDIX_REQUIRE_SHARED(file);
  const std::vector<uint8_t> bytes = fileBytes(file);
  OpenedDocument opened = openBytes(bytes);
  TextRecorder recorder;
  opened.document->conversionObserver = &recorder;
  ASSERT_EQ(opened.document->read(), 0);
  // The recorder is declared after the document and so is destroyed before it; clearing the
  // pointer keeps the document from holding a dead observer.
  opened.document->conversionObserver = nullptr;
  std::vector<std::string> spreads;
  for (const std::string &text : recorder.texts) {
    // A search from the end that may match only at position 0 is a test for a prefix. Other status
    // texts are left out.
    if (text.rfind("Reading Page Spread", 0) == 0) spreads.push_back(text);
  }
  EXPECT_EQ(spreads, (std::vector<std::string>{"Reading Page Spread (1 of 3)...",
                                               "Reading Page Spread (2 of 3)...",
                                               "Reading Page Spread (3 of 3)..."}));
  // The document has four pages, while the class counter for the same file gives 6, so the two
  // numbers must not be mixed up.
  EXPECT_EQ(opened.document->dataRec->pageCount, 4);
}

TEST(InDesignCorpus, SizeAndTimesOfTheSourceFile) {
  const fs::path file = ardix::testing::corpusFile("indd/simpleidml-4-pages.indd");
  ARDIX_REQUIRE_SHARED(file);
  auto path = VKRef<VKFilePath>::adopt(new VKFilePath(file.string(), false, false));
  // Size, time and type come from the path alone: no stream is opened in this test. The source
  // path is the same object that was passed in, not a copy.
  auto document = VKRef<InDesignDocument>::adopt(InDesignDocument::create(path.get(), nullptr));
  EXPECT_EQ(document->dataRec->documentType, 2u);
  EXPECT_EQ(document->dataRec->fileSize, static_cast<int64_t>(fs::file_size(file)));
  EXPECT_NE(document->dataRec->fileModificationTime, 0u);
  EXPECT_EQ(document->dataRec->sourcePath, path.get());
  EXPECT_EQ(document->damagedFlags()[2], 1);
  EXPECT_EQ(document->damagedFlags()[0], 0);
}

TEST(InDesignCorpus, TruncatedBigEndianFileFailsAfterRecovery) {
  const fs::path file = ardix::testing::corpusFile("indd/exiftool-InDesign.indd");
  ARDIX_REQUIRE_SHARED(file);
  OpenedDocument opened = openBytes(fileBytes(file));
  EXPECT_EQ(opened.document->objectByteOrder(), 0x4D4D);
  // The result and both errors equal those of a file with a broken signature, but here the
  // signature is intact and the container itself reports errors.
  EXPECT_EQ(opened.document->read(), -3);
  EXPECT_EQ(corpusErrorsOf(opened.document.get()),
            (std::vector<ErrorEntry>{{3, 1, ""}, {4, 1, ""}}));
  EXPECT_FALSE(opened.document->fileMgr()->containerErrors().empty());
}

TEST(InDesignCorpus, DamagedRootRecoversThroughRootSix) {
  const fs::path file = ardix::testing::corpusFile("indd/jorisros-IDMLlib-example.indd");
  ARDIX_REQUIRE_SHARED(file);
  std::vector<uint8_t> bytes = fileBytes(file);
  OpenedDocument original = openBytes(bytes);
  // Byte 936 holds the root page number in this file. The check makes sure of that before the
  // value is changed, so another sample would fail here and not further down in a confusing way.
  ASSERT_EQ(bytes[936], 6);
  bytes[936] = 7;
  // The first document was opened and counted before the byte changed, so its counters serve as
  // the reference.
  OpenedDocument damaged = openBytes(bytes);
  EXPECT_EQ(damaged.document->read(), 0);
  EXPECT_EQ(corpusErrorsOf(damaged.document.get()),
            (std::vector<ErrorEntry>{{3, 1, ""}, {1, 3, "Recovery Percentage is Unknown"}}));
  vkReader::InDesignFileMgr *recovered = damaged.document->fileMgr();
  EXPECT_EQ(recovered->currentRoot(), 6);
  // Recovery reads the records again. Equal counters and an equal number of tag records show that
  // nothing was lost and nothing was counted twice.
  for (int counter = 0; counter < vkReader::kIDClassCounterCount; ++counter) {
    EXPECT_EQ(recovered->classCounter(counter), original.document->fileMgr()->classCounter(counter))
        << counter;
  }
  EXPECT_EQ(recovered->tagRecords().size(), original.document->fileMgr()->tagRecords().size());
  for (int flag = 0; flag < 4; ++flag) EXPECT_EQ(damaged.document->damagedFlags()[flag], 1);
}

// The PathGeometry of every page item of an IDML package, by the object id
// its Self names ("u1c4" is 0x1c4): the points and PathOpen of each path.
struct TwinPath {
  std::vector<std::array<double, 6>> points;  // anchor, left, right
  bool open = false;
};

// The value of name="..." inside text, empty when absent.
std::string attributeValue(const std::string &text, const std::string &name) {
  // The leading space keeps a name from matching the end of a longer one, so "Name" does not find
  // "AppliedName". The 3 below stands for the space, the equals sign and the opening quote.
  const size_t at = text.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const size_t begin = at + name.size() + 3;
  return text.substr(begin, text.find('"', begin) - begin);
}

std::map<int32_t, std::vector<TwinPath>> twinGeometry(const fs::path &idml) {
  std::map<int32_t, std::vector<TwinPath>> items;
  const std::string listing = ardix::testing::toolOutput("unzip -Z1 '" + idml.string() + "'");
  std::istringstream names(listing);
  std::string name;
  while (std::getline(names, name)) {
    // Page items are taken from the spreads and master spreads of the package; its other entries
    // are skipped.
    if (name.rfind("Spreads/", 0) != 0 && name.rfind("MasterSpreads/", 0) != 0) continue;
    const std::string xml =
        ardix::testing::toolOutput("unzip -p '" + idml.string() + "' '" + name + "'");
    size_t at = 0;
    while ((at = xml.find("<PathGeometry>", at)) != std::string::npos) {
      const size_t end = xml.find("</PathGeometry>", at);
      // The owner is the nearest element before it with a Self.
      const size_t self = xml.rfind(" Self=\"u", at);
      // The text searched for has 8 characters, so the digits start at self + 8. The number ends
      // at the closing quote, where stol stops: "u1c4" gives 452.
      const int32_t id = static_cast<int32_t>(std::stol(xml.substr(self + 8, 16), nullptr, 16));
      std::vector<TwinPath> paths;
      size_t geometry = at;
      // Both inner loops compare with the end of their enclosing element, since find would
      // otherwise run on into the next path or the next page item.
      while ((geometry = xml.find("<GeometryPathType ", geometry)) != std::string::npos &&
             geometry < end) {
        const size_t geometryEnd = xml.find("</GeometryPathType>", geometry);
        TwinPath twin;
        // The attribute is looked for in the first 64 characters, which keeps the search near the
        // start tag. A path without PathOpen counts as closed.
        twin.open = attributeValue(xml.substr(geometry, 64), "PathOpen") == "true";
        size_t point = geometry;
        while ((point = xml.find("<PathPointType ", point)) != std::string::npos &&
               point < geometryEnd) {
          const std::string tag = xml.substr(point, xml.find('>', point) - point);
          // The values start as zeros, so a point that lacks one of the attributes keeps 0, 0 for
          // it.
          std::array<double, 6> values{};
          size_t slot = 0;
          for (const char *attribute : {"Anchor", "LeftDirection", "RightDirection"}) {
            std::istringstream pair(attributeValue(tag, attribute));
            pair >> values[slot] >> values[slot + 1];
            slot += 2;
          }
          twin.points.push_back(values);
          // Moves one character on, because the search would otherwise find the same point again
          // and never end.
          ++point;
        }
        paths.push_back(twin);
        geometry = geometryEnd;
      }
      items[id] = paths;
      at = end;
    }
  }
  return items;
}

TEST(InDesignCorpus, PathGeometryEqualsTheTwins) {
  // The shell prints the location of the tool when it is installed and nothing when it is not.
  if (ardix::testing::toolOutput("command -v unzip").empty())
    GTEST_SKIP() << "unzip is not installed";
  int compared = 0;
  for (const char *stem :
       {"jorisros-IDMLlib-example", "simpleidml-4-pages", "simpleidml-article-1photo"}) {
    SCOPED_TRACE(stem);
    const fs::path indd = ardix::testing::corpusFile(std::string("indd/") + stem + ".indd");
    const fs::path idml = ardix::testing::corpusFile(std::string("idml/") + stem + ".idml");
    ARDIX_REQUIRE_SHARED(indd);
    const std::map<int32_t, std::vector<TwinPath>> twins = twinGeometry(idml);
    ASSERT_FALSE(twins.empty());
    OpenedDocument opened = openBytes(fileBytes(indd));
    for (const auto &[id, paths] : twins) {
      auto object = VKRef<IDMarkerPacket>::adopt(opened.document->fileMgr()->readObject(id, false));
      IDPacket *packet =
          vkReader::InDesignFileMgr::packetOfObject(object.get(), vkInDesignPacket::kPathGeometry);
      // An id that the INDD file does not hold gives a null object, then a null packet, and ends
      // here. Such items are passed over and not counted.
      if (!vkReader::IDObjectAccess::hasPacketData(packet)) continue;
      SCOPED_TRACE(id);
      // With the identity matrix the points stay in the item's own coordinates, which is how the
      // IDML file writes them.
      VKMatrix identity;
      auto shape = VKRef<VKShape>::adopt(
          opened.document->paths().readPathGeometry(packet->data.get(), &identity));
      ASSERT_TRUE(shape);
      ASSERT_EQ(shape->record.pathCount, static_cast<int32_t>(paths.size()));
      for (size_t index = 0; index < paths.size(); ++index) {
        const auto *path = static_cast<const VKPath *>(
            shape->record.paths->objectAtIndex(static_cast<int64_t>(index)));
        EXPECT_EQ((path->record.flags & kVKPathOpen) != 0, paths[index].open);
        ASSERT_EQ(path->record.points->count(), static_cast<int64_t>(paths[index].points.size()));
        const auto *points = reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
        for (size_t p = 0; p < paths[index].points.size(); ++p) {
          const std::array<double, 6> &want = paths[index].points[p];
          const VKPathPoint &got = points[p];
          // The order must match the one in TwinPath: anchor, left direction, right direction,
          // each as x and y.
          const double values[6] = {got.anchor.x,         got.anchor.y,
                                    got.leftDirection.x,  got.leftDirection.y,
                                    got.rightDirection.x, got.rightDirection.y};
          for (int v = 0; v < 6; ++v)
            EXPECT_NEAR(values[v], want[static_cast<size_t>(v)], 1e-9) << p << " " << v;
        }
      }
      ++compared;
    }
  }
  std::printf("%d page items compared\n", compared);
  // Without this check the test would pass even if each item had been skipped above.
  EXPECT_GT(compared, 3);
}

// The IDML name of an attribute id: its first entry in any element's list.
const VKIDMLSchemaEntry *schemaEntryOf(int32_t attributeId) {
  // Element kinds are numbered from 1, so the loop includes the last number. An id that occurs in
  // several elements gets the entry of the lowest kind.
  const int32_t kinds = VKIDMLSchemaKindCount(VKIDMLSchemaTable);
  for (int32_t kind = 1; kind <= kinds; ++kind) {
    if (const VKIDMLSchemaEntry *entry =
            VKIDMLSchemaEntryByKey(VKIDMLSchemaElement(kind), attributeId))
      return entry;
  }
  return nullptr;
}

TEST(InDesignCorpus, DefaultTextAttributesEqualTheTwins) {
  if (ardix::testing::toolOutput("command -v unzip").empty())
    GTEST_SKIP() << "unzip is not installed";
  for (const char *stem :
       {"jorisros-IDMLlib-example", "simpleidml-4-pages", "simpleidml-article-1photo"}) {
    SCOPED_TRACE(stem);
    const fs::path indd = ardix::testing::corpusFile(std::string("indd/") + stem + ".indd");
    const fs::path idml = ardix::testing::corpusFile(std::string("idml/") + stem + ".idml");
    ARDIX_REQUIRE_SHARED(indd);
    const std::string preferences =
        ardix::testing::toolOutput("unzip -p '" + idml.string() + "' Resources/Preferences.xml");
    const size_t at = preferences.find("<TextDefault ");
    ASSERT_NE(at, std::string::npos);
    // Cuts out the start tag alone, so that attributes of nested elements cannot be taken for
    // defaults.
    const std::string twin = preferences.substr(at, preferences.find('>', at) - at);
    OpenedDocument opened = openBytes(fileBytes(indd));
    // The defaults are filled by read, so opening the file is not enough here.
    ASSERT_EQ(opened.document->read(), 0);
    const VKBinaryDict *defaults = opened.document->dataRec->textDefaults;
    ASSERT_NE(defaults, nullptr);
    int compared = 0;
    for (int64_t index = 0; index < defaults->count(); ++index) {
      const auto *attribute = static_cast<const VKAttribute *>(defaults->objectAtIndex(index));
      const VKAttributeValue &value = attribute->attributeValue;
      const VKIDMLSchemaEntry *entry = schemaEntryOf(value.attributeId);
      // Attributes without a schema name, or without a value in the twin, cannot be compared and
      // are passed over.
      if (entry == nullptr) continue;
      const std::string text = attributeValue(twin, entry->name);
      if (text.empty()) continue;
      SCOPED_TRACE(entry->name);
      // Reals flagged as percentage, tracking or kerning are left out, as are values whose stored
      // type differs from the type in the schema. The count below shows how many were really
      // compared.
      if (value.type == kVKAttributeTypeDouble && entry->valueType == kVKIDMLValueReal &&
          !(entry->flags & (kVKIDMLFlagPercentage | kVKIDMLFlagTracking | kVKIDMLFlagKerning))) {
        EXPECT_NEAR(value.value.real, std::stod(text), 1e-9);
        ++compared;
      } else if (value.type == kVKAttributeTypeBoolean && entry->valueType == kVKIDMLValueBoolean) {
        EXPECT_EQ(value.value.byte != 0, text == "true");
        ++compared;
      }
    }
    std::printf("%d text defaults compared\n", compared);
    EXPECT_GT(compared, 10);
  }
}

TEST(InDesignCorpus, FileCutInHalfEndsWithStatuses) {
  const fs::path file = ardix::testing::corpusFile("indd/jorisros-IDMLlib-example.indd");
  ARDIX_REQUIRE_SHARED(file);
  std::vector<uint8_t> bytes = fileBytes(file);
  bytes.resize(bytes.size() / 2);
  OpenedDocument opened = openBytes(bytes);
  const int32_t status = opened.document->read();
  // Half a file may be readable or not, depending on what the cut removed; both results are
  // accepted, but no other code.
  EXPECT_TRUE(status == 0 || status == -3) << status;
  int stopped = 0;
  for (const vkReader::IDTagRecord &record : opened.document->fileMgr()->tagRecords()) {
    auto object = VKRef<IDMarkerPacket>::adopt(
        opened.document->fileMgr()->readObject(record.objectId, false));
    // Objects that come back as null are not counted. At least one must exist and report that its
    // data stopped early.
    if (object && object->readStatus() != 0) ++stopped;
  }
  EXPECT_GT(stopped, 0);
}

// The photo link of a document with its IDML twin, read from its link
// resource; and, for a copy whose photo moved into a sub-folder, found there.
struct PhotoLink {
  VKRef<VKLinkFileInfo> link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  VKFileRec file;
  int32_t resources = 0;
};

// The path is passed besides the bytes because a moved photo is looked for near the document. Link
// resources are found by their packet, without a full read. With several resources the last one
// would overwrite the others, so the caller checks that there is exactly one.
PhotoLink readPhotoLink(const fs::path &path) {
  PhotoLink result;
  auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path.string(), false, false));
  const std::vector<uint8_t> bytes = fileBytes(path);
  auto document = VKRef<InDesignDocument>::adopt(InDesignDocument::create(filePath.get(), nullptr));
  auto stream = VKRef<VKInputStream>::adopt(new VKInputStream(
      bytes.data(), static_cast<int64_t>(bytes.size()), kVKByteOrderLittleEndian));
  EXPECT_EQ(document->openFile(stream.get()), 0);
  for (const vkReader::IDTagRecord &record : document->fileMgr()->tagRecords()) {
    auto object =
        VKRef<IDMarkerPacket>::adopt(document->fileMgr()->readObject(record.objectId, false));
    if (!object || vkReader::InDesignFileMgr::packetOfObject(
                       object.get(), vkInDesignPacket::kLinkResource) == nullptr)
      continue;
    document->links().readLinkResource(object.get(), result.link.get(), &result.file);
    ++result.resources;
  }
  return result;
}

TEST(InDesignCorpus, PhotoLinkAndMovedPhoto) {
  const fs::path path = ardix::testing::corpusFile("indd/simpleidml-article-1photo.indd");
  const fs::path photo = ardix::testing::corpusFile("jpeg/pillow-flower.jpg");
  if (!fs::exists(path) || !fs::exists(photo)) GTEST_SKIP() << "corpus absent";
  // LinkResourceURI and LinkResourceFormat of the twin package.
  const std::string twinURI =
      "file:/Users/stan/Dropbox/Projets/Slashdev/SimpleIDML/repos/git/simpleidml/tests/"
      "regressiontests/IDML/media/"
      "default.jpg";
  PhotoLink original = readPhotoLink(path);
  ASSERT_EQ(original.resources, 1);
  const VKLinkFileInfoRec &record = original.link->record;
  EXPECT_STREQ(record.LinkResourceURI->cString(), twinURI.c_str());
  EXPECT_STREQ(record.LinkResourceFormat->cString(), "JPEG");  // the package writes "$ID/JPEG"
  EXPECT_EQ(record.fileType, 0x4A504547u);                     // 'JPEG'
  // The flag is 0 here and 1 below, where the photo is found in the sub-folder.
  EXPECT_EQ(record.flag, 0);

  // The process id keeps parallel runs apart, and the folder is cleared first in case an earlier
  // run with the same id left files behind.
  const fs::path folder =
      fs::temp_directory_path() / ("ardix-indd-link-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "media");
  fs::copy_file(path, folder / "article.indd");
  // The sample photo is stored under the file name used in the link, default.jpg, in a folder next
  // to the document copy.
  fs::copy_file(photo, folder / "media" / "default.jpg");
  PhotoLink moved = readPhotoLink(folder / "article.indd");
  const std::string found = "file:" + (folder / "media" / "default.jpg").string();
  EXPECT_EQ(moved.link->record.flag, 1);
  EXPECT_STREQ(moved.file.location->cString(), found.c_str());
  // Finding the photo also rewrites the link: both the file location and the resource URI now name
  // the new place.
  EXPECT_STREQ(moved.link->record.LinkResourceURI->cString(), found.c_str());
  fs::remove_all(folder);
}

// A language's number is the object id of its linguistic settings.
TEST(InDesignCorpus, LinguisticSettingsJoinTheirLanguages) {
  const fs::path path = ardix::testing::corpusFile("indd/simpleidml-4-pages.indd");
  if (!fs::exists(path)) GTEST_SKIP() << "corpus absent";
  const std::vector<uint8_t> bytes = fileBytes(path);
  OpenedDocument opened = openBytes(bytes);
  ASSERT_EQ(opened.document->read(), 0);
  const VKDocumentDataRec *data = opened.document->dataRec;
  ASSERT_NE(data->languages, nullptr);
  ASSERT_NE(data->linguistics, nullptr);
  int64_t joined = 0;
  for (int64_t index = 0; index < data->linguistics->count(); ++index) {
    const auto *linguistic =
        static_cast<const VKLinguistic *>(data->linguistics->objectAtIndex(index));
    const auto *language =
        static_cast<const VKLanguage *>(data->languages->objectForKey(linguistic->record.number));
    // Linguistic settings without a language are allowed and skipped. The final count works the
    // other way round: as many settings must join as there are languages.
    if (language == nullptr) continue;
    EXPECT_STREQ(language->record.Name->cString(), linguistic->record.Name->cString());
    ++joined;
  }
  EXPECT_EQ(joined, data->languages->count());
}

}  // namespace

// The XMP packet of the container's metadata block equals what exiftool
// extracts from the same file.
TEST(InDesignCorpus, MetadataPacketEqualsExiftool) {
  const std::pair<const char *, int64_t> files[] = {{"simpleidml-4-pages.indd", 15378},
                                                    {"jorisros-IDMLlib-example.indd", 23003},
                                                    {"simpleidml-article-1photo.indd", 27530}};
  const bool haveExiftool = !ardix::testing::toolOutput("command -v exiftool").empty();
  for (const auto &[name, length] : files) {
    SCOPED_TRACE(name);
    const fs::path file = ardix::testing::corpusFile(std::string("indd/") + name);
    ARDIX_REQUIRE_SHARED(file);
    OpenedDocument opened = openBytes(fileBytes(file));
    // The packet is read directly after opening, without calling read.
    opened.document->lists().readMetadataPacket();
    const VKData *xmp = opened.document->dataRec->xmpMetadata;
    ASSERT_NE(xmp, nullptr);
    // The stored data is one byte longer than the packet because a zero follows it: 15378 bytes of
    // XMP take 15379. The comparison with the tool leaves that zero out.
    ASSERT_EQ(xmp->length(), length + 1);
    EXPECT_EQ(xmp->bytes()[length], 0);
    const std::string packet(reinterpret_cast<const char *>(xmp->bytes()),
                             static_cast<size_t>(length));
    EXPECT_NE(packet.find("</x:xmpmeta>"), std::string::npos);
    // Without exiftool the fixed length and the closing tag are still checked.
    if (haveExiftool) {
      EXPECT_EQ(packet, ardix::testing::toolOutput("exiftool -b -XMP '" + file.string() + "'"));
    }
  }
}
