// Spreads, pages, guides, page items, paths, graphic content, links and form
// items: the shared sample packages checked against their own spread XML
// (read with libxml2), and small packages that show the edge cases.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLayoutSupport.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKTimingGroup.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/VKIDMLReadLimits.h"
#include "engine/readers/idml/testing/IDMLTestPackages.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::MinimalPackage;
using ardix::testing::WriteZip;
using ardix::testing::ZipTestEntry;
using vkReader::IDMLReader;

// Holds the reader together with the status, because data() reaches the data record through the
// reader. A pointer taken from data() is to be used only while this result is held: a test that
// assigns a second readPackage() to the same variable lets go of the first reader and must look up
// its items again.
struct ReadResult {
  int32_t status = 0;
  VKRef<IDMLReader> reader;
  VKDocumentDataRec *data() const { return reader->dataRec; }
};

// Runs the reader's calls in the order it needs: create, openFile, prepareToRead, read. When
// openFile reports a non-zero status the function returns at once, so the caller gets that status
// and a reader that has read nothing. The status of read() replaces that of openFile, and tests
// compare it with 0 for success or with a negative code.
ReadResult readPackage(const std::string &path) {
  ReadResult result;
  auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  result.reader = VKRef<IDMLReader>::adopt(IDMLReader::create(filePath.get(), nullptr));
  result.status = result.reader->openFile(nullptr);
  if (result.status != 0) return result;
  result.reader->prepareToRead();
  result.status = result.reader->read();
  return result;
}

// Every page item of the spreads and master spreads, nested ones included,
// by Self, with its group nesting as counted from the spread.
struct ModelItem {
  // Borrowed from the model: it stays usable after the map that holds this entry is gone, as long
  // as the ReadResult it came from is held.
  VKPageItem *item = nullptr;
  // 0 for an item that lies directly in a spread layer, 1 for a member of such a group, and so on.
  // It is counted by the walk itself and differs from the model's groupDepth: a group inside a
  // top-level group has nesting 1 here but groupDepth 2.
  int32_t nesting = 0;
};

// Walks depth first and treats group members and child items alike, as one level below their
// parent. A null list ends the recursion. The map is keyed by Self and a later item replaces an
// earlier one, so several items that came without a Self and share the id 1 leave a single entry;
// reach such items through their parent's list instead.
void collectItems(const VKArray *items, int32_t nesting, std::map<int32_t, ModelItem> *out) {
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    auto *item = static_cast<VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr) continue;
    (*out)[item->record.Self] = {item, nesting};
    collectItems(item->record.groupMembers.get(), nesting + 1, out);
    collectItems(item->record.childItems.get(), nesting + 1, out);
  }
}

// Goes from the spreads through their item layers to the items and gathers the items of the whole
// dictionary in one map. Pages and guides are not in it, since they sit in the page layer and the
// guide layers, and neither are the items inside a button's states, because objectStates is not
// followed.
std::map<int32_t, ModelItem> modelItems(const VKBinaryDict *spreads) {
  std::map<int32_t, ModelItem> items;
  for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
    auto *spread = static_cast<VKSpread *>(spreads->objectAtIndex(index));
    const VKArray *layers = spread->record.itemLayers.get();
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
      collectItems(static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get(),
                   0, &items);
    }
  }
  return items;
}

// Takes a null dictionary as one without spreads, so callers need a single null test for both
// cases. The key is the number behind the Self: "ub" is looked up as 0xb.
VKSpread *spreadWithID(const VKBinaryDict *spreads, int32_t id) {
  return spreads != nullptr ? static_cast<VKSpread *>(spreads->objectForKey(id)) : nullptr;
}

// Pages are kept as page items in the spread's page layer, so they are searched there one after
// the other. The spread itself must not be null, while a spread without a page layer gives null
// like an unknown id.
VKPageItem *pageWithID(VKSpread *spread, int32_t id) {
  const VKArray *pages =
      spread->record.pageLayer ? spread->record.pageLayer->record.items.get() : nullptr;
  for (int64_t index = 0; pages != nullptr && index < pages->count(); ++index) {
    auto *page = static_cast<VKPageItem *>(pages->objectAtIndex(index));
    if (page->record.Self == id) return page;
  }
  return nullptr;
}

// A guide is stored as a page item whose rare record carries the bytes of a VKGuideRec, and those
// records are copied out here. They come out by spread, then by guide layer, then by place in the
// layer, which need not be the order in the XML; a test that wants a certain guide therefore picks
// it by Self or owner.
std::vector<VKGuideRec> guidesOf(const VKBinaryDict *spreads) {
  std::vector<VKGuideRec> guides;
  for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
    const VKArray *layers =
        static_cast<VKSpread *>(spreads->objectAtIndex(index))->record.guideLayers.get();
    for (int64_t layer = 0; layers != nullptr && layer < layers->count(); ++layer) {
      const VKArray *items =
          static_cast<VKSpreadLayer *>(layers->objectAtIndex(layer))->record.items.get();
      for (int64_t at = 0; items != nullptr && at < items->count(); ++at) {
        auto *item = static_cast<VKPageItem *>(items->objectAtIndex(at));
        // Both the rare record and its buffer are followed without a test, so whatever puts an
        // item into a guide layer has to fill that buffer with a whole VKGuideRec.
        guides.push_back(*reinterpret_cast<const VKGuideRec *>(item->record.rare->buffer->bytes()));
      }
    }
  }
  return guides;
}

// Width and height of a TIFF (its first directory); 0, 0 when unreadable.
std::pair<uint32_t, uint32_t> tiffSize(const VKData *data) {
  // The TIFF header takes 8 bytes: two for the byte order, two for the number 42 and four for the
  // offset of the first directory. Shorter data cannot name a directory.
  if (data == nullptr || data->length() < 8) return {0, 0};
  const uint8_t *bytes = data->bytes();
  // "II" marks little-endian data and "MM" big-endian data. The first letter decides here, and
  // anything other than 'I' is read as big-endian.
  const bool little = bytes[0] == 'I';
  const int64_t length = data->length();
  auto read = [&](int64_t at, int size) -> uint32_t {
    // An offset outside the data reads as 0 instead of running past the buffer, so a cut-off
    // directory ends in sizes of 0 and the test fails on its comparison.
    if (at < 0 || at + size > length) return 0;
    uint32_t value = 0;
    for (int index = 0; index < size; ++index) {
      // The byte for the lowest eight bits is fetched first: the first one in little-endian data,
      // the last one in big-endian data. For the width 303, stored as 01 2F in big-endian order,
      // the loop takes 2F, then 01 shifted by 8, which gives 0x12F.
      const uint32_t byte = bytes[at + (little ? index : size - 1 - index)];
      value |= byte << (8 * index);
    }
    return value;
  };
  const int64_t directory = read(4, 4);
  const uint32_t count = read(directory, 2);
  uint32_t width = 0;
  uint32_t height = 0;
  for (uint32_t index = 0; index < count; ++index) {
    // Entries of 12 bytes follow the two-byte count, so entry 0 starts at directory + 2 and entry
    // 1 at directory + 14. In an entry the tag is at 0, the type at 2, the value count at 4 and
    // the value at 8.
    const int64_t entry = directory + 2 + 12 * static_cast<int64_t>(index);
    const uint32_t tag = read(entry, 2);
    const uint32_t type = read(entry + 2, 2);
    // Type 3 is a 16-bit SHORT, which fills the first two bytes of the four-byte value field.
    // Reading four bytes would still work for little-endian data with zero padding, but would turn
    // a big-endian 303 into 303 * 65536.
    const uint32_t value = type == 3 ? read(entry + 8, 2) : read(entry + 8, 4);
    // Tag 256 is the image width and tag 257 the image length, that is its height.
    if (tag == 256) width = value;
    if (tag == 257) height = value;
  }
  return {width, height};
}

// The XML side.
std::string attribute(xmlNode *node, const char *name) {
  // xmlGetProp hands over an allocated copy that the caller must release, so the text is copied
  // into a string before xmlFree. An absent attribute and an empty one both come back as "", and
  // callers that need a value test for that.
  xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
  if (value == nullptr) return "";
  std::string text(reinterpret_cast<const char *>(value));
  xmlFree(value);
  return text;
}

// Turns a Self or a reference into the model's number: the leading 'u' is dropped and the rest
// read as hexadecimal, so "ue2" gives 0xe2. Empty text and "n", which stands for no object, give
// 0. Text that is no id, such as "../u139", gives 0 as well, so such names cannot be looked up
// this way.
int32_t idOf(const std::string &text) {
  if (text.empty() || text == "n") return 0;
  return static_cast<int32_t>(std::strtoul(text.c_str() + (text[0] == 'u' ? 1 : 0), nullptr, 16));
}

// Reads numbers separated by white space and stops at the first token that is not one, dropping
// the rest without a sign. Callers compare the size of the result with the number of values they
// expect before they index into it.
std::vector<double> numbers(const std::string &text) {
  std::vector<double> values;
  std::istringstream stream(text);
  double value = 0;
  while (stream >> value) values.push_back(value);
  return values;
}

// The type is tested first, so the white space between elements, which libxml2 keeps as text
// nodes, does not match. The name is the local one without its prefix: an idPkg:Spread element
// also matches "Spread".
bool named(xmlNode *node, const char *name) {
  return node->type == XML_ELEMENT_NODE &&
         std::string(reinterpret_cast<const char *>(node->name)) == name;
}

// Maps an element name to the class code and item kind the model should hold. Five elements share
// the frame class and differ in kind, whereas EPSText has a class of its own with the kind of a
// plain frame. The keys also decide which children count as nested items, so a form field such as
// Button is not compared by the corpus check.
const std::map<std::string, std::pair<int32_t, int32_t>> &itemKinds() {
  static const std::map<std::string, std::pair<int32_t, int32_t>> kinds = {
      {"TextFrame", {kVKPageItemClassFrame, kVKPageItemTextFrame}},
      {"Rectangle", {kVKPageItemClassFrame, kVKPageItemFrame}},
      {"GraphicLine", {kVKPageItemClassFrame, kVKPageItemGraphicLine}},
      {"Polygon", {kVKPageItemClassFrame, kVKPageItemPolygon}},
      {"Oval", {kVKPageItemClassFrame, kVKPageItemOval}},
      {"EPSText", {kVKPageItemClassEPSText, kVKPageItemFrame}},
      {"Group", {kVKPageItemClassGroup, kVKPageItemGroup}},
  };
  return kinds;
}

