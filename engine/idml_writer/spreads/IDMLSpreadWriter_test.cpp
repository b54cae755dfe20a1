/*
 * Checks how spreads and master spreads are written, on two levels. The package cases run the
 * whole writer on a prepared document and read the resulting archive back with command-line zip
 * tools, comparing its entries with the model and with the designmap. The other cases call single
 * methods of the spread writer, whose text goes to a captured stream or to files below an output
 * folder. They cover attribute order by target version, cancelling, blocked or absent output, the
 * choice of the primary text frame and timing lists.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentTypes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKGuide.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/classes/VKTimingGroup.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::attributeAfter;
using ardix::testing::countOf;
using ardix::testing::parseXML;
using ardix::testing::TemporaryDirectory;
using ardix::testing::toolOutput;
using ardix::testing::WriterWithStream;

// The expected page bounds of 0 0 792 612 and the page offset of -306 -396, half of each size,
// follow from these two values.
constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

// The attribute names of the first start tag of element, in order.
std::vector<std::string> attributeNames(const std::string &text, const std::string &element) {
  std::vector<std::string> names;
  // The space after the name keeps a longer element name with the same beginning from matching.
  const size_t start = text.find("<" + element + " ");
  if (start == std::string::npos) return names;
  const std::string tag = text.substr(start, text.find('>', start) - start);
  // Each step jumps from the start of a value to its closing quote and looks for the next name
  // from there, so an equals sign and quote are only looked for outside values. The two characters
  // skipped are the equals sign and the opening quote.
  for (size_t equals = tag.find("=\""); equals != std::string::npos;
       equals = tag.find("=\"", tag.find('"', equals + 2) + 1)) {
    // The name runs from the last space before the equals sign up to that sign.
    const size_t nameStart = tag.rfind(' ', equals) + 1;
    names.push_back(tag.substr(nameStart, equals - nameStart));
  }
  return names;
}

// Every case that adds spreads calls this first, so that the page size and the column defaults are
// set when the builders run.
void prepareDocument(VKDocumentDataRec *record) {
  record->documentPreference.PageWidth = kPageWidth;
  record->documentPreference.PageHeight = kPageHeight;
  record->marginPreference.ColumnCount = 1;
  record->marginPreference.ColumnGutter = 12;
}

// A document of two spreads (the second with two pages) and one master,
// written as a package; its parts by entry name.
class SpreadPackageTest : public ::testing::Test {
 protected:
  // No Sample.pdf is created. Only its name matters here, since the package is expected under the
  // same name with the idml extension.
  void SetUp() override {
    source = VKRef<VKFilePath>::adopt(
        new VKFilePath((folder.path() / "Sample.pdf").string(), false, false));
    document = VKRef<vkReader::VKDocument>::adopt(new ardix::testing::EmptyDocument());
    prepareDocument(document->dataRec);
    VKAddSpread(document.get());
    VKSpread *second = VKAddSpread(document.get());
    VKAddPageToSpread(document.get(), second, 0);
    // A guide of the master spread and a frame on it.
    auto *master = static_cast<VKSpread *>(document->dataRec->masterSpreads->objectAtIndex(0));
    // The guide is tied to the master by its owner id, and its own id 0x901 is what the package
    // test later looks for as u901.
    addItem(master->record.guideLayers.get(), [&](VKPageItemRec &item) {
      item.classCode = kVKPageItemClassGuide;
      VKGuideRec guide;
      guide.Self = 0x901;
      guide.ownerID = master->record.Self;
      guide.GuideColor = 24;
      guide.ViewThreshold = 0.05;
      // The record is kept as plain bytes, so the buffer must hold exactly one VKGuideRec.
      item.rare->buffer = VKRef<VKData>::adopt(new VKData(&guide, sizeof guide));
    });
    addItem(master->record.itemLayers.get(), [](VKPageItemRec &item) {
      item.classCode = kVKPageItemClassFrame;
      item.itemKind = kVKPageItemFrame;
      item.shapeCode = kVKPageItemShapeRectangle;
      // Vertical values come first: top 36, left 36, bottom 100, right 300, which is a frame 64
      // high and 264 wide.
      item.geometricBounds = VKRect{36, 36, 100, 300};
    });
  }

  // Puts a new item into the first layer of the given array. The record is initialised and gets a
  // fresh object id before fill runs, so fill can override any of it. The reference from new is
  // released once the layer's items have the object.
  template <typename Fill>
  void addItem(VKArray *layers, Fill fill) {
    auto *item = new VKPageItem(document->dataRec);
    VKInitPageItemRecord(document->dataRec, &item->record);
    item->record.Self = VKNextObjectID(document->dataRec);
    fill(item->record);
    static_cast<VKSpreadLayer *>(layers->objectAtIndex(0))->record.items->addObject(item);
    item->release();
  }

  // Makes a new writer for each call, so no writer state passes from one package to the next. Zero
  // means success.
  int32_t writePackage() {
    VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
    VKRef<VKFilePath> destination =
        VKRef<VKFilePath>::adopt(new VKFilePath((folder.path() / "out").string(), true, false));
    return writer->write(source.get(), destination.get(), nullptr);
  }

  std::string entry(const std::string &name) {
    return toolOutput("unzip -p '" + package().string() + "' '" + name + "'");
  }

  fs::path package() const { return folder.path() / "out" / "Sample.idml"; }

  // Members are destroyed in reverse order, so the directory outlives the path and the document
  // declared after it.
  TemporaryDirectory folder;
  VKRef<VKFilePath> source;
  VKRef<vkReader::VKDocument> document;
};

// Expected part names and page counts are taken from the model, so the package is compared with
// the document it was written from.
TEST_F(SpreadPackageTest, WritesOneValidPartPerSpreadAndMasterWithTheModelsPages) {
  ASSERT_EQ(writePackage(), 0);
  const std::string listing = toolOutput("zipinfo -1 '" + package().string() + "'");
  VKDocumentDataRec *record = document->dataRec;

  std::vector<std::string> spreadParts;
  int32_t modelPages = 0;
  for (int64_t index = 0; index < record->spreads->count(); ++index) {
    auto *spread = static_cast<VKSpread *>(record->spreads->objectAtIndex(index));
    const std::string name = "Spreads/Spread_u" + VKIDMLFormatHex(spread->record.Self) + ".xml";
    // The listing has one entry per line, so the added line break makes the match end where the
    // entry name ends.
    ASSERT_NE(listing.find(name + "\n"), std::string::npos) << name;
    spreadParts.push_back(entry(name));
    modelPages += static_cast<int32_t>(spread->record.pageLayer->record.items->count());
  }
  auto *master = static_cast<VKSpread *>(record->masterSpreads->objectAtIndex(0));
  const std::string masterName =
      "MasterSpreads/MasterSpread_u" + VKIDMLFormatHex(master->record.Self) + ".xml";
  // The later search for Spreads/Spread_u cannot hit a master entry, because there the file name
  // after the slash begins with MasterSpread.
  ASSERT_NE(listing.find(masterName + "\n"), std::string::npos);
  // Master spreads come before spreads, and both before designmap.xml.
  EXPECT_LT(listing.find(masterName), listing.find("Spreads/Spread_u"));

  int32_t writtenPages = 0;
  for (const std::string &part : spreadParts) {
    xmlDocPtr parsed = parseXML(part);
    ASSERT_NE(parsed, nullptr);
    xmlFreeDoc(parsed);
    // The trailing space leaves out PageColor and other longer names.
    writtenPages += static_cast<int32_t>(countOf(part, "<Page "));
    EXPECT_EQ(attributeAfter(part, "<Page ", "GeometricBounds"), "0 0 792 612");
  }
  EXPECT_EQ(writtenPages, modelPages);
  // The fixed number, one page plus two, catches the case where model and output agree on a wrong
  // count such as zero.
  EXPECT_EQ(writtenPages, 3);
  // The page of a single-page spread is centred on the origin: no scaling or rotation, and a shift
  // of minus half the width and half the height.
  EXPECT_EQ(attributeAfter(spreadParts[0], "<Page ", "ItemTransform"), "1 0 0 1 -306 -396");

  const std::string masterPart = entry(masterName);
  EXPECT_NE(masterPart.find("<Guide Self=\"u901\""), std::string::npos);
  EXPECT_NE(masterPart.find("<Rectangle "), std::string::npos);
  // The schema check depends on what the machine offers. Where it cannot run, the checks above
  // still count.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors(spreadParts, "Spreads/Spread.rnc"), "");
    EXPECT_EQ(ardix::testing::schemaErrors({masterPart}, "MasterSpreads/MasterSpread.rnc"), "");
  }
}

// The src values of the designmap's references of one kind, in order.
std::vector<std::string> designmapSources(const std::string &designmap, const std::string &kind) {
  std::vector<std::string> sources;
  // The prefix stands directly before the kind, so asking for Spread does not find the
  // MasterSpread references.
  const std::string start = "<idPkg:" + kind + " src=\"";
  for (size_t at = designmap.find(start); at != std::string::npos;
       at = designmap.find(start, at + 1)) {
    const size_t valueStart = at + start.size();
    sources.push_back(designmap.substr(valueStart, designmap.find('"', valueStart) - valueStart));
  }
  return sources;
}

// The package entries below folder, in order.
std::vector<std::string> entriesBelow(const std::string &listing, const std::string &folder) {
  std::vector<std::string> entries;
  for (size_t at = listing.find(folder); at != std::string::npos;
       at = listing.find(folder, at + 1)) {
    // Only matches at the start of a line count. Without this test, Spreads/ would also be found
    // inside MasterSpreads/.
    if (at > 0 && listing[at - 1] != '\n') continue;
    // For a last line without a line break the length becomes very large and substr takes the rest
    // of the text.
    entries.push_back(listing.substr(at, listing.find('\n', at) - at));
  }
  return entries;
}

// Both lists are compared as vectors, so the order of the references must agree with the order of
// the entries too.
TEST_F(SpreadPackageTest, TheDesignmapReferencesEveryPartAndNoOther) {
  VKAddSpread(document.get())->record.PageCount = 0;  // no part, no reference
  ASSERT_EQ(writePackage(), 0);
  const std::string listing = toolOutput("zipinfo -1 '" + package().string() + "'");
  const std::string designmap = entry("designmap.xml");
  EXPECT_EQ(designmapSources(designmap, "Spread"), entriesBelow(listing, "Spreads/"));
  EXPECT_EQ(designmapSources(designmap, "MasterSpread"), entriesBelow(listing, "MasterSpreads/"));
  // Two spreads remain after the one without pages is left out. The count also rules out that two
  // empty lists were found equal above.
  EXPECT_EQ(entriesBelow(listing, "Spreads/").size(), 2u);
}

// A document that stops at the chosen spread progress step.
class CancellingDocument : public vkReader::VKDocument {
 public:
  CancellingDocument() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {}
  // Says stop at exactly one step and lets later steps pass again, which makes it visible whether
  // the caller really ended its loop.
  bool stepProgress() override { return ++steps == stopAtStep; }
  bool isCancelled() override { return cancelled; }
  int steps = 0;
  // Zero never stops the run, because the counter is raised before it is compared and so starts at
  // 1.
  int stopAtStep = 0;
  bool cancelled = false;

 protected:
  // Protected, so the document cannot live on the stack and has to be held through a counted
  // reference.
  ~CancellingDocument() override = default;
};

TEST(SpreadsTest, StopsWhenTheUserCancels) {
  auto document = VKRef<CancellingDocument>::adopt(new CancellingDocument());
  prepareDocument(document->dataRec);
  VKAddSpread(document.get());
  VKAddSpread(document.get());
  TemporaryDirectory folder;
  VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  // The full write method is not used here, so the output folder has to be set by hand before the
  // spread writer runs.
  writer->context.outputFolder =
      VKRef<VKFilePath>::adopt(new VKFilePath(folder.path().string(), true, false));
  document->stopAtStep = 2;
  EXPECT_EQ(writer->spreadWriter->writeSpreads(), kIDMLStatusCancelled);
  // A count of 2 shows that no further step was asked for after the stop.
  EXPECT_EQ(document->steps, 2);
  // The first spread was written before the second step stopped the run.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "Spreads"), {}), 1);
  // The counter is past stopAtStep by now, so a progress step could no longer stop anything. The
  // master spreads must therefore react to isCancelled.
  document->cancelled = true;
  EXPECT_EQ(writer->spreadWriter->writeMasterSpreads(), kIDMLStatusCancelled);
}

TEST_F(SpreadPackageTest, SpreadsWithoutPagesGetNoPartAndAPartThatCannotBeMadeFailsTheRun) {
  auto *empty = VKAddSpread(document.get());
  // Only the count in the record changes; the page item the builder made stays in its layer. The
  // count alone decides whether a part is written.
  empty->record.PageCount = 0;
  ASSERT_EQ(writePackage(), 0);
  const std::string listing = toolOutput("zipinfo -1 '" + package().string() + "'");
  EXPECT_EQ(listing.find("Spread_u" + VKIDMLFormatHex(empty->record.Self)), std::string::npos);
  EXPECT_EQ(countOf(listing, "Spreads/Spread_u"), 2u);

  // In folder mode a file in the way of the Spreads folder stops the run.
  VKRef<IDMLWriter> writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  const fs::path blocked = folder.path() / "blocked";
  fs::create_directories(blocked);
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // writer tries to use the same name as a folder.
  std::ofstream(blocked / "Spreads") << "in the way";
  writer->context.outputFolder =
      VKRef<VKFilePath>::adopt(new VKFilePath(blocked.string(), true, false));
  EXPECT_EQ(writer->spreadWriter->writeSpreads(), kIDMLStatusNoOutput);
  // Master spreads go to a folder of their own, so the file in the way does not concern them.
  EXPECT_EQ(writer->spreadWriter->writeMasterSpreads(), 0);
  EXPECT_TRUE(fs::is_directory(blocked / "MasterSpreads"));
}

// A document must have at least one spread, while having no master is a normal result of 0.
TEST(SpreadsTest, EmptyDocumentsWriteNoSpreadButNoMasterIsFine) {
  WriterWithStream subject;
  TemporaryDirectory folder;
  subject.writer->context.outputFolder =
      VKRef<VKFilePath>::adopt(new VKFilePath(folder.path().string(), true, false));
  EXPECT_EQ(subject.writer->spreadWriter->writeSpreads(), kIDMLStatusNoOutput);
  EXPECT_EQ(subject.writer->spreadWriter->writeMasterSpreads(), 0);
  // Without an output folder the same empty list of masters does fail, so the folder is required
  // even when there is nothing to put in it.
  subject.writer->context.outputFolder = VKRef<VKFilePath>();
  EXPECT_EQ(subject.writer->spreadWriter->writeMasterSpreads(), kIDMLStatusNoOutput);
}

// Target 3088 has the flattener override directly after Self and the page transitions last. Target
// 3328 moves the transitions forward and the override to the end. Target 4864 keeps that order and
// adds SpreadHidden after BindingLocation.
TEST(SpreadsTest, OrdersSpreadAttributesByTargetVersion) {
  const struct {
    int32_t target;
    std::vector<std::string> order;
  } cases[] = {
      {3328,
       {"Self", "PageTransitionType", "PageTransitionDirection", "PageTransitionDuration",
        "ShowMasterItems", "PageCount", "BindingLocation", "AllowPageShuffle", "ItemTransform",
        "FlattenerOverride"}},
      {3088,
       {"Self", "FlattenerOverride", "AllowPageShuffle", "ItemTransform", "ShowMasterItems",
        "PageCount", "BindingLocation", "PageTransitionType", "PageTransitionDirection",
        "PageTransitionDuration"}},
      {4864,
       {"Self", "PageTransitionType", "PageTransitionDirection", "PageTransitionDuration",
        "ShowMasterItems", "PageCount", "BindingLocation", "SpreadHidden", "AllowPageShuffle",
        "ItemTransform", "FlattenerOverride"}},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.target);
    WriterWithStream subject(test.target);
    prepareDocument(subject.record());
    VKSpread *spread = VKAddSpread(subject.document.get());
    // The value 5 is written as Custom. The resolutions and flags expected below are not set in
    // this case, so they come from the record as the builder left it.
    spread->record.flattener.FlattenerOverride = 5;
    ASSERT_EQ(subject.writer->spreadWriter->writeSpread(spread), 0);
    const std::string &part = subject.output();
    // Whole lists are compared, so a missing or additional attribute fails as well as a wrong
    // order.
    EXPECT_EQ(attributeNames(part, "Spread"), test.order);
    EXPECT_EQ(attributeAfter(part, "<Spread ", "FlattenerOverride"), "Custom");
    EXPECT_NE(
        part.find("<FlattenerPreference LineArtAndTextResolution=\"300\" "
                  "GradientAndMeshResolution=\"150\" ClipComplexRegions=\"false\" "
                  "ConvertAllStrokesToOutlines=\"false\" ConvertAllTextToOutlines=\"false\">"),
        std::string::npos);
    EXPECT_NE(part.find("<RasterVectorBalance type=\"double\">50</RasterVectorBalance>"),
              std::string::npos);
  }
}

TEST(SpreadsTest, NamesMasterSpreadsAndFindsNoMadeUpPrimaryFrame) {
  WriterWithStream subject;
  prepareDocument(subject.record());
  // A master made this way has two pages, which the page count below relies on.
  VKSpread *master = VKAddMasterSpread(subject.document.get(), true);
  master->record.NamePrefix = VKRef<VKString>::adopt(new VKString("B"));
  master->record.BaseName = VKRef<VKString>::adopt(new VKString("Master"));
  // The flag alone is not enough: as long as no text frame is on the master, the reference is
  // written as n.
  master->record.flags |= 1u << 6;  // has a primary text frame
  ASSERT_EQ(subject.writer->spreadWriter->writeMasterSpread(master), 0);
  const std::string &part = subject.output();
  // The name joins prefix and base name with a hyphen, while each master page is named by the
  // prefix alone.
  EXPECT_EQ(attributeAfter(part, "<MasterSpread ", "Name"), "B-Master");
  EXPECT_EQ(attributeAfter(part, "<MasterSpread ", "PrimaryTextFrame"), "n");
  EXPECT_EQ(countOf(part, "<Page "), 2u);
  EXPECT_EQ(attributeAfter(part, "<Page ", "Name"), "B");
  EXPECT_NE(part.find("<PageColor type=\"enumeration\">UseMasterColor</PageColor>"),
            std::string::npos);

  // A text frame on the master becomes the primary frame.
  auto *frame = new VKPageItem(subject.record());
  // The frame is added after the part was written, so only the direct search below sees it. That
  // search returns the object id of the frame.
  frame->record.Self = 0x4e2;
  frame->record.itemKind = kVKPageItemTextFrame;
  auto *layer = static_cast<VKSpreadLayer *>(master->record.itemLayers->objectAtIndex(0));
  layer->record.items->addObject(frame);
  frame->release();
  EXPECT_EQ(subject.writer->spreadWriter->findPrimaryTextFrame(master), 0x4e2);
}

// An InDesign source names its primary frame through the master's primary
// story: a frame of it that controls other items and whose thread goes on
// gives the frame its thread ends with.
TEST(SpreadsTest, AnInDesignMasterNamesTheFrameItsPrimaryThreadEndsWith) {
  WriterWithStream subject;
  prepareDocument(subject.record());
  subject.record()->documentType = kVKDocumentTypeInDesign;
  VKSpread *master = VKAddMasterSpread(subject.document.get(), true);
  master->record.flags |= 1u << 6;  // has a primary text frame
  // Ties the master to the story by id. The story itself and the frame's parent story below use
  // the same 0x30, and all three must agree for the search to succeed.
  master->record.values[0] = 0x30;  // the primary story

  auto story = VKRef<VKStory>::adopt(new VKStory());
  story->record.Self = 0x30;
  story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // Describes one link of the thread, stored under the id of its frame; a next frame of 0 ends the
  // thread. Calling it again for the same frame replaces the earlier link, which the later steps
  // use to reroute the thread.
  auto link = [&](int32_t frame, int32_t next) {
    auto chain = VKRef<VKTextChain>::adopt(new VKTextChain());
    chain->record.Self = frame;
    chain->record.NextTextFrame = next;
    story->record.frameChain->setObjectForKey(chain.get(), frame, 0, 0);
  };
  // A dictionary is created only if the document has none yet, so existing stories are kept.
  if (subject.record()->stories == nullptr) subject.record()->stories = new VKBinaryDict();
  subject.record()->stories->setObjectForKey(story.get(), 0x30, 0, 0);

  auto *frame = new VKPageItem(subject.record());
  frame->record.Self = 0x4e2;
  frame->record.itemKind = kVKPageItemTextFrame;
  frame->record.storyLink->ParentStory = 0x30;
  auto *layer = static_cast<VKSpreadLayer *>(master->record.itemLayers->objectAtIndex(0));
  layer->record.items->addObject(frame);
  // The frame is still used further down. The layer's array keeps it alive after this release.
  frame->release();
  IDMLSpreadWriter *writer = subject.writer->spreadWriter.get();

  // Without controlled items the frame does not qualify.
  link(0x4e2, 0x4e3);
  link(0x4e3, 0x4e4);
  link(0x4e4, 0);
  EXPECT_EQ(writer->findPrimaryTextFrame(master), 0);
  // An empty array is enough to qualify. The search looks at whether the list exists and not at
  // what it holds.
  frame->record.native->thirdList = VKRef<VKArray>::adopt(new VKArray());
  // The thread runs 0x4e2, 0x4e3, 0x4e4 and then 0, so the last of them is the result and not the
  // frame lying on the master.
  EXPECT_EQ(writer->findPrimaryTextFrame(master), 0x4e4);
  // A thread whose next frame is missing ends at the last frame found.
  link(0x4e3, 0x4e9);
  EXPECT_EQ(writer->findPrimaryTextFrame(master), 0x4e3);
  // A frame whose thread stops there is passed over.
  link(0x4e2, 0);
  EXPECT_EQ(writer->findPrimaryTextFrame(master), 0);
  // A search result of 0 does not fail the run. The part is still written, with n as its
  // reference.
  ASSERT_EQ(writer->writeMasterSpread(master), 0);
  EXPECT_EQ(attributeAfter(subject.output(), "<MasterSpread ", "PrimaryTextFrame"), "n");
}

TEST(SpreadsTest, WritesTimingGroupsAndEmptyLists) {
  WriterWithStream subject;
  VKDynamicTargetRec timing;
  timing.values[1] = 2;  // OnPageClick
  timing.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // The depth sets the indentation, hence the two leading tabs in the expected text.
  subject.writer->depth = 2;
  subject.writer->spreadWriter->writeTimingSetting(0x1d4, &timing);
  EXPECT_EQ(subject.output(),
            "\t\t<TimingSetting>\n\t\t\t<TimingList Self=\"u1d4TimingSetting1TimingList0\" "
            "TriggerEvent=\"OnPageClick\" />\n\t\t</TimingSetting>\n");

  // A second writer gives an empty stream, so the output of the first call is not mixed into the
  // checks below. The timing record is shared and now gets its groups.
  WriterWithStream withGroups;
  // The stored count and the byte length both come from the same vector, so they always agree,
  // also for a group without targets.
  auto addGroup = [&](std::vector<VKTimingTargetEntry> targets) {
    auto *group = new VKTimingGroup();
    group->record.Plays = 1;
    group->record.targetCount = static_cast<int32_t>(targets.size());
    group->record.targets = VKRef<VKData>::adopt(
        new VKData(targets.data(), static_cast<int64_t>(targets.size() * sizeof(targets[0]))));
    // The current number of entries serves as the key, so the groups get the keys 0 and 1 in the
    // order they are added. The same numbers show up in the expected ids.
    timing.attributes->setObjectForKey(group, static_cast<int32_t>(timing.attributes->count()), 0,
                                       0);
    group->release();
  };
  // A group without targets is written as an element that closes itself.
  addGroup({});
  // 0x2a is the target object and also ends the id as i2a, 2 is the action, 3 the placement and
  // 0.5 the delay. The two ones give the reversed animation and the role.
  addGroup({{0x2a, 1, 2, 1, 3, 0.5}});
  withGroups.writer->depth = 2;
  withGroups.writer->spreadWriter->writeTimingSetting(0x1d4, &timing);
  const std::string &part = withGroups.output();
  EXPECT_NE(part.find("<TimingGroup Self=\"u1d4TimingSetting1TimingList0TimingGroup0\" Plays=\"1\" "
                      "PlaysLoop=\"false\" />"),
            std::string::npos);
  EXPECT_NE(part.find("<TimingTarget Self=\"u1d4TimingSetting1TimingList0TimingGroup1i2a\" "
                      "DynamicTarget=\"u2a\" DelaySeconds=\"0.5\" ReverseAnimation=\"true\" "
                      "TargetRole=\"1\" TargetAction=\"2\" Placement=\"3\" />"),
            std::string::npos);
  EXPECT_NE(part.find("</TimingList>"), std::string::npos);
  // The output is an indented fragment, so it is wrapped in a root element before it is parsed as
  // a document.
  xmlDocPtr parsed = parseXML("<r>" + part + "</r>");
  EXPECT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);
}

}  // namespace
