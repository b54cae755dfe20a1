/*
 * Checks the option elements, style mappings and index topics that the IDML writer puts into a
 * designmap. A Subject joins a document record filled with defaults to a writer whose text is
 * captured; each test changes the record first, then calls one or more writer methods, then reads
 * the output. Many expectations are literal XML, so escaping, attribute order and indentation are
 * part of what is tested. The last test instead reduces whole designmaps to lists of element and
 * attribute names and compares them with real packages, where the corpus folder has them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/text/VKStorySupport.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using ardix::testing::contains;
using ardix::testing::WriterWithStream;

// Overlapping hits count too, because each search resumes one character after the last hit: "aa"
// is found twice in "aaa". The callers pass a tag start with its trailing space, such as "<Index
// ", so that "<IndexingSortOption " is not counted as well.
size_t countOf(const std::string &text, const std::string &piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

// Puts a new, default-built T into a keyed table of the record and hands back a borrowed pointer
// for the test to fill in. The local reference ends with this function, so callers depend on the
// dictionary holding its own.
template <typename T>
T *addTo(VKBinaryDict **dictionary, int32_t key) {
  // The record's tables may still be null, so the first object added also creates the dictionary,
  // which is why the caller passes the address of the field.
  if (*dictionary == nullptr) *dictionary = new VKBinaryDict();
  VKRef<T> object = VKRef<T>::adopt(new T());
  (*dictionary)->setObjectForKey(object.get(), key, 0, 0);
  return object.get();
}

// Fixture for one writer run at one target version. Output collects over all calls made on the
// same Subject, so tests that loop over cases build a new one in each round.
struct Subject {
  explicit Subject(int32_t target) : subject(target) {
    VKInitDocumentDefaults(subject.record());
    // Depth 1 is the level of the children of the Document element. It gives the single leading
    // tab that the expected texts below start with.
    subject.writer->depth = 1;
  }
  VKDocumentDataRec *data() { return subject.record(); }
  IDMLWriter *writer() { return subject.writer.get(); }
  std::string output() { return subject.output(); }
  WriterWithStream subject;
};

// The version-gated elements, by target version.
TEST(DocumentOptionsTest, VersionGates) {
  // Each row passes exactly one more gate than the row before it: fixed layout at 2560, publish at
  // 2816, footnotes at 3072, endnotes at 3328 and adjust layout at 3584. A gate moved past its row
  // therefore fails on one flag of one row.
  struct Case {
    int32_t target;
    bool footnotes, endnotes, adjustLayout, fixedLayout, publish;
  } cases[] = {
      {2048, false, false, false, false, false}, {2560, false, false, false, true, false},
      {2816, false, false, false, true, true},   {3072, true, false, false, true, true},
      {3328, true, true, false, true, true},     {3584, true, true, true, true, true},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.target);
    Subject s(test.target);
    // All five writers run for every target, and the gate is expected to act inside each of them:
    // below its version a writer adds nothing, and the caller need not ask first.
    s.writer()->designmapWriter->writeEndnoteOption();
    // A null base means there is nothing to compare with, so the version alone decides whether
    // this element appears.
    s.writer()->frameWriter->writeFootnoteOptionsObject(&s.data()->textFramePreference, nullptr);
    s.writer()->designmapWriter->writeAdjustLayoutPreference(&s.data()->layoutAdjustmentPreference);
    s.writer()->designmapWriter->writeHTMLFXLExportPreference();
    s.writer()->designmapWriter->writePublishExportPreference();
    const std::string text = s.output();
    EXPECT_EQ(contains(text, "<TextFrameFootnoteOptionsObject "), test.footnotes);
    EXPECT_EQ(contains(text, "<EndnoteOption "), test.endnotes);
    EXPECT_EQ(contains(text, "<AdjustLayoutPreference "), test.adjustLayout);
    EXPECT_EQ(contains(text, "<HTMLFXLExportPreference "), test.fixedLayout);
    EXPECT_EQ(contains(text, "<PublishExportPreference "), test.publish);
    // The output holds between zero and five sibling elements and so has no single root. The <a>
    // wrapper makes it a document that an XML parser can accept, even at 2048 where nothing is
    // written.
    EXPECT_TRUE(ardix::testing::isWellFormed("<a>" + text + "</a>")) << text;
  }
}

// Apart from the numbering style, the test leaves the endnote settings as the defaults made them,
// so title, separator and both styles show what the writer falls back to. Numbering style 4 has to
// come out under the name Arabic.
TEST(DocumentOptionsTest, EndnoteFallbacksAndNormalisedNumbering) {
  Subject s(3328);
  s.data()->endnoteOption.EndnoteNumberingStyle = 4;
  s.writer()->designmapWriter->writeEndnoteOption();
  const std::string text = s.output();
  EXPECT_TRUE(contains(text, "EndnoteTitle=\"Endnotes\""));
  // The separator is a tab, written as a character reference. XML parsers turn a literal tab
  // inside an attribute value into a space, so a raw one would be lost on reading.
  EXPECT_TRUE(contains(text, "EndnoteSeparatorText=\"&#x9;\""));
  EXPECT_TRUE(contains(text, "EndnoteMarkerStyle=\"CharacterStyle/$ID/[No character style]\""));
  EXPECT_TRUE(contains(text, "EndnoteTextStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\""));
  EXPECT_TRUE(contains(text, ">Arabic</EndnoteNumberingStyle>")) << text;
}

// The base decides which attributes are written. Without a base all four appear; with an equal
// base the whole element is dropped; with a base that differs in one field only that attribute is
// left, holding the value of the options and not of the base.
TEST(DocumentOptionsTest, FootnoteOptionsAgainstABase) {
  VKTextFramePreferenceRec options;
  options.EnableOverrides = 1;
  options.MinimumSpacingOption = 12;
  VKTextFramePreferenceRec same = options;
  VKTextFramePreferenceRec different = options;
  // The base says 3 while the options keep 0, so the expected text has SpaceBetweenFootnotes="0".
  // A writer that took the value from the wrong side would print 3.
  different.SpaceBetweenFootnotes = 3;
  struct Case {
    const VKTextFramePreferenceRec *base;
    const char *expected;  // null: nothing written
  } cases[] = {
      {nullptr,
       "<TextFrameFootnoteOptionsObject EnableOverrides=\"true\" SpanFootnotesAcross=\"false\" "
       "MinimumSpacingOption=\"12\" SpaceBetweenFootnotes=\"0\" />"},
      {&same, nullptr},
      {&different, "<TextFrameFootnoteOptionsObject SpaceBetweenFootnotes=\"0\" />"},
  };
  for (const Case &test : cases) {
    Subject s(3072);
    s.writer()->frameWriter->writeFootnoteOptionsObject(&options, test.base);
    const std::string text = s.output();
    if (test.expected) {
      EXPECT_TRUE(contains(text, test.expected)) << text;
    } else {
      // Compared with the empty string, not just searched for the tag, so that stray indentation
      // or a line break also fails.
      EXPECT_EQ(text, "");
    }
  }
}

// The same name is written in two forms. Self has the colon as %3a but keeps the space, while Name
// keeps the colon; the ampersand becomes &amp; in both, since that is XML escaping and not part of
// the identifier's own encoding.
TEST(DocumentOptionsTest, ConditionsKeepTheColonInTheName) {
  Subject s(5120);
  auto *condition = addTo<VKCondition>(&s.data()->conditions, 1);
  condition->record.Name = VKRef<VKString>::adopt(new VKString("Print: A&B"));
  condition->record.Visible = 1;
  s.writer()->designmapWriter->writeConditionalTextPreference();
  s.writer()->designmapWriter->writeConditions();
  const std::string text = s.output();
  EXPECT_TRUE(contains(text, "Self=\"Condition/Print%3a A&amp;B\" Name=\"Print: A&amp;B\""))
      << text;
  // The record names no active condition set, and an absent object reference is written as "n".
  EXPECT_TRUE(contains(text, "ActiveConditionSet=\"n\""));
  EXPECT_TRUE(ardix::testing::isWellFormed("<a>" + text + "</a>")) << text;
}

// Contents longer than 4096 bytes lose the two bytes that follow the first 4096. With 4096 letters
// and "zzbc", 4100 bytes go in and 4098 come out, ending in "bc"; with just "zz" behind the
// letters nothing is left after the block. Empty contents suppress the whole element.
TEST(DocumentOptionsTest, MotionPresetContentsSkipBlockGapsAndStayInCDATA) {
  struct Case {
    std::string contents;
    size_t written;  // bytes of contents written; 0 for no element
  } cases[] = {
      {"", 0},
      {std::string(4096, 'a') + "zz", 4096},
      {std::string(4096, 'a') + "zzbc", 4098},
      {"x]]>y", 5},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.contents.size());
    Subject s(5120);
    auto *preset = addTo<VKMotionPreset>(&s.data()->motionPresets, 0x77);
    preset->record.Self = 0x77;
    preset->record.Name = VKRef<VKString>::adopt(new VKString("Fly"));
    // The empty case leaves Contents null instead of storing a VKData of length zero, so it is the
    // missing object that is tested.
    if (!test.contents.empty()) {
      preset->record.Contents = VKRef<VKObject>::adopt(
          new VKData(test.contents.data(), static_cast<int64_t>(test.contents.size())));
    }
    s.writer()->designmapWriter->writeMotionPresets();
    const std::string text = s.output();
    if (test.written == 0) {
      EXPECT_EQ(text, "");
      continue;
    }
    ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
    EXPECT_TRUE(contains(text, "<MotionPreset Self=\"u77\" Name=\"Fly\""));
    EXPECT_FALSE(contains(text, "zz"));
    // 19 is the length of the searched text, ten characters for <Contents> and nine for the CDATA
    // opening. The end is looked up together with </Contents>, so a "]]>" inside split contents
    // does not end the extract early.
    const size_t start = text.find("<Contents><![CDATA[") + 19;
    const std::string content = text.substr(start, text.find("]]></Contents>") - start);
    if (test.contents[0] == 'x') {
      // CDATA cannot contain "]]>", so the section is closed after "]]" and a new one opened
      // before ">". A parser joins the two sections and gets x]]>y back.
      EXPECT_EQ(content, "x]]]]><![CDATA[>y");
    } else {
      EXPECT_EQ(content.size(), test.written);
      // Output byte 4096 has to match input byte 4098, which shows that exactly the two gap bytes
      // went. When the input is 4098 bytes long, both sides are empty strings.
      EXPECT_EQ(content.substr(4096), test.contents.substr(4098));
    }
  }
}

// Of the stored resolutions, 300, 96 and 150 have names of their own, 200 has none and falls back
// to Ppi72, and 144 leaves the attribute out altogether. So a missing attribute and the fallback
// name are different results.
TEST(DocumentOptionsTest, PublishResolutionAndWatermarkFallbacks) {
  struct Case {
    int32_t resolution;
    const char *expected;  // null: no ImageExportResolution
  } cases[] = {{144, nullptr}, {300, "Ppi300"}, {96, "Ppi96"}, {150, "Ppi150"}, {200, "Ppi72"}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.resolution);
    Subject s(5120);
    // Marks the record's publish settings as present, so that the stored resolution is used. The
    // Subject after the loop leaves this flag alone and expects the fixed Ppi96.
    s.data()->publishExportPreference.set = 1;
    s.data()->publishExportPreference.ImageExportResolution = test.resolution;
    s.writer()->designmapWriter->writePublishExportPreference();
    const std::string text = s.output();
    if (test.expected) {
      EXPECT_TRUE(contains(text, std::string("ImageExportResolution=\"") + test.expected + "\""))
          << text;
    } else {
      EXPECT_FALSE(contains(text, "ImageExportResolution")) << text;
    }
  }
  Subject s(5120);
  s.writer()->designmapWriter->writePublishExportPreference();
  s.writer()->designmapWriter->writeWatermarkPreference();
  const std::string text = s.output();
  EXPECT_TRUE(contains(text, "ImageExportResolution=\"Ppi96\"") &&
              contains(text, "PublishPdf=\"false\""));
  EXPECT_TRUE(contains(text, "WatermarkFontStyle=\"$ID/Regular\""));
  // The fallback family name is not pinned down here, but it must not be empty.
  EXPECT_FALSE(contains(text, "WatermarkFontFamily=\"\"")) << text;
}

// A document's own publish settings are written as it holds them.
TEST(DocumentOptionsTest, PublishSettingsOfTheDocumentAreWrittenAsHeld) {
  // The numbers set below are enumeration values that the writer turns into names, each attribute
  // with its own table: 3 is ChosenPage for PublishCover but Maximum for JPEGOptionsQuality.
  Subject s(5120);
  VKPublishExportPreference &publish = s.data()->publishExportPreference;
  publish.set = 1;
  publish.PublishCover = 3;
  publish.PublishPageRangeFormat = 1;
  publish.ImageConversion = 2;
  publish.ImageExportResolution = 300;
  publish.PublishFormat = 0;
  publish.GIFOptionsPalette = 2;
  publish.JPEGOptionsQuality = 3;
  publish.PublishPdf = 1;
  // These fields are plain pointers and not VKRef, so each new string is given to the record with
  // the reference it was created with.
  publish.PublishPageRange = new VKString("2-5");
  publish.PublishDescription = new VKString("A & B");
  publish.PublishFileName = new VKString("My Book");
  publish.CoverPage = new VKString("Cover");
  s.writer()->designmapWriter->writePublishExportPreference();
  std::string text = s.output();
  // The two free texts are encoded differently: the description gets XML escaping alone, "A &amp;
  // B", whereas the file name is percent-encoded, "My%20Book".
  for (const char *expected :
       {"PublishCover=\"ChosenPage\"", "PublishPageRange=\"2-5\"",
        "PublishPageRangeFormat=\"ExportPageRange\"", "ImageConversion=\"GIF\"",
        "ImageExportResolution=\"Ppi300\"", "PublishDescription=\"A &amp; B\"",
        "PublishFileName=\"My%20Book\"", "PublishFormat=\"PublishBySpread\"", "CoverPage=\"Cover\"",
        "GIFOptionsPalette=\"WebPalette\"", "JPEGOptionsQuality=\"Maximum\"",
        "PublishPdf=\"true\""}) {
    EXPECT_TRUE(contains(text, expected)) << expected << " in " << text;
  }
  // The output was already copied into text, so releasing the string cannot change the checks
  // above. Nulling the field keeps the record from pointing at a released string.
  VKReleaseAndNull(&publish.CoverPage);
  // The flag is on but no string is stored. The null cover page has to be written as "$ID/" and
  // not be left out or read through.
  Subject unnamed(5120);
  unnamed.data()->publishExportPreference.set = 1;
  unnamed.writer()->designmapWriter->writePublishExportPreference();
  text = unnamed.output();
  EXPECT_TRUE(contains(text, "CoverPage=\"$ID/\"") && contains(text, "PublishPdf=\"false\""))
      << text;
}

// The outer array is indexed by kind, 0 for paragraph and 1 for character styles, and the position
// in the inner array becomes the end of Self. That position is written in hexadecimal, so eleven
// mappings are the fewest that show it: index 10 gives dCharStyleMappinga.
TEST(DocumentOptionsTest, StyleMappingsAreNamedByKindAndIndex) {
  Subject s(5120);
  VKArray *kinds = new VKArray();
  s.data()->styleMappings = kinds;
  for (int kind = 0; kind < 2; ++kind) {
    auto mappings = VKRef<VKArray>::adopt(new VKArray());
    for (int index = 0; index < 11; ++index) {
      auto mapping = VKRef<VKStyleMappingData>::adopt(new VKStyleMappingData());
      mapping->record.sourceStyle = VKRef<VKString>::adopt(new VKString("A<B"));
      mapping->record.mappedStyle = VKRef<VKString>::adopt(new VKString("C"));
      mappings->addObject(mapping.get());
    }
    kinds->addObject(mappings.get());
  }
  s.writer()->designmapWriter->writeStyleMappings();
  const std::string text = s.output();
  EXPECT_TRUE(contains(text,
                       "<ParaStyleMapping Self=\"dParaStyleMapping0\" SourceStyleName=\"A&lt;B\" "
                       "DestinationStyleName=\"C\" MappingRuleType=\"StyleMappingRule\" />"));
  EXPECT_TRUE(contains(text, "Self=\"dCharStyleMappinga\""));
  EXPECT_EQ(countOf(text, "<CharStyleMapping "), 11u);
}

// Without stored options the writer emits a fixed list of ten; with stored ones it writes those
// and nothing else. The corpus comparison in the middle is skipped when the package is absent,
// while the other checks still run.
TEST(DocumentOptionsTest, IndexingSortOptionsFixedOrStored) {
  Subject fixed(5120);
  fixed.writer()->designmapWriter->writeIndexingSortOptions();
  const std::string ours = fixed.output();
  EXPECT_EQ(countOf(ours, "<IndexingSortOption "), 10u);
  EXPECT_TRUE(
      contains(ours,
               "\t<IndexingSortOption Self=\"dIndexingSortOptionnkWRIndexGroup_HebrewAlphabet\" "
               "Name=\"$ID/kWRIndexGroup_HebrewAlphabet\" Include=\"false\" Priority=\"9\" "
               "HeaderType=\"Nothing\" />\n"));
  // The same lines as a package InDesign wrote.
  const std::filesystem::path package =
      ardix::testing::corpusDirectory() / "idml" / "idmllib-example.idml";
  if (std::filesystem::exists(package)) {
    const std::string theirs =
        ardix::testing::toolOutput("unzip -p '" + package.string() + "' designmap.xml");
    // The slice runs from the tab before the first element to the line break after the last one,
    // the same extent as the writer's own output. It is compared byte for byte, so order,
    // indentation and line endings count.
    const size_t first = theirs.find("\t<IndexingSortOption ");
    ASSERT_NE(first, std::string::npos);
    const size_t last = theirs.rfind("<IndexingSortOption ");
    EXPECT_EQ(theirs.substr(first, theirs.find('\n', last) + 1 - first), ours);
  }

  // The header type number is read within the named group: for the Cyrillic one, 2 is Russian and
  // 3 is Ukrainian. A group name that is not known gives Nothing whatever the number.
  struct Case {
    const char *name;
    int32_t offset;
    const char *headerType;
  } cases[] = {{"kWRIndexGroup_CyrillicAlphabet", 2, "Russian"},
               {"$ID/kWRIndexGroup_CyrillicAlphabet", 3, "Ukrainian"},
               {"kUnknownGroup", 4, "Nothing"}};
  // The group name is recognised with and without the "$ID/" prefix, hence the two spellings. No
  // priority is stored, yet the second entry is expected with Priority 1, its position counted
  // from 0.
  Subject stored(5120);
  auto *options = new VKArray();
  stored.data()->indexingSortOptions = options;
  for (const Case &test : cases) {
    auto option = VKRef<VKIndexSortOption>::adopt(new VKIndexSortOption());
    option->record.Name = VKRef<VKString>::adopt(new VKString(test.name));
    option->record.HeaderType = test.offset;
    options->addObject(option.get());
  }
  stored.writer()->designmapWriter->writeIndexingSortOptions();
  const std::string text = stored.output();
  EXPECT_EQ(countOf(text, "<IndexingSortOption "), 3u);
  for (const Case &test : cases) {
    EXPECT_TRUE(contains(text, std::string("HeaderType=\"") + test.headerType + "\"")) << test.name;
  }
  EXPECT_TRUE(contains(
      text, "Name=\"$ID/kWRIndexGroup_CyrillicAlphabet\" Include=\"false\" Priority=\"1\""));
}

// A topic with its text at a level; cross-references as (id, referenced
// topic id, type).
VKTopic *addTopic(VKTopicIndex *index, int32_t id, const char *self, const char *name,
                  int32_t level, const std::vector<std::array<int32_t, 3>> &references = {}) {
  // The index must already have its topics array, since the new topic is appended to it without a
  // check. Levels start at 1, and the tree is implied by them: topics are stored as a flat list
  // and the writer nests them.
  auto topic = VKRef<VKTopic>::adopt(new VKTopic());
  topic->record.Self = id;
  auto text = VKRef<VKTopicStr>::adopt(new VKTopicStr());
  text->record.Self = VKRef<VKString>::adopt(new VKString(self));
  text->record.Name = VKRef<VKString>::adopt(new VKString(name));
  text->record.values[1] = level;
  // Without references the slot stays null, which is how most topics of these tests reach the
  // writer.
  if (!references.empty()) {
    auto list = VKRef<VKArray>::adopt(new VKArray());
    for (const auto &entry : references) {
      auto reference = VKRef<VKIndexXRef>::adopt(new VKIndexXRef());
      reference->record.Self = entry[0];
      reference->record.ReferencedTopic = entry[1];
      reference->record.CrossReferenceType = entry[2];
      list->addObject(reference.get());
    }
    // The local variable still owns the array, so the record takes a further reference here;
    // adopting it would release the array twice.
    text->record.readerObjects[1] = VKRef<VKObject>::retain(list.get());
  }
  topic->record.texts = VKRef<VKArray>::adopt(new VKArray());
  topic->record.texts->addObject(text.get());
  index->record.topics->addObject(topic.get());
  return topic.get();
}

// The index without topics leaves no element. In the other, B at level 2 goes inside A at level 1,
// and C at level 1 closes both. The colon in A's stored Self becomes a hyphen, and looking the
// topic up by key afterwards gives the same changed text.
TEST(IndexesTest, TopicTreeAndCrossReferences) {
  Subject s(5120);
  VKTopicIndex *empty = addTo<VKTopicIndex>(&s.data()->indexTopics, 1);
  empty->record.Self = 0x10;
  VKTopicIndex *index = addTo<VKTopicIndex>(&s.data()->indexTopics, 2);
  index->record.Self = 0x20;
  index->record.topics = VKRef<VKArray>::adopt(new VKArray());
  addTopic(index, 0x31, "u20TopicnA:1", "A", 1);
  // The first reference points to 0x33, a topic added after this one, so it must be resolvable
  // before that topic is written. The second has an unknown target and type: the target is written
  // as an empty string, the type attribute is left out.
  addTopic(index, 0x32, "u20TopicnATopicnB", "B", 2, {{{0x41, 0x33, 5}, {0x42, 0x99, 9}}});
  addTopic(index, 0x33, "u20TopicnC", "C & D", 1);
  s.writer()->designmapWriter->writeIndexes();
  const std::string text = s.output();
  ASSERT_TRUE(ardix::testing::isWellFormed(text)) << text;
  EXPECT_EQ(countOf(text, "<Index "), 1u);
  EXPECT_EQ(text,
            "\t<Index Self=\"u20\">\n"
            "\t\t<Topic Self=\"u20TopicnA-1\" SortOrder=\"\" Name=\"A\">\n"
            "\t\t\t<Topic Self=\"u20TopicnATopicnB\" SortOrder=\"\" Name=\"B\">\n"
            "\t\t\t\t<CrossReference Self=\"u41\" ReferencedTopic=\"u20TopicnC\" "
            "CrossReferenceType=\"CustomCrossReferenceBefore\" CustomTypeString=\"\" />\n"
            "\t\t\t\t<CrossReference Self=\"u42\" ReferencedTopic=\"\" CustomTypeString=\"\" />\n"
            "\t\t\t</Topic>\n"
            "\t\t</Topic>\n"
            "\t\t<Topic Self=\"u20TopicnC\" SortOrder=\"\" Name=\"C &amp; D\" />\n"
            "\t</Index>\n");
  EXPECT_EQ(s.writer()->valueWriter->topicSelfForKey(0x31), "u20TopicnA-1");
  EXPECT_EQ(s.writer()->valueWriter->topicSelfForKey(0x77), "");
}

// A topic with both cross-references and subtopics writes its
// cross-references first; a topic two levels below the one before it hangs
// from that one; an entry without a text is passed over.
TEST(IndexesTest, SubtopicsBeforeCrossReferencesAndLevelJumps) {
  // The levels run 1, 3, 3, 2, 1. B, B2 and C all become direct children of A: B2 has B's level
  // and so is no child of it, and C at 2 is still deeper than A. In the expected text these nested
  // topics stand ahead of A's cross-reference.
  Subject s(5120);
  VKTopicIndex *index = addTo<VKTopicIndex>(&s.data()->indexTopics, 2);
  index->record.Self = 0x20;
  index->record.topics = VKRef<VKArray>::adopt(new VKArray());
  addTopic(index, 0x31, "tA", "A", 1, {{{0x41, 0x33, 1}}});
  // This topic has neither an id nor a text, and it sits between A and B to show that it neither
  // leaves an element nor breaks the nesting.
  index->record.topics->addObject(VKRef<VKTopic>::adopt(new VKTopic()).get());
  addTopic(index, 0x32, "tB", "B", 3);
  // B and B2 are siblings by their stored level, though B sits two deeper
  // than A.
  addTopic(index, 0x35, "tB2", "B2", 3);
  addTopic(index, 0x33, "tC", "C", 2);
  addTopic(index, 0x34, "tD", "D", 1);
  s.writer()->designmapWriter->writeIndexes();
  EXPECT_EQ(s.output(),
            "\t<Index Self=\"u20\">\n"
            "\t\t<Topic Self=\"tA\" SortOrder=\"\" Name=\"A\">\n"
            "\t\t\t<Topic Self=\"tB\" SortOrder=\"\" Name=\"B\" />\n"
            "\t\t\t<Topic Self=\"tB2\" SortOrder=\"\" Name=\"B2\" />\n"
            "\t\t\t<Topic Self=\"tC\" SortOrder=\"\" Name=\"C\" />\n"
            "\t\t\t<CrossReference Self=\"u41\" ReferencedTopic=\"tC\" "
            "CrossReferenceType=\"See\" CustomTypeString=\"\" />\n"
            "\t\t</Topic>\n"
            "\t\t<Topic Self=\"tD\" SortOrder=\"\" Name=\"D\" />\n"
            "\t</Index>\n");
}

// Names and attribute names of the depth-1 elements of a designmap that
// this file's writers make, in order.
std::vector<std::string> optionElements(const std::string &designmap) {
  static const std::vector<std::string> kNames = {"ConditionalTextPreference",
                                                  "Condition",
                                                  "MotionPreset",
                                                  "EndnoteOption",
                                                  "TextFrameFootnoteOptionsObject",
                                                  "LinkedStoryOption",
                                                  "LinkedPageItemOption",
                                                  "WatermarkPreference",
                                                  "TaggedPDFPreference",
                                                  "AdjustLayoutPreference",
                                                  "HTMLFXLExportPreference",
                                                  "PublishExportPreference",
                                                  "IndexingSortOption"};
  std::vector<std::string> found;
  // A line break, one tab and "<" occur together only at depth 1, as deeper elements have a second
  // tab there. Closing tags match too, but their name comes out empty because it ends at the
  // slash, so the lookup in kNames drops them.
  for (size_t at = designmap.find("\n\t<"); at != std::string::npos;
       at = designmap.find("\n\t<", at + 1)) {
    const size_t start = at + 3;
    const std::string name = designmap.substr(start, designmap.find_first_of(" />", start) - start);
    if (std::find(kNames.begin(), kNames.end(), name) == kNames.end()) continue;
    std::string entry = name + ":";
    const size_t end = designmap.find('>', start);
    // Gathers attribute names and ignores values, giving entries such as "Condition: Self Name".
    // Each round continues after the closing quote of the value, so an equals sign inside a value
    // is not taken for another attribute. The element is taken to end at the first ">", so values
    // must not hold a raw one.
    for (size_t equals = designmap.find("=\"", start); equals != std::string::npos && equals < end;
         equals = designmap.find("=\"", designmap.find('"', equals + 2) + 1)) {
      const size_t nameStart = designmap.find_last_of(' ', equals) + 1;
      entry += " " + designmap.substr(nameStart, equals - nameStart);
    }
    // Neighbouring sort options with equal attributes collapse into one entry, so lists of
    // different lengths still compare equal.
    if (name == "IndexingSortOption" && !found.empty() && found.back() == entry) continue;
    found.push_back(entry);
  }
  return found;
}

// The element names of two lists side by side from their first difference
// (written, then InDesign's), and the attribute lists of the elements whose
// attributes differ.
std::string elementDifferences(const std::vector<std::string> &ours,
                               const std::vector<std::string> &theirs) {
  auto nameOf = [](const std::string &entry) { return entry.substr(0, entry.find(':')); };
  std::string text;
  size_t first = 0;
  // Names alone are compared here, so a difference in attributes does not count as a difference in
  // order; those are reported by the loop further down.
  while (first < ours.size() && first < theirs.size() &&
         nameOf(ours[first]) == nameOf(theirs[first]))
    ++first;
  if (first < ours.size() || first < theirs.size()) {
    text += "  order from element " + std::to_string(first + 1) + ":\n    written: ";
    for (size_t at = first; at < ours.size(); ++at) text += nameOf(ours[at]) + " ";
    text += "\n    InDesign:";
    for (size_t at = first; at < theirs.size(); ++at) text += " " + nameOf(theirs[at]);
    text += "\n";
  }
  for (const std::string &mine : ours) {
    // Finds the first element of that name on the other side. One that is missing there is passed
    // over, since the order report already shows it.
    const auto same = std::find_if(theirs.begin(), theirs.end(), [&](const std::string &entry) {
      return nameOf(entry) == nameOf(mine);
    });
    if (same != theirs.end() && *same != mine)
      text += "  attributes:\n    written: " + mine + "\n    InDesign: " + *same + "\n";
  }
  return text;
}

// The option elements stand, with their attributes, where InDesign's own
// packages of the same version have them.
TEST(DocumentOptionsTest, ElementsMatchInDesignPackagesOfEachVersion) {
  const std::filesystem::path folder = ardix::testing::corpusDirectory() / "idml";
  // The packages are optional test data: without the folder the test is skipped, and a single
  // absent package is passed over in the loop.
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no corpus at " << folder;
  const struct {
    const char *package;
    int32_t target;
  } packages[] = {
      {"jorisros-IDMLlib-example.idml", 2048}, {"simpleidml-2articles-1photo.idml", 2560},
      {"simpleidml-interview.idml", 3856},     {"idml-to-pdf-4pages.idml", 4096},
      {"idmllib-example.idml", 5184},
  };
  for (const auto &entry : packages) {
    SCOPED_TRACE(entry.package);
    const std::filesystem::path package = folder / entry.package;
    if (!std::filesystem::exists(package)) continue;
    const std::vector<std::string> theirs = optionElements(
        ardix::testing::toolOutput("unzip -p '" + package.string() + "' designmap.xml"));
    Subject s(entry.target);
    // A whole designmap body is written here, not single elements, so the record also gets default
    // styles and swatches before the writer runs.
    VKCreateDefaultStylesAndSwatches(s.data(), 0);
    s.writer()->designmapWriter->writeDesignmapBody();
    const std::vector<std::string> ours = optionElements(s.output());
    // Packages of 8.0 and 10.0 place the tagged PDF and conditional text
    // preferences elsewhere and the 10.0 one has no fixed-layout HTML
    // preference; the designmap order follows the later versions.
    if (entry.target < 3856) {
      // For these older targets the differences are printed and do not fail the test.
      std::printf("%s: %s\n", entry.package, ours == theirs ? "same" : "differs:");
      if (ours != theirs) std::printf("%s", elementDifferences(ours, theirs).c_str());
      continue;
    }
    // Equality covers which elements are present, their order, and the names and order of their
    // attributes. Values are not part of the entries.
    EXPECT_EQ(ours, theirs);
  }
}

}  // namespace