void expectMatrix(const VKMatrix &matrix, const std::string &text, const std::string &where) {
  // The text must hold exactly the six numbers a b c d tx ty. The fatal assertion leaves this
  // helper and not its caller, so after a wrong count the caller still goes on with its other
  // checks.
  const std::vector<double> values = numbers(text);
  ASSERT_EQ(values.size(), 6u) << where;
  const double model[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty};
  for (int index = 0; index < 6; ++index) EXPECT_NEAR(model[index], values[index], 0.001) << where;
}

// The anchors and direction points of the item's PathGeometry, in order.
std::vector<double> xmlPathPoints(xmlNode *item) {
  // Gives six numbers per point, in the order anchor, left direction, right direction with x
  // before y. modelPathPoints() uses the same order, which lets checkItem() compare the two lists
  // index by index.
  std::vector<double> points;
  // The lambda calls itself, and it can do so through the std::function it captures by reference.
  // It descends through PathGeometry, GeometryPathType and PathPointArray but stops at page items
  // and at placed graphics, so the points of something inside the item are not taken for the
  // item's own.
  std::function<void(xmlNode *)> walk = [&](xmlNode *node) {
    for (xmlNode *child = node->children; child != nullptr; child = child->next) {
      if (named(child, "PathPointType")) {
        for (const char *name : {"Anchor", "LeftDirection", "RightDirection"}) {
          for (double value : numbers(attribute(child, name))) points.push_back(value);
        }
      } else if (child->type == XML_ELEMENT_NODE &&
                 !itemKinds().count(reinterpret_cast<const char *>(child->name)) &&
                 !named(child, "Image") && !named(child, "EPS") && !named(child, "PDF")) {
        walk(child);
      }
    }
  };
  // The walk starts from the item's own Properties child; nested items are siblings of that
  // element and are compared by their own call of checkItem().
  for (xmlNode *child = item->children; child != nullptr; child = child->next) {
    if (named(child, "Properties")) walk(child);
  }
  return points;
}

std::vector<double> modelPathPoints(const VKPageItem *item) {
  std::vector<double> points;
  const VKShape *shape = item->record.pathShape.get();
  const VKArray *paths = shape != nullptr ? shape->record.paths.get() : nullptr;
  for (int64_t index = 0; paths != nullptr && index < paths->count(); ++index) {
    // The points of a path are one flat buffer of VKPathPoint records, and count() is the number
    // of records, not of bytes. An item without a shape yields an empty list.
    const VKData *data = static_cast<VKPath *>(paths->objectAtIndex(index))->record.points.get();
    const auto *point = reinterpret_cast<const VKPathPoint *>(data->bytes());
    for (int64_t at = 0; at < data->count(); ++at) {
      for (const VKPoint &xy :
           {point[at].anchor, point[at].leftDirection, point[at].rightDirection}) {
        points.push_back(xy.x);
        points.push_back(xy.y);
      }
    }
  }
  return points;
}

// Compares one page item element and its nested items with the model.
void checkItem(xmlNode *node, int32_t nesting, const std::map<int32_t, ModelItem> &items,
               const std::string &where, int32_t *count) {
  const std::string kind(reinterpret_cast<const char *>(node->name));
  const int32_t self = idOf(attribute(node, "Self"));
  const std::string here = where + " " + kind + " " + attribute(node, "Self");
  const auto found = items.find(self);
  // A missing item ends the check of this element and of what is nested in it, because the
  // assertion returns from the function. The caller carries on with the next sibling.
  ASSERT_NE(found, items.end()) << here;
  // Counted once the item is found in the model, at whatever depth, so the total covers nested
  // items as well as top-level ones.
  ++*count;
  const VKPageItemRec &record = found->second.item->record;
  EXPECT_EQ(record.classCode, itemKinds().at(kind).first) << here;
  // A top-level group becomes a group whatever it was; others keep their kind.
  EXPECT_EQ(record.itemKind, itemKinds().at(kind).second) << here;
  EXPECT_EQ(found->second.nesting, nesting) << here;
  // The layer is compared for top-level items alone. The reader moves an item on an unknown layer
  // to the first layer, so this equality also expects the package to name known layers.
  if (nesting == 0) {
    EXPECT_EQ(record.ItemLayer, idOf(attribute(node, "ItemLayer"))) << here;
  }
  // An element without ItemTransform has nothing to compare with, and expectMatrix() would fail on
  // the empty text.
  if (!attribute(node, "ItemTransform").empty())
    expectMatrix(record.ItemTransform, attribute(node, "ItemTransform"), here);
  const std::vector<double> expected = xmlPathPoints(node);
  const std::vector<double> actual = modelPathPoints(found->second.item);
  // Groups and EPSText items are left out of the path comparison. For the other kinds the sizes
  // must agree before the loop, since it indexes the model's list by the length of the XML's.
  if (kind != "Group" && kind != "EPSText") {
    ASSERT_EQ(actual.size(), expected.size()) << here;
    for (size_t index = 0; index < expected.size(); ++index)
      EXPECT_NEAR(actual[index], expected[index], 0.001) << here;
  }
  if (kind == "TextFrame") {
    EXPECT_EQ(record.storyLink->ParentStory, idOf(attribute(node, "ParentStory"))) << here;
    EXPECT_EQ(record.storyLink->PreviousTextFrame, idOf(attribute(node, "PreviousTextFrame")))
        << here;
    EXPECT_EQ(record.storyLink->NextTextFrame, idOf(attribute(node, "NextTextFrame"))) << here;
    // The id alone would not show that the frame was joined to its text, so a frame that names a
    // story must also hold a pointer to it.
    if (record.storyLink->ParentStory != 0) {
      EXPECT_NE(record.storyLink->story, nullptr) << here;
    }
  }
  // Direct children only, one level deeper: "Group > Rectangle" is checked with nesting 1. Items
  // that sit inside some other element, for example a button's State, are not reached.
  for (xmlNode *child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE &&
        itemKinds().count(reinterpret_cast<const char *>(child->name))) {
      checkItem(child, nesting + 1, items, where, count);
    }
  }
}

// Spreads, pages and items are counted when an XML element has been found in the model, guides
// when a Guide element is seen under a found page. The corpus test compares the sums with the
// model, so objects the model holds beyond the XML show up too.
struct SpreadCounts {
  int32_t spreads = 0;
  int32_t pages = 0;
  int32_t items = 0;
  int32_t guides = 0;
};

// Checks every spread part of the package against the model.
SpreadCounts checkSpreadParts(const fs::path &package, const VKDocumentDataRec *data) {
  SpreadCounts counts;
  // The list has one entry name per line, and the loop below takes each line as the name of a
  // part. The XML is fetched with the unzip tool and parsed with libxml2, so the expected values
  // do not pass through the reader under test.
  const std::string list = ardix::testing::toolOutput("unzip -Z1 '" + package.string() + "'");
  std::istringstream lines(list);
  std::string entry;
  while (std::getline(lines, entry)) {
    // rfind with position 0 looks at the very start and nowhere else, which makes it a test for a
    // prefix. "MasterSpreads/..." does not begin with "Spreads/", so the two folders stay apart.
    const bool master = entry.rfind("MasterSpreads/", 0) == 0;
    if (!master && entry.rfind("Spreads/", 0) != 0) continue;
    const std::string xml =
        ardix::testing::toolOutput("unzip -p '" + package.string() + "' '" + entry + "'");
    xmlDoc *document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), entry.c_str(),
                                     nullptr, XML_PARSE_NONET);
    // The function returns a value, and gtest's fatal ASSERT macros work only in functions that
    // return void. So failures are recorded with EXPECT and followed by a test that skips what
    // depends on them; the same pattern is used for the spread, the page and the bounds.
    EXPECT_NE(document, nullptr) << entry;
    if (document == nullptr) continue;
    // Master spreads and spreads live in separate dictionaries, so the part's folder decides which
    // one is searched, for the items as well as for the spread itself.
    const std::map<int32_t, ModelItem> items =
        modelItems(master ? data->masterSpreads : data->spreads);
    for (xmlNode *root = xmlDocGetRootElement(document)->children; root != nullptr;
         root = root->next) {
      if (!named(root, master ? "MasterSpread" : "Spread")) continue;
      const std::string where = package.filename().string() + " " + entry;
      VKSpread *spread =
          spreadWithID(master ? data->masterSpreads : data->spreads, idOf(attribute(root, "Self")));
      EXPECT_NE(spread, nullptr) << where;
      if (spread == nullptr) continue;
      ++counts.spreads;
      for (xmlNode *child = root->children; child != nullptr; child = child->next) {
        if (named(child, "Page")) {
          VKPageItem *page = pageWithID(spread, idOf(attribute(child, "Self")));
          EXPECT_NE(page, nullptr) << where << " page " << attribute(child, "Self");
          if (page == nullptr) continue;
          ++counts.pages;
          // GeometricBounds lists top, left, bottom, right. They are compared with
          // PathBoundingBox, which keeps the values as written; the page's geometricBounds field
          // holds them after the page transform and would not match.
          const std::vector<double> bounds = numbers(attribute(child, "GeometricBounds"));
          EXPECT_EQ(bounds.size(), 4u) << where;
          if (bounds.size() != 4) continue;
          const VKRect &rect = page->record.PathBoundingBox;
          EXPECT_NEAR(rect.top, bounds[0], 0.001) << where;
          EXPECT_NEAR(rect.left, bounds[1], 0.001) << where;
          EXPECT_NEAR(rect.bottom, bounds[2], 0.001) << where;
          EXPECT_NEAR(rect.right, bounds[3], 0.001) << where;
          expectMatrix(page->record.setup.read().pageTransform, attribute(child, "ItemTransform"),
                       where);
          for (xmlNode *guide = child->children; guide != nullptr; guide = guide->next) {
            if (named(guide, "Guide")) ++counts.guides;
          }
        } else if (child->type == XML_ELEMENT_NODE &&
                   itemKinds().count(reinterpret_cast<const char *>(child->name))) {
          checkItem(child, 0, items, where, &counts.items);
        }
      }
    }
    // Frees the whole tree, so it has to come after the last use of a node. The skips above
    // continue the inner loops and still arrive here, and the one for a null document has nothing
    // to free.
    xmlFreeDoc(document);
  }
  return counts;
}

