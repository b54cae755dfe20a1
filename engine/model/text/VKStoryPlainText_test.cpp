/*
 * Checks the plain text, variable values, live captions and cross-reference pages of stories built
 * in memory, without reading a file. Each test starts from a StoryDocument, which holds one story
 * and one frame, and then changes the records it is about. Tests of whole texts go through
 * plainText, which finishes the story before reading it; the others call the value functions
 * directly on the unfinished story. Null results are turned into the string "(null)" by the
 * helpers, so they can be told from an empty value.
 */
#include "engine/model/text/VKStoryPlainText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"

namespace {

// Passes null for both pointers of the base class. The tests use dataRec straight after
// construction and fill it by hand.
class TextReader : public vkReader::VKDocument {
 public:
  TextReader() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {}
};

// A document whose only story has the id 900, with the whole text in one paragraph run and one
// character run, shown by a single frame. The frame has no page object and no thread entry, so
// tests set its page number directly or add a frame chain themselves.
struct StoryDocument {
  VKRef<TextReader> reader = VKRef<TextReader>::adopt(new TextReader());
  VKRef<VKPageItem> frame = VKRef<VKPageItem>::adopt(new VKPageItem(nullptr));
  VKStory *story = nullptr;  // held by the stories dictionary

  explicit StoryDocument(const std::u16string &text) {
    VKDocumentDataRec *rec = reader->dataRec;
    rec->stories = new VKBinaryDict();
    story = new VKStory();
    // Has to differ from 0, which VKStoryPlainText takes for a missing story.
    story->record.Self = 900;
    rec->stories->setObjectForKey(story, 900, 0, 0);
    story->release();
    VKAppendStoryText(story, text.data(), static_cast<int32_t>(text.size()));
    VKCloseStoryText(story);
    for (VKRef<VKArray> *runs : {&story->record.paragraphRuns, &story->record.characterRuns}) {
      *runs = VKRef<VKArray>::adopt(new VKArray());
      auto *run = new VKAttributesRun();
      // Read after the text has been appended and closed, so that the run reaches past the last
      // character to the story's end.
      run->record.end = story->record.textLengthWithEnd;
      (*runs)->addObject(run);
      run->release();
    }
    story->record.firstFrame = frame.get();
  }
  VKDocumentDataRec *rec() { return reader->dataRec; }
  std::string plainText() {
    // Finishing cuts the runs into the segments that are read next, so a test has to change runs,
    // attributes and hyperlink sources before it calls plainText.
    VKFinishStory(rec(), story);
    VKString *text = VKStoryPlainText(reader.get(), 900);
    if (text == nullptr) return "(null)";
    std::string result = text->cString();
    text->release();
    return result;
  }
  // Returns a pointer that the dictionary keeps alive. Keys start at 1 while instances refer to
  // variables by index from 0, so the first variable added has key 1 and index 0.
  VKTextVariable *addVariable(int32_t type, int32_t format) {
    if (rec()->textVariables == nullptr) rec()->textVariables = new VKBinaryDict();
    auto *variable = new VKTextVariable();
    variable->record.VariableType = type;
    variable->record.formatOrProvider = format;
    const auto key = static_cast<int32_t>(rec()->textVariables->count()) + 1;
    rec()->textVariables->setObjectForKey(variable, key, 0, 0);
    variable->release();
    return variable;
  }
  // Asks at position 0 and without a hyperlink source, so a cross-reference variable has no anchor
  // to follow here.
  std::string value(const VKTextVariable *variable) {
    VKString *text = VKTextVariableValue(rec(), story, variable, 0, nullptr);
    if (text == nullptr) return "(null)";
    std::string result = text->cString();
    text->release();
    return result;
  }
};

TEST(StoryPlainText, MapsControlsAndDropsMarkers) {
  // Unit 8 becomes a tab and unit 11 a carriage return, while U+EF18 and unit 3 disappear, which
  // leaves the letters c, d and e side by side.
  StoryDocument document(u"a\bb\vc\uEF18d\u0003e");
  EXPECT_EQ(document.plainText(), "a\tb\rcde");
  EXPECT_EQ(VKStoryPlainText(document.reader.get(), 901), nullptr);
  // The story still has its text; the flag alone makes the result null.
  document.story->record.storyFlags |= kVKStoryNotWritten;
  EXPECT_EQ(document.plainText(), "(null)");
}

TEST(StoryPlainText, VariableValues) {
  StoryDocument document(u"x");
  document.rec()->pageCount = 14;
  struct Case {
    int32_t type, format;
    const char *text;
  } cases[] = {
      {kVKVariableLastPageNumber, 19478, "XIV"},
      {kVKVariableLastPageNumber, 19475, "014"},
      {kVKVariableLastPageNumber, 19483, "14"},
      {kVKVariableChapterNumber, 19477, "<?>"},
      {kVKVariableXrefPageNumber, 19477, "<?>"},
      {kVKVariableMatchParagraphStyle, 0, ""},
      {12345, 0, ""},
      {kVKVariableCustomText, 0, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(document.value(document.addVariable(c.type, c.format)), c.text) << c.type;
  }
  VKTextVariable *custom = document.addVariable(kVKVariableCustomText, 0);
  // Custom text is taken from the contents as it stands, and the format number plays no part.
  custom->record.formatOrContents = VKRef<VKString>::adopt(new VKString("Draft"));
  EXPECT_EQ(document.value(custom), "Draft");
  EXPECT_EQ(VKTextVariableValue(document.rec(), document.story, nullptr, 0, nullptr), nullptr);
}

TEST(StoryPlainText, FileNameVariable) {
  StoryDocument document(u"x");
  auto path =
      VKRef<VKFilePath>::adopt(new VKFilePath("/home/reader/files/Report.qxp", false, false));
  document.rec()->sourcePath = path.get();
  VKTextVariable *variable = document.addVariable(kVKVariableFileName, 0);
  EXPECT_EQ(document.value(variable), "Report");
  variable->record.flags = kVKTextVariableIncludeExtension;
  // The extension shown is indd although the source path ends in qxp; the base name is what comes
  // from the path.
  EXPECT_EQ(document.value(variable), "Report.indd");
  variable->record.flags |= kVKTextVariableIncludePath;
  EXPECT_EQ(document.value(variable), "/home/reader/files/Report.indd");
  // Covers a document without a path, and also leaves the record with no pointer to path, which is
  // destroyed before document.
  document.rec()->sourcePath = nullptr;
  EXPECT_EQ(document.value(variable), "");
}

TEST(StoryPlainText, VariableInstanceWithTextAround) {
  // The marker is at position 1, where the instance below is placed. The full stop also ends the
  // hex escape, which would swallow a following hex digit.
  StoryDocument document(u"p\x18.");
  VKTextVariable *variable = document.addVariable(kVKVariableLastPageNumber, 19477);
  variable->record.TextBefore = VKRef<VKString>::adopt(new VKString("of "));
  variable->record.TextAfter = VKRef<VKString>::adopt(new VKString("!"));
  document.rec()->pageCount = 9;
  document.story->record.textVariableInstances = VKRef<VKArray>::adopt(new VKArray());
  // No ResultText is set, so the value is computed from the page count. The output is p, then "of
  // ", 9 and "!" in place of the marker, then the full stop.
  auto *instance = new VKCalcTextVariable();
  instance->record.textPosition = 1;
  instance->record.variableIndex = 0;
  document.story->record.textVariableInstances->addObject(instance);
  instance->release();
  EXPECT_EQ(document.plainText(), "pof 9!.");
}

TEST(StoryPlainText, PageNumberMarkers) {
  struct Case {
    int32_t pageNumber;
    int32_t pageNumberType;  // -1: no attribute
    const char *text;
  } cases[] = {{5, -1, "5"}, {5, 0, "5"}, {5, 1, "4"},   {1, 1, "1"},
               {7, 2, "7"},  {3, 2, "4"}, {0, -1, "<?>"}};
  for (const Case &c : cases) {
    // The story is a lone marker with no variable instance, so it falls through to the automatic
    // page number. A new document for each case keeps attributes from carrying over.
    StoryDocument document(u"\x18");
    document.rec()->pageCount = 7;
    document.frame->record.pageNumber = c.pageNumber;
    // For -1 the run keeps no attribute dictionary, which takes the path without an explicit type.
    if (c.pageNumberType >= 0) {
      auto *run =
          static_cast<VKAttributesRun *>(document.story->record.characterRuns->objectAtIndex(0));
      run->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
      auto *attribute = new VKAttribute();
      attribute->attributeValue.attributeId = 6921;
      attribute->attributeValue.type = kVKAttributeTypeInt32;
      // Stored as an integer, but VKAppendVariableText receives it as a double and casts it back
      // before comparing.
      attribute->attributeValue.value.int32 = c.pageNumberType;
      run->record.attributes->setObjectForKey(attribute, 6921, 0, 0);
      attribute->release();
    }
    EXPECT_EQ(document.plainText(), c.text) << c.pageNumber << " " << c.pageNumberType;
  }
}

TEST(StoryPlainText, LiveCaptionNamesTheLinkTheFrameOverlaps) {
  StoryDocument document(u"x");
  auto spread = VKRef<VKSpread>::adopt(new VKSpread());
  spread->record.itemLayers = VKRef<VKArray>::adopt(new VKArray());
  auto layer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
  layer->record.items = VKRef<VKArray>::adopt(new VKArray());
  spread->record.itemLayers->addObject(layer.get());
  document.frame->record.parentSpread = spread.get();
  // The bounds are written straight into the draw cache, so the overlap can be set up without
  // drawing anything. Here the frame covers 0 to 100 both ways, and the picture is later moved
  // from 200 to 300, clear of it, to 50 to 150, which overlaps.
  document.frame->drawCache().imageInfo.pictureBounds = VKRect{0, 0, 100, 100};
  layer->record.items->addObject(document.frame.get());

  auto picture = VKRef<VKPageItem>::adopt(new VKPageItem(nullptr));
  // The picture is marked as a container and its content has a file location; the caption takes
  // its name from the last part of that path.
  picture->record.itemFlags |= kVKPageItemPictureContainer;
  picture->record.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  picture->record.graphicContent->record.file.location =
      VKRef<VKString>::adopt(new VKString("/jobs/links/harbour.tif"));
  layer->record.items->addObject(picture.get());

  auto caption = [&](int32_t provider) {
    VKString *text = VKLiveCaptionValue(document.rec(), document.story, 0, provider);
    if (text == nullptr) return std::string("(null)");
    std::string result = text->cString();
    text->release();
    return result;
  };
  // Apart: the localized message; overlapping: the linked file's name, and
  // nothing for a provider other than the link name.
  picture->drawCache().imageInfo.pictureBounds = VKRect{200, 200, 300, 300};
  EXPECT_EQ(caption(kVKCaptionProviderLinkName), "<No intersecting link>");
  picture->drawCache().imageInfo.pictureBounds = VKRect{50, 50, 150, 150};
  EXPECT_EQ(caption(kVKCaptionProviderLinkName), "harbour.tif");
  EXPECT_EQ(caption(kVKCaptionProviderLinkName + 1), "(null)");
  // The same caption reached through a variable, whose formatOrProvider field holds the provider
  // here instead of a number format.
  VKTextVariable *variable =
      document.addVariable(kVKVariableLiveCaption, kVKCaptionProviderLinkName);
  EXPECT_EQ(document.value(variable), "harbour.tif");

  // Without a frame there is nothing to compare with the picture, so the result is null and not
  // the message about a missing link.
  document.story->record.firstFrame = nullptr;
  EXPECT_EQ(caption(kVKCaptionProviderLinkName), "(null)");
}

TEST(StoryPlainText, CrossReferencePageIsThePageOfTheFrameHoldingTheAnchor) {
  StoryDocument document(u"first part second part");
  VKDocumentDataRec *rec = document.rec();
  document.frame->record.pageNumber = 3;
  auto second = VKRef<VKPageItem>::adopt(new VKPageItem(nullptr));
  second->record.pageNumber = 8;
  document.story->record.firstChainID = 1;
  document.story->record.frameChain = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  // The text has 22 units, split into 11 for each frame: positions 0 to 10 are on page 3 and 11 to
  // 21 on page 8.
  for (int32_t id : {1, 2}) {
    auto *entry = new VKTextChain();
    entry->record.pageItem =
        VKRef<VKPageItem>::retain(id == 1 ? document.frame.get() : second.get());
    entry->record.NextTextFrame = id == 1 ? 2 : 0;
    entry->record.textStart = id == 1 ? 0 : 11;
    entry->record.textLength = 11;
    document.story->record.frameChain->setObjectForKey(entry, id, 0, 0);
    entry->release();
  }
  auto source = VKRef<VKHyperlinkSource>::adopt(new VKHyperlinkSource());
  source->record.sourceStory = 900;
  source->record.Self = 77;
  EXPECT_EQ(VKPageNumberForTextAnchor(rec, document.story, nullptr), 0);
  // Without the hyperlink lists the story's first frame gives the page.
  EXPECT_EQ(VKPageNumberForTextAnchor(rec, document.story, source.get()), 3);

  // The anchor is reached in steps: the source's id 77 matches the appearance, its key 5 matches
  // the destination, and the destination's second value is the key of the anchor in the story.
  // Position 14 then falls in the second frame, which gives page 8.
  rec->hyperlinks = new VKArray();
  auto *appearance = new VKHyperlinkAppearance();
  appearance->record.Self = 77;
  appearance->record.DestinationUniqueKey = 5;
  rec->hyperlinks->addObject(appearance);
  appearance->release();
  rec->hyperlinkDestinations = new VKArray();
  auto *destination = new VKHyperlinkDestination();
  destination->record.DestinationUniqueKey = 5;
  destination->record.values[1] = 0x484c0000;
  rec->hyperlinkDestinations->addObject(destination);
  destination->release();
  document.story->record.hyperlinkTextAnchors = VKRef<VKArray>::adopt(new VKArray());
  auto *anchor = new VKHyperlinkAnchor();
  anchor->record.key = 0x484c0000;
  anchor->record.anchorPosition = 14;
  document.story->record.hyperlinkTextAnchors->addObject(anchor);
  // The array keeps the anchor alive, so the pointer can still be used to move it at the end of
  // the test.
  anchor->release();
  EXPECT_EQ(VKPageNumberForTextAnchor(rec, document.story, source.get()), 8);

  VKTextVariable *variable = document.addVariable(kVKVariableXrefPageNumber, 19478);
  // The source is passed this time, so the variable finds page 8 and writes it in the format that
  // gave XIV for 14 above.
  VKString *text = VKTextVariableValue(rec, document.story, variable, 0, source.get());
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->cString(), "VIII");
  text->release();

  // An anchor that no frame's range holds keeps the first frame's page.
  anchor->record.anchorPosition = 40;
  EXPECT_EQ(VKPageNumberForTextAnchor(rec, document.story, source.get()), 3);
}

// Cutting a hyperlink in where a character range starts leaves an empty text
// piece before it; the text on either side of the link is all still there.
TEST(StoryPlainText, HyperlinksCutInKeepTheWholeText) {
  // The pairs cover a link starting at the run boundary, one filling the first run, one over the
  // whole text and one crossing the boundary at 6.
  const std::pair<int32_t, int32_t> sources[] = {{6, 9}, {0, 6}, {0, 11}, {3, 8}};
  for (const auto &[start, end] : sources) {
    StoryDocument document(u"Hello\rWorld");
    VKStoryRec &story = document.story->record;
    // Replaces the fixture's single character run with two half-open ones: 0 to 6 is "Hello" with
    // its carriage return, and 6 to 12 is "World" with the story's end.
    story.characterRuns = VKRef<VKArray>::adopt(new VKArray());
    for (const auto &[runStart, runEnd] : {std::pair{0, 6}, std::pair{6, 12}}) {
      auto run = VKRef<VKAttributesRun>::adopt(new VKAttributesRun());
      run->record.start = runStart;
      run->record.end = runEnd;
      story.characterRuns->addObject(run.get());
    }
    VKDocumentDataRec *rec = document.rec();
    rec->hyperlinkSources = new VKArray();
    auto source = VKRef<VKHyperlinkSource>::adopt(new VKHyperlinkSource());
    source->record.sourceStory = story.Self;
    source->record.start = start;
    source->record.end = end;
    rec->hyperlinkSources->addObject(source.get());
    story.hyperlinkSourceRanges = VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 1, 0, 8, true));
    SCOPED_TRACE(start);
    EXPECT_EQ(document.plainText(), "Hello\rWorld");
  }
}

}  // namespace
