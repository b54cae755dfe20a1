// A QuarkXPress table group made in the test, placed on its spread like the
// items of a read spread: the group becomes a table, its wrapper frame's
// story takes it with the cell texts, and the IDML package holds one table
// of two rows and two columns with the four texts in order and passes the
// whole-package checks and the schemas.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/QuarkItemRecordsTestBytes.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;
using quarktest::Bytes;
using namespace vkReader;

// In points. The page record and the document preference both use these, so the two agree on the
// page size.
constexpr double kWidth = 612;
constexpr double kHeight = 792;

// One page in the page-list layout of newer projects (host order).
VKRef<VKData> onePage() {
  // Eight bytes come before the one 104-byte page record, so the record offsets below are counted
  // from byte 8.
  auto list = VKRef<VKData>::adopt(new VKData(8 + 104, 1, 0, 1, true));
  uint8_t *bytes = list.get()->bytes();
  const int16_t pages = 1;
  std::memcpy(bytes, &pages, 2);
  // The sizes are 16.16 fixed point: 792 becomes 51904512 and 612 becomes 40108032, both within 32
  // bits. The height comes before the width.
  const int32_t values[4] = {0, 0, static_cast<int32_t>(kHeight * 65536),
                             static_cast<int32_t>(kWidth * 65536)};
  std::memcpy(bytes + 8, values, sizeof values);
  const int16_t columns = 1;
  std::memcpy(bytes + 8 + 56, &columns, 2);
  return list;
}

// Makes the array on the first run. The end is a text position, so one run ending at the text's
// length covers the whole text.
void addRun(VKRef<VKArray> *runs, int32_t end, int32_t style) {
  if (!*runs) *runs = VKRef<VKArray>::adopt(new VKArray());
  auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
  run->record.end = end;
  run->record.appliedStyle = style;
  (*runs)->addObject(run.get());
}