TEST(IDMLSpreadsCorpus, EveryPackageReadsItsSpreadsPagesAndItems) {
  const fs::path folder = ardix::testing::corpusFile("idml");
  ARDIX_REQUIRE_SHARED(folder);
  // The expected values come from the unzip tool, so without it there is nothing to compare with
  // and the test is skipped rather than failed.
  if (ardix::testing::toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  int packages = 0;
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".idml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ReadResult result = readPackage(entry.path().string());
    ASSERT_EQ(result.status, 0);
    const SpreadCounts counts = checkSpreadParts(entry.path(), result.data());
    // checkSpreadParts() counts the spreads it found by id. If the model held one more, or two
    // elements had ended up under the same id, the two numbers would differ.
    EXPECT_EQ(counts.spreads,
              result.data()->spreads->count() + result.data()->masterSpreads->count());
    // The model's guides of spreads and master spreads together must equal the Guide elements
    // seen. A guide on an unknown layer is dropped by the reader and would make this side smaller.
    EXPECT_EQ(static_cast<int64_t>(guidesOf(result.data()->spreads).size() +
                                   guidesOf(result.data()->masterSpreads).size()),
              counts.guides);
    EXPECT_GT(counts.pages, 0);
    ++packages;
  }
  // Without this a folder that holds no .idml file would pass, as the loop would have checked
  // nothing.
  EXPECT_GT(packages, 0);
}

TEST(IDMLSpreadsCorpus, GuidesAndThePlacedPhoto) {
  const fs::path guides =
      ardix::testing::corpusFile("idml/simpleidml-4-pages-layers-with-guides.idml");
  const fs::path photo = ardix::testing::corpusFile("idml/simpleidml-article-1photo.idml");
  ARDIX_REQUIRE_SHARED(guides);
  ARDIX_REQUIRE_SHARED(photo);

  ReadResult result = readPackage(guides.string());
  ASSERT_EQ(result.status, 0);
  const std::vector<VKGuideRec> found = guidesOf(result.data()->spreads);
  EXPECT_EQ(found.size(), 16u);
  // Each guide belongs to a page or a spread of the document.
  for (const VKGuideRec &guide : found) {
    // A guide is owned by its page or, when it is not fitted to the page, by the spread. The
    // spread ids are tried first, then the pages of each spread until one matches.
    bool owned = spreadWithID(result.data()->spreads, guide.ownerID) != nullptr;
    for (int64_t index = 0; !owned && index < result.data()->spreads->count(); ++index) {
      owned = pageWithID(static_cast<VKSpread *>(result.data()->spreads->objectAtIndex(index)),
                         guide.ownerID) != nullptr;
    }
    EXPECT_TRUE(owned) << guide.Self;
  }

  result = readPackage(photo.string());
  ASSERT_EQ(result.status, 0);
  VKPicBoxRec *picture = nullptr;
  // The map is a temporary that ends with the loop, but the pointer kept from it leads into the
  // model held by result. If several items had graphics, the one with the highest id would remain.
  for (const auto &[id, entry] : modelItems(result.data()->spreads)) {
    if (entry.item->record.graphicContent) picture = &entry.item->record.graphicContent->record;
  }
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->link);
  const std::string uri = picture->link->record.LinkResourceURI->cString();
  EXPECT_EQ(uri.rfind("file:/", 0), 0u) << uri;
  EXPECT_NE(uri.find("default.jpg"), std::string::npos) << uri;
  EXPECT_EQ(picture->imageInfo.horizontalResolution, 72);
  EXPECT_EQ(picture->imageInfo.verticalResolution, 72);
  EXPECT_DOUBLE_EQ(picture->rectangle.right - picture->rectangle.left, 303);
  EXPECT_DOUBLE_EQ(picture->rectangle.bottom - picture->rectangle.top, 360);
  // The photo is missing: a placeholder of the graphic's size stands in.
  ASSERT_TRUE(picture->imageData);
  EXPECT_EQ(tiffSize(picture->imageData.get()), std::make_pair(303u, 360u));
}

// Small packages. The designmap names one layer, one master spread and one
// spread; the test supplies the spread (and master spread) parts.
std::string designmap(bool withMaster, bool withSpread) {
  // Both layers are listed in every package, ua4 first, and the tests rely on that order when an
  // item falls back to the first layer. The part names must equal the entry names of
  // MinimalPackage(), since the fixture replaces the entries by name. The story is referenced
  // whichever flags are given.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Document xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
      "DOMVersion=\"16.0\" Self=\"d\">\n"
      "<Layer Self=\"ua4\" Name=\"Layer 1\" Visible=\"true\"/>\n"
      "<Layer Self=\"ua5\" Name=\"Layer 2\" Visible=\"true\"/>\n";
  if (withMaster) text += "<idPkg:MasterSpread src=\"MasterSpreads/MasterSpread_ua.xml\" />\n";
  if (withSpread) text += "<idPkg:Spread src=\"Spreads/Spread_ub.xml\" />\n";
  text += "<idPkg:Story src=\"Stories/Story_uc.xml\" />\n";
  return text + "</Document>\n";
}

std::string spreadPart(const std::string &body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<idPkg:Spread xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
         "DOMVersion=\"16.0\">\n" +
         body + "\n</idPkg:Spread>\n";
}

// Four corners from the origin: (0,0), (0,height), (width,height), (width,0). Both direction
// points equal the anchor, so the sides are straight. The second point is the bottom left corner,
// as y grows downwards. A height of 0 gives the flat path that the text path test puts its text
// on.
std::string rectanglePath(double width, double height) {
  auto point = [](double x, double y) {
    const std::string xy = std::to_string(x) + " " + std::to_string(y);
    return "<PathPointType Anchor=\"" + xy + "\" LeftDirection=\"" + xy + "\" RightDirection=\"" +
           xy + "\"/>";
  };
  return "<Properties><PathGeometry><GeometryPathType PathOpen=\"false\"><PathPointArray>" +
         point(0, 0) + point(0, height) + point(width, height) + point(width, 0) +
         "</PathPointArray></GeometryPathType></PathGeometry></Properties>";
}

class IDMLSpreadPackage : public ::testing::Test {
 protected:
  // Starts from MinimalPackage() and swaps the content of entries by exact name. masterBody and
  // fontsBody are set before the call and stay set for later calls in the same test. An empty
  // storyBody, masterBody or fontsBody leaves the stock part in place, whereas an empty spreadBody
  // gives a spread part without a spread.
  ReadResult read(const std::string &spreadBody, bool withMaster = true, bool withSpread = true,
                  const std::string &storyBody = "") {
    std::vector<ZipTestEntry> entries = MinimalPackage();
    for (ZipTestEntry &entry : entries) {
      if (entry.name == "designmap.xml") entry.data = designmap(withMaster, withSpread);
      if (entry.name == "Spreads/Spread_ub.xml") entry.data = spreadPart(spreadBody);
      if (entry.name == "MasterSpreads/MasterSpread_ua.xml" && !masterBody.empty()) {
        entry.data =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<idPkg:MasterSpread "
            "xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
            "DOMVersion=\"16.0\">" +
            masterBody + "</idPkg:MasterSpread>\n";
      }
      if (entry.name == "Resources/Fonts.xml" && !fontsBody.empty()) {
        entry.data =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<idPkg:Fonts xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
            "DOMVersion=\"16.0\">" +
            fontsBody + "</idPkg:Fonts>\n";
      }
      if (entry.name == "Stories/Story_uc.xml" && !storyBody.empty()) {
        entry.data =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<idPkg:Story xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
            "DOMVersion=\"16.0\">" +
            storyBody + "</idPkg:Story>\n";
      }
    }
    // A second read in the same test writes to the same path again. The folder belongs to the
    // fixture, so linked files that a test puts beside the package last until the test ends.
    const std::string path = (folder.path() / "package.idml").string();
    WriteZip(path, entries);
    return readPackage(path);
  }
  ardix::testing::TemporaryDirectory folder;
  std::string fontsBody;   // the Fonts part's elements, when not empty
  std::string masterBody;  // the master spread part's elements, when not empty
};

TEST_F(IDMLSpreadPackage, SpreadsWithoutPartsAndWithoutMasters) {
  // A designmap that names no spread part fails with -1, whereas one without a master spread reads
  // normally and leaves an empty dictionary.
  EXPECT_EQ(read("", true, false).status, -1);
  ReadResult result =
      read("<Spread Self=\"ub\" PageCount=\"1\"><Page Self=\"uc\" AppliedMaster=\"n\"/></Spread>",
           false);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.data()->spreads->count(), 1);
  EXPECT_EQ(result.data()->masterSpreads->count(), 0);
}

TEST_F(IDMLSpreadPackage, MasterPagesCountApartAndPrimaryTextFrameFlag) {
  struct Case {
    const char *primary;
    bool flagged;
  } cases[] = {{"u1f4", true}, {"u1f5", true}, {"n", false}};
  for (const Case &c : cases) {
    // PageCount says 3 though the master spread holds a single Page, which shows that the count is
    // taken from the attribute. It must go to masterPageCount and leave pageCount at the 1 of the
    // ordinary spread.
    masterBody = std::string("<MasterSpread Self=\"ua\" PageCount=\"3\" PrimaryTextFrame=\"") +
                 c.primary + "\"><Page Self=\"ud\"/></MasterSpread>";
    ReadResult result = read("<Spread Self=\"ub\" PageCount=\"1\"><Page Self=\"uc\"/></Spread>");
    ASSERT_EQ(result.status, 0) << c.primary;
    EXPECT_EQ(result.data()->pageCount, 1);
    EXPECT_EQ(result.data()->masterPageCount, 3);
    VKSpread *master = spreadWithID(result.data()->masterSpreads, 0xa);
    ASSERT_NE(master, nullptr);
    // Bit 6 of the spread's flags records that PrimaryTextFrame names an object. "u1f4" and "u1f5"
    // both set it and "n" does not, so the flag depends on there being an id and not on its value.
    EXPECT_EQ((master->record.flags & (1u << 6)) != 0, c.flagged) << c.primary;
  }
}

