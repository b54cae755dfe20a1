#include "engine/model/text/VKStoryPlainText.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKTextVariable.h"

namespace {

class TextReader : public vkReader::VKDocument {
 public:
  TextReader() : VKDocument(nullptr, nullptr, kVKDocumentTypePDF) {}
};

struct StoryDocument {
  VKRef<TextReader> reader = VKRef<TextReader>::adopt(new TextReader());
  VKRef<VKPageItem> frame = VKRef<VKPageItem>::adopt(new VKPageItem(nullptr));
  VKStory *story = nullptr;  // held by the stories dictionary

  explicit StoryDocument(const std::u16string &text) {
    VKDocumentDataRec *rec = reader->dataRec;
    rec->stories = new VKBinaryDict();
    story = new VKStory();
    story->record.Self = 900;
    rec->stories->setObjectForKey(story, 900, 0, 0);
    story->release();
    VKAppendStoryText(story, text.data(), static_cast<int32_t>(text.size()));
    VKCloseStoryText(story);
    for (VKRef<VKArray> *runs : {&story->record.paragraphRuns, &story->record.characterRuns}) {
      *runs = VKRef<VKArray>::adopt(new VKArray());
      auto *run = new VKAttributesRun();
      run->record.end = story->record.textLengthWithEnd;
      (*runs)->addObject(run);
      run->release();
    }
    story->record.firstFrame = frame.get();
  }
  VKDocumentDataRec *rec() { return reader->dataRec; }
  std::string plainText() {
    VKFinishStory(rec(), story);
    VKString *text = VKStoryPlainText(reader.get(), 900);
    if (text == nullptr) return "(null)";
    std::string result = text->cString();
    text->release();
    return result;
  }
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
  std::string value(const VKTextVariable *variable) {
    VKString *text = VKTextVariableValue(rec(), story, variable, 0, nullptr);
    if (text == nullptr) return "(null)";
    std::string result = text->cString();
    text->release();
    return result;
  }
};

TEST(StoryPlainText, MapsControlsAndDropsMarkers) {
  StoryDocument document(u"a\bb\vc\uEF18d\u0003e");
  EXPECT_EQ(document.plainText(), "a\tb\rcde");
  EXPECT_EQ(VKStoryPlainText(document.reader.get(), 901), nullptr);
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
  EXPECT_EQ(document.value(variable), "Report.indd");
  variable->record.flags |= kVKTextVariableIncludePath;
  EXPECT_EQ(document.value(variable), "/home/reader/files/Report.indd");
  document.rec()->sourcePath = nullptr;
  EXPECT_EQ(document.value(variable), "");
}

TEST(StoryPlainText, VariableInstanceWithTextAround) {
  StoryDocument document(u"p\x18.");
  VKTextVariable *variable = document.addVariable(kVKVariableLastPageNumber, 19477);
  variable->record.TextBefore = VKRef<VKString>::adopt(new VKString("of "));
  variable->record.TextAfter = VKRef<VKString>::adopt(new VKString("!"));
  document.rec()->pageCount = 9;
  document.story->record.textVariableInstances = VKRef<VKArray>::adopt(new VKArray());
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
    StoryDocument document(u"\x18");
    document.rec()->pageCount = 7;
    document.frame->record.pageNumber = c.pageNumber;
    if (c.pageNumberType >= 0) {
      auto *run =
          static_cast<VKAttributesRun *>(document.story->record.characterRuns->objectAtIndex(0));
      run->record.attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
      auto *attribute = new VKAttribute();
      attribute->attributeValue.attributeId = 6921;
      attribute->attributeValue.type = kVKAttributeTypeInt32;
      attribute->attributeValue.value.int32 = c.pageNumberType;
      run->record.attributes->setObjectForKey(attribute, 6921, 0, 0);
      attribute->release();
    }
    EXPECT_EQ(document.plainText(), c.text) << c.pageNumber << " " << c.pageNumberType;
  }
}

}  // namespace