TEST(DSConversionQuarkTables, TableGroupBecomesATableInItsFramesStory) {
  if (!ardix::testing::canValidateSchemas()) GTEST_SKIP() << "jing or the IDML schemas are missing";
  if (ardix::testing::toolOutput("command -v unzip").empty())
    GTEST_SKIP() << "unzip is not installed";
  ardix::testing::TemporaryDirectory folder;
  // The test writes nothing at this path. Its name matters, since the package is later looked for
  // as Table.idml.
  auto source = VKRef<VKFilePath>::adopt(
      new VKFilePath((folder.path() / "in" / "Table.qxp").string(), false, false));
  quarktest::RecordProject project({}, 2304, {}, QuarkDocument::create(source.get(), nullptr));
  QuarkDocument *document = project.document.get();
  VKDocumentDataRec *data = document->dataRec;
  // The normal style and the black swatch are read further down, so the defaults and style groups
  // have to be in place before any item is made.
  VKInitDocumentDefaults(data);
  VKCreateDefaultStylesAndSwatches(data, 0);
  document->styleConversion.createDefaultStyleGroups();
  data->documentPreference.PageWidth = kWidth;
  data->documentPreference.PageHeight = kHeight;
  data->masterSpreads = new VKBinaryDict();
  data->spreads = new VKBinaryDict();
  auto pages = onePage();
  // The spread is fetched from data->spreads at index 0 afterwards, so the dictionary has to exist
  // before this call.
  ASSERT_EQ(document->buildSpread(0, pages.get()), 0);
  auto *spread = static_cast<VKSpread *>(data->spreads->objectAtIndex(0));
  ASSERT_NE(data->paragraphStyleGroup, nullptr);
  const int32_t normal =
      static_cast<VKStylesGroup *>(data->paragraphStyleGroup)->record.normalStyleID;

  document->blockItems = VKRef<VKArray>::adopt(new VKArray());
  VKArray *block = document->blockItems.get();
  const auto newItem = [&](int32_t kind, uint64_t secondFlags, const Bytes &extension) {
    auto item = VKRef<QuarkPageItem>::adopt(new QuarkPageItem(data));
    VKInitPageItemRecord(data, &item->record);
    item->record.itemKind = kind;
    item->record.shapeCode = 5;
    // Every item gets the same 100 by 200 rectangle, which equals two rows of 50 by two columns of
    // 100.
    item->record.geometricBounds = VKRect{100, 100, 200, 300};
    // The index is the count before the item is added, so it equals the item's place in
    // blockItems: the group is 0, the table record 1 and the cells 2 to 5.
    item->quark.itemIndex = static_cast<int32_t>(block->count());
    item->quark.secondFlags = secondFlags;
    item->quark.xtensionData = VKRef<VKData>::adopt(
        new VKData(extension.v.data(), static_cast<int64_t>(extension.size())));
    // The check is EXPECT because ASSERT needs a function that returns void, and this lambda
    // returns the item. Link ids are set after this call, by the code below.
    EXPECT_EQ(document->itemConverter.convertPageItem(spread, item.get()), 0);
    block->addObject(item.get());
    return item;
  };

  // The group, its table record and one text box per cell.
  auto group = newItem(kVKPageItemGroup, kQuarkItemTablePart, Bytes{});
  group->quark.linkId = 0x500;
  group->quark.hasMembers = true;
  Bytes table;
  Bytes counts;
  // Two rows and two columns. As both counts are 2, their order makes no difference here.
  counts.u16(0).u16(0).u16(2).u16(2).zeros(12);
  quarktest::entry(&table, "ZZZZ", counts.v);
  Bytes widths;
  // Shifting by 16 makes 16.16 fixed point, so each column is 6553600, which is 100 points.
  widths.u32(100 << 16).u32(100 << 16);
  Bytes heights;
  heights.u32(50 << 16).u32(50 << 16);
  quarktest::entry(&table, "XPT\x02", widths.v);
  quarktest::entry(&table, "XPT\x03", heights.v);
  Bytes lines;
  // Grid lines of 1 point in the document's black.
  const auto black = static_cast<uint16_t>(data->blackSwatchID);
  // A grid of two by two has three lines each way, six in all, each written as 32 bytes.
  for (int k = 0; k < 6; ++k)
    lines.u32(1 << 16)
        .u32(100 << 16)
        .u32(0x10000)
        .u32(0)
        .u32(0x10000)
        .u16(0)
        .u16(black)
        .u16(0)
        .u16(0)
        .u32(0);
  quarktest::entry(&table, "XPT\x01", lines.v);
  auto record = newItem(12, kQuarkItemTableRecord, table);
  record->quark.linkId = 0x40;
  // Members are found by link id in projects of this version.
  group->quark.members.push_back({record->quark.linkId, nullptr});
  const char16_t *texts[4] = {u"A1", u"B1", u"A2", u"B2"};
  for (int16_t index = 0; index < 4; ++index) {
    Bytes position;
    // Column first, then row: index 1 gives column 1, row 0 for B1, and index 2 gives column 0,
    // row 1 for A2.
    position.u16(index % 2).u16(index / 2).u16(0).u16(1).u16(1);
    Bytes extension;
    quarktest::entry(&extension, "XZZZ", position.v);
    auto box = newItem(kVKPageItemTextFrame, 0, extension);
    box->quark.linkId = 0x41 + index;
    const std::u16string text = std::u16string(texts[index]) + u"\r";
    // The units are 16 bits wide, so A1 with its closing return is 3 units and 6 bytes.
    auto *units = new VKData(2, static_cast<int64_t>(text.size()), 0, 16, true);
    std::memcpy(units->bytes(), text.data(), text.size() * 2);
    VKStory *story = VKAddFrameStory(data, box.get(), units);
    story->record.firstChainID = box->quark.linkId;
    addRun(&story->record.paragraphRuns, static_cast<int32_t>(text.size()), normal);
    addRun(&story->record.characterRuns, static_cast<int32_t>(text.size()), 0);
    group->quark.members.push_back({box->quark.linkId, nullptr});
  }
  project.manager->documentSettings.passFlags |= kQuarkPassHasGroups;

  // Placement leaves the table on the group and one item waiting in anchoredItems. Attaching then
  // hands the table to the story, so it has to follow placement and come before the writer runs.
  ASSERT_EQ(document->placement.placeItemsOnLayers(spread), 0);
  EXPECT_EQ(group->record.itemKind, 100);
  ASSERT_TRUE(group->quark.table);
  ASSERT_TRUE(document->anchoredItems);
  EXPECT_EQ(document->anchoredItems->count(), 1);
  document->storyFrames.attachAnchoredItems();
  EXPECT_FALSE(group->quark.table);  // moved into the frame's story

  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document, 0, nullptr));
  auto destination =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder.path() / "out").string(), true, false));
  ASSERT_EQ(writer->write(source.get(), destination.get(), nullptr), 0);
  const fs::path package = folder.path() / "out" / "Table.idml";
  ASSERT_TRUE(fs::exists(package));
  for (const std::string &problem : ardix::testing::packageProblems(package))
    ADD_FAILURE() << problem;

  const std::string stories =
      ardix::testing::toolOutput(std::string("unzip -p '") + package.string() + "' 'Stories/*'");
  size_t at = stories.find("<Table ");
  ASSERT_NE(at, std::string::npos) << stories;
  // Searching from one character past the first table proves there is no second.
  EXPECT_EQ(stories.find("<Table ", at + 1), std::string::npos);
  const std::string tableText = stories.substr(at, stories.find("</Table>", at) - at);
  EXPECT_NE(tableText.find("BodyRowCount=\"2\""), std::string::npos);
  EXPECT_NE(tableText.find("ColumnCount=\"2\""), std::string::npos);
  // Each search starts at the last text found, so the four have to stand in row order. A missing
  // text leaves the start where it was, and the later ones are still checked.
  size_t from = 0;
  for (const char *text : {"<Content>A1</Content>", "<Content>B1</Content>",
                           "<Content>A2</Content>", "<Content>B2</Content>"}) {
    const size_t found = tableText.find(text, from);
    EXPECT_NE(found, std::string::npos) << text << "\n" << tableText;
    if (found != std::string::npos) from = found;
  }
}

}  // namespace