TEST_F(IDMLSpreadPackage, SpreadPagesAndGuides) {
  ReadResult result = read(
      "<Spread Self=\"ub\" PageCount=\"2\" FlattenerOverride=\"Custom\" ShowMasterItems=\"false\">"
      "<Properties><PageColor type=\"enumeration\">UseMasterColor</PageColor></Properties>"
      "<FlattenerPreference LineArtAndTextResolution=\"300\"><Properties>"
      "<RasterVectorBalance "
      "type=\"double\">50</RasterVectorBalance></Properties></FlattenerPreference>"
      "<Page Self=\"u1a2\" GeometricBounds=\"0 0 792 612\" ItemTransform=\"1 0 0 1 -612 -396\" "
      "OverrideList=\"ue2 uf3 u104 u105 u106\" TabOrder=\"u1 u2 u3\" "
      "AppliedTrapPreset=\"TrapPreset/$ID/kDefaultTrapStyleName\">"
      "<Guide Self=\"u30\" Orientation=\"Vertical\" Location=\"100\" FitToPage=\"true\" "
      "ViewThreshold=\"5\" "
      "ItemLayer=\"ua5\" GuideType=\"GrowZone\"/>"
      "<Guide Orientation=\"Horizontal\" Location=\"50\" FitToPage=\"false\" ItemLayer=\"ua4\"/>"
      "<Guide Location=\"7\" ItemLayer=\"u999\"/>"
      "</Page>"
      "<Page Self=\"u1a3\" GeometricBounds=\"0 0 792 612\" ItemTransform=\"1 0 0 1 0 -396\" "
      "TabOrder=\"u1 u2\" "
      "AppliedTrapPreset=\"TrapPreset/Press\">"
      "<Properties><PageColor type=\"enumeration\">Nothing</PageColor></Properties></Page>"
      "<SomethingNew PageCount=\"7\" Self=\"u77\"><Child "
      "FlattenerOverride=\"None\"/></SomethingNew>"
      "</Spread>");
  ASSERT_EQ(result.status, 0);
  VKDocumentDataRec *data = result.data();
  // The sum comes from the spread's own PageCount of 2; the 7 on the unknown element must not be
  // added.
  EXPECT_EQ(data->pageCount, 2);
  VKSpread *spread = spreadWithID(data->spreads, 0xb);
  ASSERT_NE(spread, nullptr);
  const VKSpreadRec &record = spread->record;
  // The unknown child is skipped whole: its attributes are not the spread's.
  EXPECT_EQ(record.PageCount, 2);
  EXPECT_EQ(record.flattener.FlattenerOverride, 2);
  EXPECT_EQ(record.flags & kVKSpreadShowMasterItems, 0u);
  EXPECT_EQ(record.flags & kVKSpreadMaster, 0u);
  // "Nothing" on the second page came last.
  EXPECT_EQ(record.value, 0);
  ASSERT_TRUE(record.TabOrder);
  // The first page lists three ids and the second two. The list is kept on the spread, and the
  // count of three shows that the second page did not replace it.
  EXPECT_EQ(record.TabOrder->count(), 3);
  EXPECT_EQ(record.itemLayers->count(), 2);
  EXPECT_EQ(record.guideLayers->count(), 2);

  VKPageItem *page = pageWithID(spread, 0x1a2);
  ASSERT_NE(page, nullptr);
  // These are the bounds after the page transform, in spread coordinates. With "0 0 792 612" and a
  // shift of -612 in x and -396 in y, top is 0 - 396, left 0 - 612, bottom 792 - 396 = 396 and
  // right 612 - 612 = 0.
  const VKRect &bounds = page->record.geometricBounds;
  EXPECT_DOUBLE_EQ(bounds.top, -396);
  EXPECT_DOUBLE_EQ(bounds.left, -612);
  EXPECT_DOUBLE_EQ(bounds.bottom, 396);
  EXPECT_DOUBLE_EQ(bounds.right, 0);
  // Two pairs; the unpaired last id is dropped.
  ASSERT_TRUE(page->record.OverrideList);
  ASSERT_EQ(page->record.OverrideList->count(), 2);
  auto *second = static_cast<VKMasterOverride *>(page->record.OverrideList->objectAtIndex(1));
  EXPECT_EQ(second->record.masterItemID, 0x104);
  EXPECT_EQ(second->record.overridingItemID, 0x105);
  // A built-in trap preset keeps its mark, so that the page is written
  // naming the preset's element ("TrapPreset/$ID/kDefaultTrapStyleName").
  for (const auto &[pageID, name, builtIn] :
       {std::tuple{0x1a2, "kDefaultTrapStyleName", true}, std::tuple{0x1a3, "Press", false}}) {
    const VKString *preset =
        pageWithID(spread, pageID)->record.rare.read().appliedTrapPresetName.get();
    ASSERT_NE(preset, nullptr);
    EXPECT_STREQ(preset->cString(), name);
    EXPECT_EQ(preset->tag() == kVKStringTagBuiltInName, builtIn) << name;
  }

  const std::vector<VKGuideRec> guides = guidesOf(data->spreads);
  ASSERT_EQ(guides.size(), 2u);  // the one on an unknown layer is dropped
  // The guides are on different layers and come out by layer, not in the order of the XML, so the
  // fitted one is found by its Self 0x30.
  const VKGuideRec &fitted = guides[0].Self == 0x30 ? guides[0] : guides[1];
  const VKGuideRec &other = guides[0].Self == 0x30 ? guides[1] : guides[0];
  EXPECT_EQ(fitted.ownerID, 0x1a2);
  EXPECT_EQ(fitted.Orientation, 1);
  // The attribute is a percentage and the model keeps a fraction: 5 becomes 0.05.
  EXPECT_DOUBLE_EQ(fitted.ViewThreshold, 0.05);
  EXPECT_EQ(fitted.GuideType, 3);
  // With FitToPage="false" the owner is the spread 0xb, although the Guide element stands inside
  // page u1a2. It has no Self either, and the model then records the id 1.
  EXPECT_EQ(other.ownerID, 0xb);
  EXPECT_EQ(other.Self, 1);
}

TEST_F(IDMLSpreadPackage, PageColorNames) {
  const struct {
    const char *name;
    int32_t colour;
  } rows[] = {{"UseMasterColor", -1}, {"Nothing", 0}, {"NotAColour", 0}};
  // -1 leaves the colour to the master, and 0 stands both for "Nothing" and for a name the stock
  // colours do not hold.
  for (const auto &row : rows) {
    ReadResult result =
        read(std::string("<Spread Self=\"ub\"><Properties><PageColor type=\"enumeration\">") +
             row.name + "</PageColor></Properties></Spread>");
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(spreadWithID(result.data()->spreads, 0xb)->record.value, row.colour) << row.name;
  }
  ReadResult result = read(
      "<Spread Self=\"ub\"><Properties><PageColor type=\"enumeration\">LightBlue</PageColor>"
      "</Properties></Spread>");
  // A stock colour gives its id. The test asks for a positive number only, enough to tell it from
  // the two special values.
  EXPECT_GT(spreadWithID(result.data()->spreads, 0xb)->record.value, 0);
}

TEST_F(IDMLSpreadPackage, PageItemsGroupsAndPaths) {
  ReadResult result = read(
      "<Spread Self=\"ub\" PageCount=\"1\"><Page Self=\"uc\"/>"
      "<Group Self=\"u40\" ItemLayer=\"ua5\" ItemTransform=\"1 0 0 1 10 20\">"
      "<Rectangle ItemTransform=\"1 0 0 1 5 5\">" +
      rectanglePath(50, 100) +
      "</Rectangle>"
      "<Group Self=\"u42\"><Oval Self=\"u43\">" +
      rectanglePath(10, 10) +
      "</Oval>"
      "<Button Self=\"u44\"/></Group>"
      "<TextFrame Self=\"u45\" ParentStory=\"n\" PreviousTextFrame=\"n\" NextTextFrame=\"u46\" "
      "HorizontalLayoutConstraints=\"FlexibleDimension FixedDimension FlexibleDimension\" "
      "LockState=\"CheckedOutStory\">"
      "<TextPath Self=\"u47\" PathAlignment=\"Center\"/></TextFrame>"
      "</Group>"
      "<Rectangle Self=\"u50\" ItemLayer=\"u999\" AppliedObjectStyle=\"n\"/>"
      "<EPSText Self=\"u51\" ItemLayer=\"ua4\"/>"
      "</Spread>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);
  ASSERT_TRUE(items.count(0x40));
  const VKPageItemRec &group = items[0x40].item->record;
  EXPECT_EQ(group.classCode, kVKPageItemClassGroup);
  ASSERT_TRUE(group.groupMembers);
  ASSERT_EQ(group.groupMembers->count(), 3);  // the Button inside the group is no child
  // Members keep their order in the XML, so the rectangle is at 0, the inner group at 1 and the
  // frame at 2. The rectangle has no Self and is recorded with 1, which is why it is reached
  // through the group and not through the map.
  auto *rectangle = static_cast<VKPageItem *>(group.groupMembers->objectAtIndex(0));
  EXPECT_EQ(rectangle->record.Self, 1);
  EXPECT_EQ(rectangle->record.groupDepth, 1);
  const VKRect &path = rectangle->record.PathBoundingBox;
  EXPECT_DOUBLE_EQ(path.bottom, 100);
  EXPECT_DOUBLE_EQ(path.right, 50);
  const VKPathPoint *point = reinterpret_cast<const VKPathPoint *>(
      static_cast<VKPath *>(rectangle->record.pathShape->record.paths->objectAtIndex(0))
          ->record.points->bytes());
  // Kind 2 is a corner whose handles lie on the anchor. Point 1 is the second that rectanglePath()
  // writes, (0, height), hence the y of 100.
  EXPECT_EQ(point[1].kind, 2);
  EXPECT_DOUBLE_EQ(point[1].anchor.y, 100);
  auto *inner = static_cast<VKPageItem *>(group.groupMembers->objectAtIndex(1));
  // A group counts itself in groupDepth and other items count the groups around them. The inner
  // group is therefore at 2, and so is the Oval inside it, while the rectangle and the frame
  // directly in the outer group are at 1.
  EXPECT_EQ(inner->record.groupDepth, 2);
  EXPECT_EQ(
      static_cast<VKPageItem *>(inner->record.groupMembers->objectAtIndex(0))->record.groupDepth,
      2);
  auto *frame = static_cast<VKPageItem *>(group.groupMembers->objectAtIndex(2));
  EXPECT_EQ(frame->record.groupDepth, 1);
  EXPECT_EQ(frame->record.storyLink->NextTextFrame, 0x46);
  // Three names, for the space before, the width and the space after, are packed into one number;
  // flexible, fixed, flexible gives 2.
  EXPECT_EQ(frame->record.HorizontalLayoutConstraints, 2);
  EXPECT_NE(frame->record.itemFlags & kVKPageItemLockState, 0u);
  // The frame's text path is kept, and its later siblings are read.
  EXPECT_EQ(frame->record.secondTextLink.read().textPathCount, 0x47);
  EXPECT_TRUE(items.count(0x51));
  EXPECT_EQ(items[0x51].item->record.classCode, kVKPageItemClassEPSText);

  // An unknown layer puts the item on the first layer, with a warning.
  ASSERT_TRUE(items.count(0x50));
  EXPECT_EQ(items[0x50].item->record.ItemLayer, 0xa4);
  EXPECT_FALSE(items[0x50].item->record.rare.read().appliedObjectStyleName);
  // Other messages may be in the list as well, so it is searched for the error id instead of being
  // compared by count or position.
  bool warned = false;
  VKArray *errors = result.data()->errors;
  for (int64_t index = 0; errors != nullptr && index < errors->count(); ++index) {
    auto *error = static_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(index));
    warned = warned || error->errorID == kVKIDMLErrorUnknownItemLayer;
  }
  EXPECT_TRUE(warned);
}

// Each subpath keeps its own open flag and the shape's follows the last
// GeometryPathType; handles count as curved only beyond four decimals; a
// path that lies at the origin gives no shape.
TEST_F(IDMLSpreadPackage, PathGeometryOpenFlagsCurvesAndOrigin) {
  // The right handle stays on the anchor and only the left one is given, so a point becomes curved
  // through a single handle.
  auto point = [](const std::string &anchor, const std::string &left) {
    return "<PathPointType Anchor=\"" + anchor + "\" LeftDirection=\"" + left +
           "\" RightDirection=\"" + anchor + "\"/>";
  };
  auto geometry = [&](bool firstOpen) {
    auto subpath = [&](bool open, double offset) {
      // Both subpaths use the same shape at another x. The handle of the first point is 0.00001
      // away from its anchor, which vanishes at four decimals and leaves a corner of kind 2. That
      // of the second is 0.001 away, which remains and gives a curved point of kind 1.
      const std::string x = std::to_string(offset);
      return std::string("<GeometryPathType PathOpen=\"") + (open ? "true" : "false") +
             "\"><PathPointArray>" + point(x + " 0", x + " 0.00001") +
             point(x + " 10", x + " 10.001") + point("5 20", "50 90") +
             "</PathPointArray></GeometryPathType>";
    };
    return "<Properties><PathGeometry>" + subpath(firstOpen, 0) + subpath(!firstOpen, 30) +
           "</PathGeometry></Properties>";
  };
  ReadResult result = read(
      "<Spread Self=\"ub\" PageCount=\"1\"><Page Self=\"uc\"/>"
      "<Polygon Self=\"u60\">" +
      geometry(true) +
      "</Polygon>"
      "<Polygon Self=\"u61\">" +
      geometry(false) +
      "</Polygon>"
      "<Rectangle Self=\"u62\"><Properties><PathGeometry><GeometryPathType PathOpen=\"false\">"
      "<PathPointArray>" +
      point("0 0", "0 0") + point("0 0", "0 0") +
      "</PathPointArray></GeometryPathType></PathGeometry></Properties></Rectangle>"
      "</Spread>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);
  for (int32_t id : {0x60, 0x61}) {
    ASSERT_TRUE(items.count(id));
    const VKShape *shape = items[id].item->record.pathShape.get();
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->record.pathCount, 2);
    const bool firstOpen = id == 0x60;
    for (int64_t index = 0; index < 2; ++index) {
      const auto *path = static_cast<VKPath *>(shape->record.paths->objectAtIndex(index));
      // The second subpath is written with the opposite flag of the first. Polygon 0x60 is open
      // then closed and 0x61 closed then open, so a flag carried over from one subpath to the next
      // would show.
      const bool open = index == 0 ? firstOpen : !firstOpen;
      EXPECT_EQ((path->record.flags & kVKPathOpen) != 0, open) << id << " " << index;
      const auto *points = reinterpret_cast<const VKPathPoint *>(path->record.points->bytes());
      EXPECT_EQ(points[0].kind, 2);
      EXPECT_EQ(points[1].kind, 1);
      EXPECT_EQ(points[1].flag, 1);
    }
    // The shape's flag follows the last GeometryPathType.
    EXPECT_EQ((shape->record.flags & kVKShapeHasOpenPath) != 0, !firstOpen) << id;
    // Direction points do not widen the bounds.
    EXPECT_DOUBLE_EQ(shape->record.bounds.right, 30);
    // The largest anchors are x = 30, from the second subpath, and y = 20. The left handle at (50,
    // 90) would have given 50 and 90 had it been counted.
    EXPECT_DOUBLE_EQ(shape->record.bounds.bottom, 20);
  }
  ASSERT_TRUE(items.count(0x62));
  EXPECT_EQ(items[0x62].item->record.pathShape.get(), nullptr);
}

// Text set on a path keeps the path, its settings and its story.
TEST_F(IDMLSpreadPackage, TextPathsKeepTheirSettingsAndStory) {
  ReadResult result = read(
      "<Spread Self=\"ub\"><Page Self=\"ud\"/>"
      "<GraphicLine Self=\"u60\">" +
          rectanglePath(100, 0) +
          "<TextPath Self=\"u61\" ParentStory=\"uc\" StartBracket=\"10\" EndBracket=\"90\" "
          "FlipPathEffect=\"Flipped\" PathEffect=\"SkewPathEffect\" "
          "PathAlignment=\"CenterPathAlignment\" "
          "TextAlignment=\"BaselineTextAlignment\" PathSpacing=\"2\" PreviousTextFrame=\"n\" "
          "NextTextFrame=\"n\"/>"
          "</GraphicLine></Spread>",
      true, true,
      "<Story Self=\"uc\"><ParagraphStyleRange><CharacterStyleRange><Content>On the line</Content>"
      "</CharacterStyleRange></ParagraphStyleRange></Story>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);
  ASSERT_TRUE(items.count(0x60));
  const VKPageItemRec &line = items[0x60].item->record;
  // Despite its name, textPathCount holds the id of the text path here, 0x61.
  EXPECT_EQ(line.secondTextLink.read().textPathCount, 0x61);
  EXPECT_NE(line.itemFlags & kVKPageItemTextOnPath, 0u);
  // The stored codes are turned back into names through the enumeration tables, so the test does
  // not depend on the numbers. The slots are path alignment, text alignment, path effect and flip,
  // and slot 4 holds the path spacing as a plain number.
  EXPECT_STREQ(VKEnumValueName(200, line.secondTextLink.read().textValues[0]),
               "CenterPathAlignment");
  EXPECT_STREQ(VKEnumValueName(261, line.secondTextLink.read().textValues[1]),
               "BaselineTextAlignment");
  EXPECT_STREQ(VKEnumValueName(259, line.secondTextLink.read().textValues[2]), "SkewPathEffect");
  EXPECT_STREQ(VKEnumValueName(94, line.secondTextLink.read().textValues[3]), "Flipped");
  EXPECT_EQ(line.secondTextLink.read().textValues[4], 2);
  EXPECT_DOUBLE_EQ(line.rare.read().textMeasures[0], 10);
  EXPECT_DOUBLE_EQ(line.rare.read().textMeasures[1], 90);
  const VKTextLinkRec &link = line.secondTextLink.read();
  EXPECT_EQ(link.ParentStory, 0xc);
  ASSERT_NE(link.story, nullptr);
  EXPECT_EQ(link.story->Self, 0xc);
  // The link keeps its own copy of the story's length. The next check for more than 0 makes sure
  // that two empty lengths do not pass as equal.
  EXPECT_EQ(link.textLength, link.story->textLength);
  EXPECT_GT(link.textLength, 0);
}

// A story whose Self is no object id (here a path) keeps its text and its
// frame: both name it by the same text, and the model gives it a fresh id.
TEST_F(IDMLSpreadPackage, AStoryNamedByAPathKeepsItsFrame) {
  ReadResult result = read(
      "<Spread Self=\"ub\"><Page Self=\"ud\"/>"
      "<TextFrame Self=\"u45\" ParentStory=\"../u139\" PreviousTextFrame=\"n\" "
      "NextTextFrame=\"n\">" +
          rectanglePath(100, 50) + "</TextFrame></Spread>",
      true, true,
      "<Story Self=\"../u139\"><ParagraphStyleRange><CharacterStyleRange><Content>Kept</Content>"
      "</CharacterStyleRange></ParagraphStyleRange></Story>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);
  ASSERT_TRUE(items.count(0x45));
  const VKTextLinkRec &link = items[0x45].item->record.storyLink.read();
  // "../u139" has no number of its own, so the frame and the story must have been given the same
  // fresh id, and one other than 0. The pointer, the id and the four characters of "Kept" together
  // show that they still belong to each other.
  EXPECT_NE(link.ParentStory, 0);
  ASSERT_NE(link.story, nullptr);
  EXPECT_EQ(link.story->Self, link.ParentStory);
  EXPECT_EQ(link.story->textLength, 4);
}

TEST_F(IDMLSpreadPackage, GraphicsLinksAndMedia) {
  const fs::path stampFile = folder.path() / "linked.dat";
  // The temporary stream is closed at the end of the statement, so the 12 bytes are on disk before
  // the package is read. Their number is what the import stamp and the two file sizes are compared
  // with below.
  std::ofstream(stampFile) << "not an image";
  const std::string embedded = "AAECAwQF";  // bytes 0 ... 5
  ReadResult result = read(
      "<Spread Self=\"ub\"><Page Self=\"uc\"/>"
      "<Rectangle Self=\"u50\" ItemLayer=\"ua4\">" +
      rectanglePath(303, 360) +
      "<Image Self=\"u51\" ActualPpi=\"299.7 300.2\" ImageRenderingIntent=\"Perceptual\">"
      "<Properties><GraphicBounds Left=\"0\" Top=\"0\" Right=\"303\" Bottom=\"360\"/></Properties>"
      "<Link Self=\"u52\" "
      "LinkResourceURI=\"file:/nonexistent/photo%20one.xyz\"/></Image></Rectangle>"
      "<Rectangle Self=\"u60\" ItemLayer=\"ua4\">" +
      rectanglePath(10, 10) +
      "<Image Self=\"u61\" "
      "ImageRenderingIntent=\"UseColorSettings\"><Properties><Contents><![CDATA[" +
      embedded +
      "]]></Contents><GraphicBounds Left=\"0\" Top=\"0\" Right=\"10\" Bottom=\"10\"/></Properties>"
      "<Link Self=\"u62\" LinkResourceURI=\"file:/nonexistent/embedded.png\"/></Image></Rectangle>"
      "<Rectangle Self=\"u70\" ItemLayer=\"ua4\">" +
      rectanglePath(10, 10) +
      "<Image Self=\"u71\" OverriddenPageItemProps=\"5 1920492\"><Properties><GraphicBounds "
      "Left=\"0\" Top=\"0\" Right=\"10\" "
      "Bottom=\"10\"/></Properties>"
      "<MetadataPacketPreference><Properties><Contents><![CDATA[<?xpacket begin?>\n<x:xmpmeta/>\n"
      "<?xpacket end?>]]></Contents></Properties></MetadataPacketPreference>"
      "<Link Self=\"u72\" LinkResourceURI=\"file:" +
      stampFile.string() +
      "\"/></Image></Rectangle>"
      "<Rectangle Self=\"u80\" ItemLayer=\"ua4\">" +
      rectanglePath(10, 10) +
      "<Movie Self=\"u81\" FloatingWindowSize=\"Full\" PlayMode=\"RepeatPlay\"/></Rectangle>"
      "<Rectangle Self=\"u90\" ItemLayer=\"ua4\">" +
      rectanglePath(20, 20) +
      "<Movie Self=\"u91\"><Image Self=\"u92\"><Properties><GraphicBounds Left=\"0\" Top=\"0\" "
      "Right=\"20\" Bottom=\"20\"/></Properties></Image>"
      "<Link Self=\"u93\" LinkResourceURI=\"file:/nonexistent/clip.mov\"/></Movie></Rectangle>"
      "</Spread>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);

  const VKPicBoxRec &missing = items[0x50].item->record.graphicContent->record;
  EXPECT_EQ(missing.Self, 0x51);
  // The resolution is cut, not rounded: 299.7 gives 299 and 300.2 gives 300.
  EXPECT_EQ(missing.imageInfo.horizontalResolution, 299);
  EXPECT_EQ(missing.imageInfo.verticalResolution, 300);
  EXPECT_EQ(missing.ImageRenderingIntent, 0);
  // The URI is kept in decoded form, with %20 turned into a space.
  EXPECT_STREQ(missing.link->record.LinkResourceURI->cString(), "file:/nonexistent/photo one.xyz");
  EXPECT_EQ(missing.link->record.fileType, 0x54494646u);  // unknown extension: 'TIFF'
  ASSERT_TRUE(missing.imageData);
  // The placeholder is a TIFF of the graphic's size.
  EXPECT_EQ(tiffSize(missing.imageData.get()), std::make_pair(303u, 360u));

  const VKPicBoxRec &kept = items[0x60].item->record.graphicContent->record;
  // "UseColorSettings" is stored as -1, apart from 0, which is the code of a real intent,
  // "Perceptual".
  EXPECT_EQ(kept.ImageRenderingIntent, -1);
  ASSERT_TRUE(kept.imageData);
  // The link of this image also leads nowhere, but the contents inside the package come first. The
  // six decoded bytes are kept and no placeholder takes their place.
  ASSERT_EQ(kept.imageData->length(), 6);
  EXPECT_EQ(kept.imageData->bytes()[5], 5);

  const VKPicBoxRec &stamped = items[0x70].item->record.graphicContent->record;
  // The content's own overridden properties are kept; a graphic without
  // them has none.
  ASSERT_TRUE(stamped.OverriddenPageItemProps);
  // "5 1920492" becomes two 32-bit integers one after the other, 8 bytes in all, so index 1 is the
  // second number.
  ASSERT_EQ(stamped.OverriddenPageItemProps->length(), 8);
  EXPECT_EQ(reinterpret_cast<const int32_t *>(stamped.OverriddenPageItemProps->bytes())[1],
            1920492);
  EXPECT_FALSE(missing.OverriddenPageItemProps);
  ASSERT_TRUE(stamped.link->record.LinkImportStamp);
  // The stamp begins with "file " and its last word is the size in bytes; what stands between them
  // depends on the file and is not compared.
  const std::string stamp = stamped.link->record.LinkImportStamp->cString();
  EXPECT_EQ(stamp.rfind("file ", 0), 0u) << stamp;
  EXPECT_EQ(stamp.substr(stamp.rfind(' ') + 1), "12") << stamp;
  EXPECT_EQ(stamped.fileSize, 12);
  EXPECT_EQ(stamped.link->record.resourceSize, 12u);
  // The content's own metadata packet: 6 zero bytes, the length, the text.
  ASSERT_TRUE(stamped.metadataPacket);
  const std::string xmp = "<x:xmpmeta/>\n";
  // The 10 bytes ahead of the text are the 6 zero bytes and a 4-byte length. The two xpacket lines
  // around the metadata are cut off, while the line break after the metadata stays.
  ASSERT_EQ(stamped.metadataPacket->length(), static_cast<int64_t>(10 + xmp.size()));
  EXPECT_EQ(
      std::string(reinterpret_cast<const char *>(stamped.metadataPacket->bytes()) + 10, xmp.size()),
      xmp);
  EXPECT_FALSE(missing.metadataPacket);

  const VKPicBoxRec &movie = items[0x80].item->record.graphicContent->record;
  ASSERT_TRUE(movie.media);
  EXPECT_EQ(movie.media->record.floatingWindowSize, 12);
  EXPECT_EQ(movie.media->record.playMode, 2);

  // A poster without an image leaves the graphic unplaced, though the
  // movie's missing file then gives it a placeholder.
  const VKPageItemRec &posterItem = items[0x90].item->record;
  const VKPicBoxRec &poster = posterItem.graphicContent->record;
  ASSERT_TRUE(poster.imageData);
  EXPECT_NE(posterItem.itemFlags & kVKPageItemPictureUnplaced, 0u);
  // The first movie has no Link element, so no file is missing and no placeholder is made for it.
  EXPECT_FALSE(movie.imageData);
}

// A linked file whose file system keeps no creation time (procfs) takes
// the picture's, which an earlier content element of the item gave it.
TEST_F(IDMLSpreadPackage, ALinkWithoutCreationTimeTakesThePictures) {
  const fs::path first = folder.path() / "first.dat";
  std::ofstream(first) << "not an image";
  const uint64_t created =
      VKRef<VKFilePath>::adopt(new VKFilePath(first.string(), false, false))->creationFileTime();
  // The test needs a first file with a creation time to hand on. Where the file system reports
  // none there is nothing to take over, so it is skipped.
  if (created == 0) GTEST_SKIP() << "the temporary folder keeps no creation times";
  ReadResult result = read(
      "<Spread Self=\"ub\"><Page Self=\"uc\"/>"
      "<Rectangle Self=\"u90\" ItemLayer=\"ua4\">" +
      rectanglePath(10, 10) +
      "<Image Self=\"u91\"><Link Self=\"u92\" LinkResourceURI=\"file:" + first.string() +
      "\"/></Image>"
      "<Image Self=\"u93\"><Link Self=\"u94\" LinkResourceURI=\"file:/proc/self/status\"/>"
      "</Image></Rectangle></Spread>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);
  const VKPicBoxRec &picture = items[0x90].item->record.graphicContent->record;
  ASSERT_TRUE(picture.link);
  // The second Image of the rectangle is read into the same graphic and its link takes the place
  // of the first. The creation time in value is still that of first.dat, and both times of the new
  // link are filled from it.
  EXPECT_STREQ(picture.link->record.LinkResourceURI->cString(), "file:/proc/self/status");
  EXPECT_EQ(picture.value, created);
  EXPECT_EQ(static_cast<uint64_t>(picture.link->record.times[kVKLinkCreationTime]), created);
  EXPECT_EQ(static_cast<uint64_t>(picture.link->record.times[kVKLinkModificationTime]), created);
}

TEST_F(IDMLSpreadPackage, LinksThatAreNoRegularFilesAreNotRead) {
  // The limits are a default for the whole process, so the old values are saved here and put back
  // at the end; otherwise later tests would read with the small file limit or with probing off.
  const VKIDMLReadLimits saved = VKIDMLDefaultReadLimits();
  VKIDMLReadLimits limits = saved;
  limits.linkedFileBytes = 1 << 20;
  VKIDMLSetDefaultReadLimits(limits);
  const fs::path fifo = folder.path() / "fifo";
  // Opening a pipe for reading waits until something writes to it, so a reader that opened this
  // one would hang instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path sparse = folder.path() / "sparse.png";
  {
    std::ofstream(sparse).close();
    // Grows the empty file to 2 MiB, twice the limit of 1 MiB set above. It is a regular file, so
    // it is its size that keeps it from being read.
    fs::resize_file(sparse, 2 << 20);
  }
  const fs::path directory = folder.path() / "folder.png";
  fs::create_directory(directory);
  for (const std::string &target :
       {std::string("/dev/zero"), fifo.string(), directory.string(), sparse.string()}) {
    SCOPED_TRACE(target);
    ReadResult result =
        read("<Spread Self=\"ub\"><Page Self=\"uc\"/><Rectangle Self=\"u50\" ItemLayer=\"ua4\">" +
             rectanglePath(20, 30) +
             "<Image Self=\"u51\"><Properties><GraphicBounds Left=\"0\" Top=\"0\" Right=\"20\" "
             "Bottom=\"30\"/>"
             "</Properties><Link Self=\"u52\" LinkResourceURI=\"file:" +
             target + "\"/></Image></Rectangle></Spread>");
    ASSERT_EQ(result.status, 0);
    // The reference leads into the model held by result, so it outlives the temporary map. Looking
    // up an id the map lacks would add an entry with a null item, so this form is for items sure
    // to be there.
    const VKPicBoxRec &picture =
        modelItems(result.data()->spreads)[0x50].item->record.graphicContent->record;
    // Only the placeholder: a TIFF of the graphic's size, never the file's content.
    ASSERT_TRUE(picture.imageData);
    EXPECT_EQ(tiffSize(picture.imageData.get()), std::make_pair(20u, 30u));
  }

  // A readable image is placed, and not even opened when probing is off.
  const fs::path png = ardix::testing::corpusFile("png/pillow-hopper.png");
  if (fs::exists(png)) {
    for (const bool probe : {true, false}) {
      limits.probeLinks = probe;
      // Raised to 64 MiB so that the size of the picture plays no part and the two passes differ
      // in probeLinks alone.
      limits.linkedFileBytes = int64_t{64} << 20;
      VKIDMLSetDefaultReadLimits(limits);
      ReadResult result =
          read("<Spread Self=\"ub\"><Page Self=\"uc\"/><Rectangle Self=\"u50\" ItemLayer=\"ua4\">" +
               rectanglePath(20, 30) +
               "<Image Self=\"u51\"><Properties><GraphicBounds Left=\"0\" Top=\"0\" Right=\"20\" "
               "Bottom=\"30\"/>"
               "</Properties><Link Self=\"u52\" LinkResourceURI=\"file:" +
               png.string() + "\"/></Image></Rectangle></Spread>");
      ASSERT_EQ(result.status, 0);
      const VKPicBoxRec &picture =
          modelItems(result.data()->spreads)[0x50].item->record.graphicContent->record;
      ASSERT_TRUE(picture.imageData);
      if (probe) {
        // The placeholder would be 20 pixels wide, the width of the graphic, so a larger width
        // shows that the real picture was placed.
        EXPECT_GT(picture.imageInfo.pixelWidth, 20) << "placed";
      } else {
        EXPECT_EQ(tiffSize(picture.imageData.get()), std::make_pair(20u, 30u)) << "placeholder";
      }
    }
  }
  VKIDMLSetDefaultReadLimits(saved);
}

TEST_F(IDMLSpreadPackage, SpreadWithoutSelfAndDeepGroups) {
  ReadResult result = read(
      "<Spread PageCount=\"1\"><Page Self=\"uc\"/>"
      "<Rectangle Self=\"u50\" ItemLayer=\"ua4\">" +
      rectanglePath(5, 5) + "</Rectangle></Spread>");
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.data()->spreads->count(), 1);
  auto *spread = static_cast<VKSpread *>(result.data()->spreads->objectAtIndex(0));
  // The spread still gets an id other than 0, and its page and its rectangle must hang on it as
  // usual. It is taken by position because the id cannot be known beforehand.
  EXPECT_NE(spread->record.Self, 0);
  EXPECT_NE(pageWithID(spread, 0xc), nullptr);
  EXPECT_TRUE(modelItems(result.data()->spreads).count(0x50));

  // Groups count against the depth limit: the read fails, it does not crash.
  std::string deep;
  // The closing tags are added too, so the XML is well formed and the -3 comes from the nesting of
  // 600 groups and not from a parse error.
  for (int level = 0; level < 600; ++level) deep += "<Group>";
  for (int level = 0; level < 600; ++level) deep += "</Group>";
  EXPECT_EQ(read("<Spread Self=\"ub\">" + deep + "</Spread>").status, -3);
}

TEST_F(IDMLSpreadPackage, ButtonWithTwoStates) {
  ReadResult result = read(
      "<Spread Self=\"ub\"><Page Self=\"uc\"/>"
      "<Button Self=\"u70\" ItemLayer=\"ua4\" VisibilityInPdf=\"HiddenInPdf\" "
      "PrintableInPdf=\"true\" "
      "HiddenUntilTriggered=\"true\" ItemTransform=\"1 0 0 1 3 4\">" +
      rectanglePath(40, 20) +
      "<ObjectExportOption AltTextSourceType=\"SourceCustom\" CustomAltText=\"Press me\"/>"
      "<State Self=\"u71\" Active=\"false\"><Group Self=\"u72\"><Rectangle Self=\"u73\">" +
      rectanglePath(40, 20) +
      "</Rectangle></Group></State>"
      "<State Self=\"u74\" Active=\"true\"><Group><Rectangle Self=\"u76\">" +
      rectanglePath(40, 20) +
      "</Rectangle></Group></State>"
      "</Button></Spread>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);
  ASSERT_TRUE(items.count(0x70));
  const VKPageItemRec &button = items[0x70].item->record;
  EXPECT_EQ(button.classCode, kVKPageItemClassFormField);
  // The x shift of the button's ItemTransform, 3, is kept in the second transform of its setup
  // record.
  EXPECT_DOUBLE_EQ(button.setup.read().secondTransform.tx, 3);
  ASSERT_TRUE(button.objectStates);
  ASSERT_EQ(button.objectStates->count(), 2);
  auto *first = static_cast<VKAppearanceHierarchyNodeData *>(button.objectStates->objectAtIndex(0));
  auto *second =
      static_cast<VKAppearanceHierarchyNodeData *>(button.objectStates->objectAtIndex(1));
  EXPECT_EQ(first->record.Self, 0x71);
  EXPECT_EQ(first->record.Active, 0);
  EXPECT_EQ(second->record.Active, 1);
  // member can hold more than one type, so the cast is checked. For a state with items it is an
  // array of them, and the Group is the single entry although it contains a rectangle of its own.
  auto *children = dynamic_cast<VKArray *>(second->record.member.get());
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->count(), 1);
  const VKPageItemRec &stateGroup = static_cast<VKPageItem *>(children->objectAtIndex(0))->record;
  EXPECT_EQ(stateGroup.Self, 1);  // a Group without Self
  // The group of each state records the button's class and its state.
  EXPECT_EQ(stateGroup.rare.read().containerClass, kVKPageItemClassFormField);
  EXPECT_EQ(stateGroup.rare.read().stateID, 0x74);
  // Each state has its entry in the state table; the active one's index is
  // the button's active state index, and its items are the ones shown.
  const VKData *table = button.rare.read().stateEntries.get();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->count(), 2);
  const auto *entries = reinterpret_cast<const VKObjectStateEntry *>(table->bytes());
  EXPECT_EQ(entries[0].stateIndex, 0);
  EXPECT_EQ(entries[0].applied, 0);
  EXPECT_EQ(entries[0].stateID, 0x71);
  EXPECT_EQ(entries[1].stateIndex, 1);
  EXPECT_EQ(entries[1].applied, 1);
  EXPECT_EQ(entries[1].stateID, 0x74);
  EXPECT_EQ(button.rare.read().activeStateIndex, 1);
  // Compares pointers: the helper must give back the very array of the active state, not a copy or
  // the items of the first state.
  EXPECT_EQ(VKAppliedStateItems(button), children);
  ASSERT_TRUE(button.rare->objectExportOptions);
  EXPECT_STREQ(button.rare->objectExportOptions->record.CustomAltText->cString(), "Press me");
  // Gives -1 when the attribute is absent, so the 0 expected below also shows that the reader has
  // stored it.
  auto attribute16 = [&](int32_t id) {
    auto *value = static_cast<VKAttribute *>(button.attributes->objectForKey(id));
    return value != nullptr ? value->attributeValue.value.int16 : -1;
  };
  EXPECT_EQ(attribute16(83258), 0);  // hidden in PDF; the later PrintableInPdf does not change it
  EXPECT_EQ(attribute16(83257), 0);
}

TEST_F(IDMLSpreadPackage, ObjectExportOptionsKeepEveryValueTheWriterGivesBack) {
  ReadResult result = read(
      "<Spread Self=\"ub\"><Page Self=\"uc\"/><Rectangle Self=\"u80\">" + rectanglePath(40, 20) +
      "<ObjectExportOption AltTextSourceType=\"SourceXMLStructure\" "
      "ActualTextSourceType=\"SourceDecorativeImage\" ApplyTagType=\"TagArtifact\" "
      "PreserveAppearanceFromLayout=\"PreserveAppearanceRasterizeContainer\" "
      "CustomImageConversion=\"true\" ImageConversionType=\"PNG\" "
      "ImageExportResolution=\"Ppi150\" GIFOptionsPalette=\"WebPalette\" "
      "GIFOptionsInterlaced=\"true\" JPEGOptionsQuality=\"Maximum\" "
      "JPEGOptionsFormat=\"ProgressiveEncoding\" ImageAlignment=\"AlignRight\" "
      "ImageSpaceBefore=\"3\" ImageSpaceAfter=\"4\" UseImagePageBreak=\"true\" "
      "ImagePageBreak=\"PageBreakAfter\" SpaceUnit=\"CssEm\" CustomLayout=\"true\" "
      "CustomLayoutType=\"FloatRight\" CustomImageSizeOption=\"SizeRelativeToTextFlow\" "
      "CustomImageAlignment=\"true\" UseOriginalImage=\"true\"/>"
      "</Rectangle>"
      "<Rectangle Self=\"u81\">" +
      rectanglePath(40, 20) +
      "<ObjectExportOption AltTextSourceType=\"SourceNowhere\" "
      "ImageExportResolution=\"Ppi1200\" "
      "PreserveAppearanceFromLayout=\"PreserveAppearanceDefault\"/>"
      "</Rectangle></Spread>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);
  ASSERT_TRUE(items.count(0x80));
  ASSERT_TRUE(items[0x80].item->record.rare->objectExportOptions);
  const VKObjectExportOptionsRec &given =
      items[0x80].item->record.rare->objectExportOptions->record;
  // Set by the presence of the element. The values expected below are all different from 0, so a
  // field left at 0 because its attribute was not read would fail.
  EXPECT_EQ(given.given, 1);
  // The codes of the writer's tables: SourceXMLStructure is 5, not the 0 of
  // the first name a reader might list.
  EXPECT_EQ(given.AltTextSourceType, 5);
  EXPECT_EQ(given.ActualTextSourceType, 8);
  EXPECT_EQ(given.ApplyTagType, 1);
  EXPECT_EQ(given.preserveAppearance, 1);
  EXPECT_EQ(given.value, 1);
  EXPECT_EQ(given.ImageConversionType, 3);
  // Stored as the resolution itself, 150 for "Ppi150", and not as a place in a table. The unknown
  // "Ppi1200" of the second rectangle therefore falls back to 72 and not to 0.
  EXPECT_EQ(given.resolution, 150);
  EXPECT_EQ(given.GIFOptionsPalette, 2);
  EXPECT_EQ(given.GIFOptionsInterlaced, 1);
  EXPECT_EQ(given.JPEGOptionsQuality, 3);
  EXPECT_EQ(given.JPEGOptionsFormat, 1);
  EXPECT_EQ(given.ImageAlignment, 2);
  EXPECT_DOUBLE_EQ(given.ImageSpaceBefore, 3);
  EXPECT_DOUBLE_EQ(given.ImageSpaceAfter, 4);
  EXPECT_EQ(given.UseImagePageBreak, 1);
  EXPECT_EQ(given.ImagePageBreak, 1);
  EXPECT_EQ(given.SpaceUnit, 1);
  EXPECT_EQ(given.CustomLayout, 1);
  EXPECT_EQ(given.CustomLayoutType, 1);
  EXPECT_EQ(given.CustomImageSizeOption, 2);
  EXPECT_EQ(given.CustomImageAlignment, 1);
  EXPECT_EQ(given.UseOriginalImage, 1);

  // Names no table holds give the table's first value.
  ASSERT_TRUE(items.count(0x81));
  ASSERT_TRUE(items[0x81].item->record.rare->objectExportOptions);
  const VKObjectExportOptionsRec &unknown =
      items[0x81].item->record.rare->objectExportOptions->record;
  EXPECT_EQ(unknown.AltTextSourceType, 0);
  EXPECT_EQ(unknown.resolution, 72);
  EXPECT_EQ(unknown.preserveAppearance, 0);
}

TEST_F(IDMLSpreadPackage, AnchoredItemsGetTheirBoxes) {
  ReadResult result =
      read("<Spread Self=\"ub\"><Page Self=\"ud\"/></Spread>", true, true,
           "<Story Self=\"uc\"><ParagraphStyleRange><CharacterStyleRange><Content>A</Content>"
           "<Rectangle Self=\"u90\">" +
               rectanglePath(8, 9) +
               "</Rectangle>"
               "<Content>B</Content></CharacterStyleRange></ParagraphStyleRange></Story>");
  ASSERT_EQ(result.status, 0);
  // The rectangle stands in the story's text, so it is not in a spread layer and modelItems()
  // would not find it. It is reached through the story's inline boxes, one per anchored item.
  auto *story = static_cast<VKStory *>(result.data()->stories->objectForKey(0xc));
  ASSERT_NE(story, nullptr);
  ASSERT_TRUE(story->record.inlineBoxes);
  ASSERT_EQ(story->record.inlineBoxes->count(), 1);
  auto *box = static_cast<VKAnchorBox *>(story->record.inlineBoxes->objectAtIndex(0));
  auto *item = dynamic_cast<VKPageItem *>(box->record.item.get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->record.Self, 0x90);
  EXPECT_NE(item->record.itemFlags & kVKPageItemAnchored, 0u);
  EXPECT_DOUBLE_EQ(item->record.PathBoundingBox.bottom, 9);
}

TEST_F(IDMLSpreadPackage, FormFieldsKeepTheirKindsBehavioursTimingAndLinkResources) {
  // Set before read(), which puts it into the Fonts part. The text box names its font by family
  // name, and the reader has to turn this into the number of the family's Self, 0x2a.
  fontsBody = "<FontFamily Self=\"di2a\" Name=\"Minion Pro\"/>";
  ReadResult result = read(
      "<Spread Self=\"ub\"><Page Self=\"uc\"/>"
      "<Button Self=\"u70\" ItemLayer=\"ua4\" LinkResourceId=\"12\">" +
      rectanglePath(40, 20) +
      "<AnimationSetting Duration=\"2\" Plays=\"3\" PlaysLoop=\"true\"><Properties>"
      "<Preset type=\"object\">u99</Preset></Properties></AnimationSetting>"
      "<TimingSetting><TimingList Self=\"x\" TriggerEvent=\"OnRelease\">"
      "<TimingGroup Self=\"y\" Plays=\"2\" PlaysLoop=\"false\">"
      "<TimingTarget Self=\"z\" DynamicTarget=\"u80\" DelaySeconds=\"0.5\" "
      "ReverseAnimation=\"true\" "
      "TargetRole=\"132353\" TargetAction=\"132353\" "
      "Placement=\"0\"/></TimingGroup></TimingList></TimingSetting>"
      "<GotoPageBehavior Self=\"u81\" ZoomSetting=\"FitWindow\" PageNumber=\"3\" Name=\"Go To "
      "Page\" "
      "EnableBehavior=\"true\" BehaviorEvent=\"MouseUp\"/>"
      "<GotoURLBehavior Self=\"u82\" URL=\"https://x.test/\" Name=\"Go To URL\" "
      "EnableBehavior=\"false\" "
      "BehaviorEvent=\"MouseUp\"/>"
      "<MadeUpBehavior Self=\"u83\"/>"
      "<GotoStateBehavior Self=\"u84\" AssociatedMultiStateObject=\"u90\" GoBackOnRollOff=\"true\" "
      "Name=\"Go To State\" EnableBehavior=\"true\" BehaviorEvent=\"MouseDown\">"
      "<Properties><Statetype type=\"long\">2</Statetype></Properties></GotoStateBehavior>"
      "<ShowHideFieldsBehavior Self=\"u85\" FieldsToHide=\"\" FieldsToShow=\"u91\" "
      "BehaviorEvent=\"MouseEnter\"/>"
      "</Button>"
      "<CheckBox Self=\"u91\" ItemLayer=\"ua4\">" +
      rectanglePath(10, 10) +
      "</CheckBox>"
      "<TextBox Self=\"u92\" ItemLayer=\"ua4\" AppliedFont=\"Minion Pro\">" +
      rectanglePath(10, 10) +
      "</TextBox>"
      "<MultiStateObject Self=\"u90\" ItemLayer=\"ua4\">" +
      rectanglePath(30, 30) + "<State Self=\"u93\" Active=\"true\"><Rectangle Self=\"u94\">" +
      rectanglePath(30, 30) +
      "</Rectangle></State>"
      "</MultiStateObject>"
      "<Rectangle Self=\"u95\" LinkResourceId=\"13\">" +
      rectanglePath(5, 5) + "</Rectangle></Spread>");
  ASSERT_EQ(result.status, 0);
  std::map<int32_t, ModelItem> items = modelItems(result.data()->spreads);
  // Form fields have class codes of their own for Button, CheckBox, TextBox and MultiStateObject,
  // in the order listed here. They lie in the spread's item layer like other items, so the map
  // finds them.
  for (const auto &[self, classCode] :
       std::map<int32_t, int32_t>{{0x70, 83212}, {0x91, 83213}, {0x92, 83215}, {0x90, 83416}}) {
    ASSERT_TRUE(items.count(self)) << std::hex << self;
    EXPECT_EQ(items[self].item->record.classCode, classCode) << std::hex << self;
  }
  const VKPageItemRec &button = items[0x70].item->record;

  ASSERT_TRUE(button.rare.read().animationSetting);
  EXPECT_DOUBLE_EQ(button.rare.read().animationSetting->record.Duration, 2);
  EXPECT_EQ(button.rare.read().animationSetting->record.Plays, 3);
  EXPECT_EQ(button.rare.read().animationSetting->record.PlaysLoop, 1);
  EXPECT_EQ(button.rare.read().animationSetting->record.Preset, 0x99);
  EXPECT_EQ(button.dynamicTarget.read().values[1], 6) << "OnRelease, plus 1";
  ASSERT_TRUE(button.dynamicTarget.read().attributes);
  ASSERT_EQ(button.dynamicTarget.read().attributes->count(), 1);
  const auto *group =
      static_cast<const VKTimingGroup *>(button.dynamicTarget.read().attributes->objectAtIndex(0));
  EXPECT_EQ(group->record.Plays, 2);
  ASSERT_EQ(group->record.targetCount, 1);
  // The targets are packed records in a byte buffer, and targetCount says how many there are; it
  // is checked before the first one is read.
  const auto *target =
      reinterpret_cast<const VKTimingTargetEntry *>(group->record.targets->bytes());
  EXPECT_EQ(target->objectID, 0x80);
  EXPECT_DOUBLE_EQ(target->DelaySeconds, 0.5);
  EXPECT_EQ(target->ReverseAnimation, 1);
  EXPECT_EQ(target->TargetRole, 132353);

  // Behaviours, by event in the order first met; the unknown one is left out.
  ASSERT_TRUE(button.rare.read().behaviorLists);
  // Five behaviours are given. The two on MouseUp share a list, MouseDown and MouseEnter get one
  // each, and the made-up element adds neither a behaviour nor a list.
  ASSERT_EQ(button.rare.read().behaviorLists->count(), 3);
  // Gives the event code of a list together with its behaviours. The array is borrowed from the
  // button's record.
  auto behaviors = [&](int64_t list) {
    const auto *found =
        static_cast<const VKBehaviorList *>(button.rare.read().behaviorLists->objectAtIndex(list));
    return std::make_pair(found->record.event,
                          static_cast<const VKArray *>(found->record.behaviors.get()));
  };
  // Returns a copy of the record. A pointer taken from it, such as the text of the URL, is used
  // within the same expression, while that copy still exists.
  auto behavior = [&](int64_t list, int64_t index) {
    return static_cast<const VKBehaviorListData *>(behaviors(list).second->objectAtIndex(index))
        ->record;
  };
  EXPECT_EQ(behaviors(0).first, 0);
  ASSERT_EQ(behaviors(0).second->count(), 2);
  EXPECT_EQ(behavior(0, 0).behaviorKind, 87774);
  EXPECT_EQ(behavior(0, 0).Self, 0x81);
  // The meaning of value depends on the kind of behaviour: the zoom setting for a page jump here,
  // the state number for the state jump further down.
  EXPECT_EQ(behavior(0, 0).value, 2) << "FitWindow";
  EXPECT_EQ(behavior(0, 0).pageNumber, 3);
  EXPECT_EQ(behavior(0, 1).enabled, 0);
  EXPECT_STREQ(behavior(0, 1).text->cString(), "https://x.test/");
  EXPECT_EQ(behaviors(1).first, 1) << "MouseDown";
  EXPECT_EQ(behavior(1, 0).multiStateObjectID, 0x90);
  EXPECT_EQ(behavior(1, 0).goBack, 1);
  EXPECT_EQ(behavior(1, 0).value, 2) << "the state property";
  EXPECT_EQ(behaviors(2).first, 2) << "MouseEnter";
  EXPECT_EQ(behavior(2, 0).fieldID, 0x91);
  // The field came from FieldsToShow, so it is marked as one to show; the empty FieldsToHide adds
  // no entry of its own.
  EXPECT_EQ(behavior(2, 0).showField, 1);

  const auto *font =
      static_cast<const VKAttribute *>(items[0x92].item->record.attributes->objectForKey(83265));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->attributeValue.value.int32, 0x2a);
  const VKPageItemRec &states = items[0x90].item->record;
  ASSERT_TRUE(states.objectStates);
  const auto *state =
      static_cast<const VKAppearanceHierarchyNodeData *>(states.objectStates->objectAtIndex(0));
  const auto *members = dynamic_cast<const VKArray *>(state->record.member.get());
  ASSERT_NE(members, nullptr) << "a state's rectangle is kept";
  EXPECT_EQ(static_cast<VKPageItem *>(members->objectAtIndex(0))->record.Self, 0x94);

  // Link resource ids: groups of one pair each.
  const VKData *resources = result.data()->linkResources.get();
  ASSERT_NE(resources, nullptr);
  // The buffer is a flat row of 32-bit integers: the number of pairs, then the resource id and the
  // item's id. The button gives 1, 12, 0x70 and the rectangle 1, 13, 0x95, six integers or 24
  // bytes.
  const auto *values = reinterpret_cast<const int32_t *>(resources->bytes());
  EXPECT_EQ(std::vector<int32_t>(values, values + resources->length() / 4),
            (std::vector<int32_t>{1, 12, 0x70, 1, 13, 0x95}));
}

}  // namespace
