// Document-level records of InDesign documents made by the test container
// writer: the index, dictionary and linked options, style mappings, text
// variables, sections, labels, users, assignments, articles, bullets, the
// XMP packet, data merge, motion presets, print settings, PDF comments and
// preflight profiles, and damaged copies of all of them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKPreflight.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/indesign/testing/InDesignTestDocuments.h"

namespace {

using ardix::testing::addRootObjects;
using ardix::testing::IDBytes;
using ardix::testing::IDContainerWriter;
using ardix::testing::IDErrorEntry;
using ardix::testing::idList;
using ardix::testing::IDPackets;
using ardix::testing::objectData;
using ardix::testing::OpenedInDesign;
using ardix::testing::openInDesign;
using ardix::testing::stringText;

// Collects the objects of one test container and then opens it. Objects go in through object()
// first, because open() adds the roots and builds the container at once; an object added later is
// not in the opened document. Field bytes start from bytes(), so that they follow the writer that
// will hold them.
struct RecordsFixture {
  explicit RecordsFixture(uint32_t major = 8) : writer(true, major, 0) {}

  IDBytes bytes() const { return writer.bytesInOrder(); }
  // The class code 77 suits tests whose read steps reach the object by its id. A step that
  // searches by class needs the real code, as the section test does with 19457.
  void object(int32_t id, const IDPackets &packets, int32_t classCode = 77) {
    writer.addObjectInPages(id, classCode, objectData(writer, packets), {});
  }
  // The roots are added last, after the test's own objects. The tests put a packet on the side
  // where its read step looks for it: the dictionary test gives 10249 to the document and 10246 to
  // the resources, though one step reads both.
  OpenedInDesign open(const IDPackets &documentPackets, const IDPackets &resourcesPackets) {
    addRootObjects(writer, documentPackets, resourcesPackets);
    return openInDesign(writer.build());
  }

  // Open to the tests because withMetadata needs more than open() offers: it builds, sets the
  // metadata pages and builds again.
  IDContainerWriter writer;
};

// A missing dictionary and an object of another type both come back as null, so one ASSERT_NE
// covers the two.
template <typename T>
T *entry(VKBinaryDict *dictionary, int32_t key) {
  return dictionary != nullptr ? dynamic_cast<T *>(dictionary->objectForKey(key)) : nullptr;
}

// The index is checked against the count but not against zero, so callers pass 0 or more. Past the
// end the result is null, which lets a test ask for an absent element without reading outside the
// array.
template <typename T>
T *at(VKArray *array, int64_t index) {
  return array != nullptr && index < array->count() ? dynamic_cast<T *>(array->objectAtIndex(index))
                                                    : nullptr;
}

// Every read step of the document lists once.
void readAllLists(vkReader::InDesignDocument *document) {
  // A read step added to the reader belongs here too, since the damage test at the end reaches the
  // steps through this function. Record 2636 is read before 2802, the order the booklet test also
  // uses.
  document->index().readTopics();
  document->index().readIndexOptions();
  document->index().readIndexingSortOptions();
  document->index().readIndexHeaderSetting();
  document->index().readIndexInstances();
  document->lists().readDictionaryPreference();
  document->lists().readLinkedStoryOption();
  document->lists().readLinkedPageItemOption();
  document->lists().readStyleMappings();
  document->lists().readTextVariables();
  document->lists().readSections();
  document->lists().readDocumentLabels();
  document->lists().readDocumentUsers();
  document->lists().readAssignments();
  document->lists().readArticles();
  document->lists().readBulletsAndNumbering();
  document->lists().readMetadataPacket();
  document->lists().readDataMerge();
  document->lists().readMotionPresets();
  document->printSettings().readPrintPreferenceRecord(2636);
  document->printSettings().readPrintBookletOption();
  document->printSettings().readPrintPreferenceRecord(2802);
  document->lists().readPDFComments();
  document->lists().readPreflightProfiles();
}

// A topic string: 16-bit value, level, child count, name, sort order, no
// page references, no cross-references, no id list.
IDBytes &topicString(IDBytes &bytes, uint16_t level, const std::string &name) {
  // Appends to the caller's builder and returns it. The first zero word after the name takes the
  // place of the sort order, where the level-5 string of the topic test writes "5"; the other
  // three are the two empty counts and the absent id list.
  return bytes.u16(0).u16(level).u32(0).string8(name).u32(0).u32(0).u32(0).u32(0);
}

// Follows the chain from list 77827 to the index object 0x1a2b, on to its topics 0x300 and 0x301
// and their strings, then reads sort options and instances from the same document.
TEST(InDesignIndex, TopicSelfNamesLevelsSortOptionsAndInstances) {
  RecordsFixture f;
  // The 16-bit 2 counts the topics and the two ids after it name them. This object's own id also
  // returns in the Self names below, as the prefix u1a2b.
  f.object(0x1a2b, {{77829, f.bytes().u16(0).u16(2).u32(0x300).u32(0x301).u16(5).bytes()}});
  // The last word is the number of strings, 4. It has to match the strings appended below, or the
  // packet would count too few or too many.
  IDBytes strings = f.bytes().u32(7).u16(1).u32(4);
  topicString(strings, 1, "Apple");
  topicString(strings, 2, "Pie");
  topicString(strings, 0, "Zero");
  // A level-5 string with a page reference, a cross-reference and an id list.
  strings.u16(0).u16(5).u32(0).string8("Five").string8("5").u32(1).u32(0x900).u32(1).u32(0x500).u32(
      0x600);
  f.object(0x300, {{77831, strings.bytes()}});
  f.object(0x301, {{77830, f.bytes().u32(0).bytes()}});
  // Type, referenced topic and custom text, in this order. The id of the object, 0x500, is what
  // the cross-reference reports as its Self.
  f.object(0x500, {{77835, f.bytes().u16(2).u32(0x301).string8("See").bytes()}});
  f.object(0x600, {{77836, f.bytes().u32(0).u32(2).u32(11).u32(12).bytes()}});
  // Sort options stored with positions 9 and 4.
  IDBytes sort = f.bytes().u32(3);
  // The three options carry the same stored 9, yet the checks below expect the priorities 0, 1 and
  // 2: Priority comes from the place in the list, not from the packet.
  for (const char *name : {"Latin", "Greek", "Cyrillic"}) sort.string8(name).u16(1).u32(9).u32(0);
  // Two instances: the first with a name (then 8 bytes of the list), the
  // second without.
  f.object(0x700, {{77828, f.bytes().string8("Main").bytes()},
                   {35866, f.bytes().u32(1).u32(0x42).bytes()}});
  // This instance has no name packet, so no bytes are passed over after its id in the list below.
  f.object(0x701, {{35866, f.bytes().u32(0).u32(0).bytes()}});
  // Traced: the count is 3; 0x700 has a name, so the two zero words after it are passed over;
  // 0x701 has none, so 0x702 follows directly. Without the skip, the zeros would be taken as the
  // second and third ids. Object 0x702 does not exist, but its entry is still expected.
  IDBytes instances = f.bytes().u16(3).u32(0x700).u32(0).u32(0).u32(0x701).u32(0x702);
  auto opened = f.open({}, {{77827, f.bytes().u16(1).u32(0x1a2b).bytes()},
                            {77950, sort.bytes()},
                            {77897, instances.bytes()}});
  opened->index().readTopics();
  auto *index = entry<VKTopicIndex>(opened->dataRec->indexTopics, 0x1a2b);
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->record.topics->count(), 2);
  VKTopic *topic = at<VKTopic>(index->record.topics.get(), 0);
  ASSERT_EQ(topic->record.texts->count(), 4);
  auto selfOf = [&](int64_t position) {
    return stringText(at<VKTopicStr>(topic->record.texts.get(), position)->record.Self.get());
  };
  // Self is built from the index id and the names on the way down. Pie has level 2 and follows
  // Apple of level 1, so it becomes TopicnAppleTopicnPie. Zero and Five, of levels 0 and 5, get
  // the index prefix and their own name with no parent between.
  EXPECT_EQ(selfOf(0), "u1a2bTopicnApple");
  EXPECT_EQ(selfOf(1), "u1a2bTopicnAppleTopicnPie");
  EXPECT_EQ(selfOf(2), "u1a2bTopicnZero");
  EXPECT_EQ(selfOf(3), "u1a2bTopicnFive");
  const VKTopicStrRec &five = at<VKTopicStr>(topic->record.texts.get(), 3)->record;
  EXPECT_EQ(five.values[1], 1);
  auto *xref = at<VKIndexXRef>(dynamic_cast<VKArray *>(five.readerObjects[1].get()), 0);
  ASSERT_NE(xref, nullptr);
  EXPECT_EQ(xref->record.Self, 0x500);
  EXPECT_EQ(xref->record.CrossReferenceType, 2);
  EXPECT_EQ(xref->record.ReferencedTopic, 0x301);
  EXPECT_EQ(stringText(xref->record.CustomTypeString.get()), "See");
  // The id list 0x600 holds a zero word, the count 2 and the ids 11 and 12; the result has the two
  // ids and not the words before them.
  EXPECT_EQ(dynamic_cast<VKArray *>(five.readerObjects[2].get())->count(), 2);
  // The second topic has packet 77830 only: no texts.
  EXPECT_FALSE(at<VKTopic>(index->record.topics.get(), 1)->record.texts);

  opened->index().readIndexingSortOptions();
  auto *options = dynamic_cast<VKArray *>(opened->dataRec->indexingSortOptions);
  ASSERT_EQ(options->count(), 3);
  for (int64_t position = 0; position < 3; ++position)
    EXPECT_EQ(at<VKIndexSortOption>(options, position)->record.Priority, position);

  opened->index().readIndexInstances();
  VKArray *read = opened->listExtras().indexInstances.get();
  ASSERT_EQ(read->count(), 3);
  // The document keeps them for its writers.
  EXPECT_EQ(opened->dataRec->indexInstances, read);
  EXPECT_EQ(stringText(at<VKIndexInstance>(read, 0)->record.members[1].get()), "Main");
  EXPECT_EQ(at<VKIndexInstance>(read, 1)->record.values[0], 0x701);
  EXPECT_EQ(at<VKIndexInstance>(read, 2)->record.values[0], 0x702);
  // The list packet 35866 of the first instance counts one id, 0x42.
  EXPECT_EQ(dynamic_cast<VKArray *>(at<VKIndexInstance>(read, 0)->record.members[0].get())->count(),
            1);
}

// The six separators and eight styles of the index options, in their
// stored order, reach the model's named members.
TEST(InDesignRecords, IndexOptionsSeparatorsAndStyles) {
  RecordsFixture f;
  IDBytes options = f.bytes().string8("Index").string8("Title Style").u16(1).string8("x").u16(0);
  // Book documents off, hidden entries on, format 1, a skipped word,
  // section headings on, empty sections off.
  options.u16(0).u16(1).u16(1).u16(0).u16(1).u16(0);
  // The six separators differ from one another, and so do the eight styles, so that a swap between
  // two checked members fails the test. Even "." and ". " are kept apart by the trailing space.
  for (const char *separator : {"  ", ", ", "; ", ". ", "\t", "."}) options.string8(separator);
  for (const char *style : {"L1", "L2", "L3", "L4", "Heads", "Pages", "See", "Topic"})
    options.string8(style);
  auto opened = f.open({}, {{77840, options.bytes()}});
  opened->index().readIndexOptions();
  const VKIndexOptions &read = opened->dataRec->indexOptions;
  // The four include switches are the options' own: the writer writes them.
  EXPECT_EQ(read.flags, VKIndexOptions::kReplaceExistingIndex |
                            VKIndexOptions::kIncludeHiddenEntries |
                            VKIndexOptions::kIncludeSectionHeadings);
  // The 1 stored between the switches for hidden entries and section headings is a number, not a
  // switch. It goes to this member and adds nothing to the flags compared above.
  EXPECT_EQ(read.IndexFormat, 1);
  EXPECT_EQ(stringText(read.FollowingTopicSeparator), "  ");
  EXPECT_EQ(stringText(read.BetweenPageNumbersSeparator), ", ");
  EXPECT_EQ(stringText(read.BetweenEntriesSeparator), "; ");
  EXPECT_EQ(stringText(read.BeforeCrossReferenceSeparator), ". ");
  EXPECT_EQ(stringText(read.PageRangeSeparator), "\t");
  EXPECT_EQ(stringText(read.EntryEndSeparator), ".");
  EXPECT_EQ(stringText(read.Level1Style), "L1");
  EXPECT_EQ(stringText(read.Level4Style), "L4");
  EXPECT_EQ(stringText(read.SectionHeadingStyle), "Heads");
  EXPECT_EQ(stringText(read.PageNumberStyle), "Pages");
  EXPECT_EQ(stringText(read.CrossReferenceStyle), "See");
  EXPECT_EQ(stringText(read.CrossReferenceTopicStyle), "Topic");
}

// The first part runs the same exceptions through two layouts: with major 4 the language is a
// number, with major 5 a string. The second part checks which linked options come from which
// packet forms.
TEST(InDesignRecords, DictionaryHyphenationAndLinkedOptions) {
  for (const uint32_t major : {4u, 5u}) {
    SCOPED_TRACE(major);
    RecordsFixture f(major);
    IDBytes exceptions = f.bytes().u32(1);
    if (major > 4)
      exceptions.string8("English: USA");
    else
      exceptions.u16(3);
    // Two added words and then one removed word, each run led by its count. The words of a run are
    // joined with a space, so ab-c and de-f become "ab-c de-f".
    exceptions.u32(2).string8("ab-c").string8("de-f").u32(1).string8("gh-i");
    auto opened =
        f.open({{10249, exceptions.bytes()}}, {{10246, f.bytes().u16(3).u16(1).u16(0).bytes()}});
    opened->lists().readDictionaryPreference();
    EXPECT_EQ(opened->dataRec->dictionaryPreference.Composition, 3);
    EXPECT_EQ(opened->dataRec->dictionaryPreference.flags,
              VKDictionaryPreference::kMergeUserDictionary);
    // The dictionary is keyed by the place in the packet and not by the language, so the list of
    // language number 3 is found under 0 as well.
    auto *exception = entry<VKHyphenationException>(opened->dataRec->hyphenationExceptions, 0);
    ASSERT_NE(exception, nullptr);
    // The language number ends in Self and the language name in Name. With major 4 that gives 3
    // and no name, with major 5 it gives 0 and "English: USA".
    EXPECT_EQ(exception->record.Self, major > 4 ? 0 : 3);
    EXPECT_EQ(stringText(exception->record.Name.get()), major > 4 ? "English: USA" : "<null>");
    EXPECT_EQ(stringText(exception->record.AddedExceptions.get()), "ab-c de-f");
    EXPECT_EQ(stringText(exception->record.RemovedExceptions.get()), "gh-i");
  }

  // The field third is the third 16-bit word of packet 138590, withCode says whether a 32-bit word
  // follows it, and flags is the expected result for the two together.
  struct Case {
    uint16_t third;
    bool withCode;
    uint8_t flags;
  };
  // The three cases share their first two words, 1 and 0, and all expect bit 0x01. A third word of
  // 3 with the code after it adds kPreserveSizeAndShape; 2 with the code does not, and neither
  // does 1 in the short packet.
  for (const Case &test : {Case{3, true, 0x01 | VKLinkedPageItemOption::kPreserveSizeAndShape},
                           Case{2, true, 0x01}, Case{1, false, 0x01}}) {
    SCOPED_TRACE(test.third);
    RecordsFixture f;
    IDBytes packet = f.bytes().u16(1).u16(0).u16(test.third);
    if (test.withCode) packet.u32(5839);
    auto opened = f.open({}, {{138590, packet.bytes()},
                              {138514, f.bytes().u16(1).u16(0).u16(1).u16(1).u16(1).bytes()}});
    // Both values are cleared before the read steps, so that the comparisons below see the bits
    // these steps set and no bits the document started with.
    opened->dataRec->linkedPageItemOption.flags = 0;
    opened->dataRec->linkedStoryOptions = 0;
    opened->lists().readLinkedPageItemOption();
    opened->lists().readLinkedStoryOption();
    EXPECT_EQ(opened->dataRec->linkedPageItemOption.flags, test.flags);
    EXPECT_EQ(opened->dataRec->linkedStoryOptions, 0x1 | 0x2 | 0x8 | 0x10);
    EXPECT_TRUE(opened->listExtras().linkedStoryFurtherOption);
  }
}

TEST(InDesignRecords, StyleMappingsTextVariablesAndSections) {
  RecordsFixture f;
  // Two kinds, the second one cut after its first entry.
  IDBytes mappings = f.bytes()
                         .u32(1)
                         .string8("Head")
                         .string8("Title")
                         .u32(6)
                         .u32(3)
                         .string8("Em")
                         .string8("Bold")
                         .u32(0);
  f.object(0x40, {{10429, f.bytes()
                              .string8("Chapter")
                              .string8("x")
                              .u32(3)
                              .u32(1)
                              .u32(0x99)
                              .u32(0x41)
                              .string8("<")
                              .string8(">")
                              .bytes()},
                  {10430, f.bytes().u32(0).bytes()}});
  // Sections from the objects of class 19457 (the document lists none).
  f.object(0x50,
           {{19458, f.bytes()
                        .string8("Pre")
                        .string8("Mark")
                        .u32(0x77)
                        .u32(5)
                        .u32(19479)
                        .u16(1)
                        .u32(0)
                        .u16(1)
                        .string8("Alt")
                        .u32(2)
                        .u32(3)
                        .bytes()}},
           19457);
  // The list names 0x41 too, for which the container has no object. That id is passed over, which
  // leaves one text variable, 0x40.
  auto opened = f.open({}, {{138544, mappings.bytes()}, {10378, idList(f.bytes(), {0x40, 0x41})}});
  opened->lists().readStyleMappings();
  VKArray *kinds = opened->dataRec->styleMappings;
  ASSERT_EQ(kinds->count(), 2);
  EXPECT_EQ(stringText(at<VKStyleMappingData>(at<VKArray>(kinds, 0), 0)->record.mappedStyle.get()),
            "Title");
  EXPECT_EQ(at<VKStyleMappingData>(at<VKArray>(kinds, 0), 0)->record.value, 6);
  // The second kind counts 3 entries but has bytes for one. The entry that fits is kept and the
  // kind is not dropped as a whole.
  EXPECT_EQ(at<VKArray>(kinds, 1)->count(), 1);

  opened->lists().readTextVariables();
  ASSERT_EQ(opened->dataRec->textVariables->count(), 1);
  const VKTextVariableRec &variable =
      entry<VKTextVariable>(opened->dataRec->textVariables, 0x40)->record;
  EXPECT_EQ(stringText(variable.Name.get()), "Chapter");
  EXPECT_EQ(variable.VariableType, 3);
  EXPECT_EQ(variable.flags, kVKTextVariableIncludePath | kVKTextVariableDeleteEndPunctuation);
  EXPECT_EQ(stringText(variable.TextAfter.get()), ">");

  // Finding 0x50 depends on the class code given to object() above. With the default 77 there
  // would be no section to look up here.
  opened->lists().readSections();
  const VKSectionRec &section = entry<VKSection>(opened->dataRec->sections, 0x50)->record;
  EXPECT_EQ(stringText(section.SectionPrefix.get()), "Pre");
  EXPECT_EQ(stringText(section.Marker.get()), "Mark");
  // This is the id of the page where the section starts, while the 5 checked next is the number
  // that page shows.
  EXPECT_EQ(section.PageStart, 0x77);
  EXPECT_EQ(section.PageNumberStart, 5);
  EXPECT_EQ(section.PageNumberStyle, 19479);
  EXPECT_EQ(section.flags, kVKSectionContinueNumbering | kVKSectionIncludeSectionPrefix);
  EXPECT_EQ(stringText(section.AlternateLayout.get()), "Alt");
  EXPECT_EQ(section.Pagination, 2);
  // Neither the cut style mapping nor the id without an object counts as an error, so the list has
  // to stay empty after the three read steps.
  EXPECT_TRUE(ardix::testing::errorsOf(opened.document.get()).empty());
}

TEST(InDesignRecords, LabelsUsersAssignmentsArticlesAndBullets) {
  // The packet counts as a label list by its first word, 0x7B7B. The neighbouring 0x7B7C shows
  // that another mark leaves the labels unread, even with well-formed pairs behind it.
  for (const uint16_t mark : {0x7B7B, 0x7B7C}) {
    RecordsFixture f;
    // Marks the limit on the length of a value: 256 bytes are kept, and the same text with one
    // more letter, 257 bytes, is left out.
    const std::string value256(256, 'v');
    IDBytes labels = f.bytes().u16(mark).u32(5);
    // Two of the five pairs remain. The key Ardix goes because it equals the application name set
    // below, OEBExportOptions is left out as well, and "long" goes for its 257-byte value. That
    // puts "fits" at 0 and "key" at 1.
    labels.string8("Ardix").string8("mine").string8("OEBExportOptions").string8("x");
    labels.string8("long")
        .string8(value256 + "v")
        .string8("fits")
        .string8(value256)
        .string8("key")
        .string8("value");
    auto opened = f.open({{90891, labels.bytes()}}, {});
    // The old string is released before its pointer is overwritten, since nothing else here would
    // give up that reference. The new one is left with the document. The name has to be in place
    // before the read step, which compares the label keys with it.
    opened->dataRec->applicationName->release();
    opened->dataRec->applicationName = new VKString("Ardix");
    opened->lists().readDocumentLabels();
    VKArray *pairs = opened->dataRec->keyValues;
    if (mark != 0x7B7B) {
      EXPECT_EQ(pairs, nullptr);
      continue;
    }
    ASSERT_EQ(pairs->count(), 2);
    EXPECT_EQ(stringText(at<VKKeyValue>(pairs, 0)->record.Key.get()), "fits");
    EXPECT_EQ(stringText(at<VKKeyValue>(pairs, 1)->record.Value.get()), "value");
  }

  // The same bytes are read with major 4 and with major 5. The assignments differ between the two
  // and are checked in both; articles, users and bullets are checked with 5.
  for (const uint32_t major : {4u, 5u}) {
    SCOPED_TRACE(major);
    RecordsFixture f(major);
    // The final words, 1 and 0x61, are the count and the id of the assigned story, as the check
    // for major 5 shows.
    f.object(0x60, {{114203, f.bytes()
                                 .string8("Team")
                                 .string8("/a.icma")
                                 .string8("Ann")
                                 .u32(3)
                                 .u32(2)
                                 .u16(0)
                                 .u16(0)
                                 .u32(1)
                                 .u32(0x61)
                                 .bytes()}});
    f.object(0x61,
             {{114201, f.bytes().u32(0x99).string8("/s.icml").string8("Story").u32(4).bytes()}});
    f.object(0x70, {{316, f.bytes().string8("Art").bytes()}, {137986, idList(f.bytes(), {5, 6})}});
    // Article 0x70 has no packet 424 and is expected to have export status 1; here the packet is
    // present and holds 0, which gives 0. So a missing packet means 1, not 0.
    f.object(0x71, {{424, f.bytes().u16(0).bytes()}});
    // Users: a count of 3 with data for 2.
    IDBytes users = f.bytes().u32(3).string8("Ann").u32(7).string8("Bob").u32(8);
    // Bullets: a trailing byte of 1 takes 8 more bytes.
    IDBytes bullets =
        f.bytes().u16(0).u32(2).u32(1).u32(0x2022).u32(12).string8("Bold").u8(1).u32(0).u32(0);
    // The second bullet shows whether the 8 extra bytes of the first were taken. If they were not,
    // its fields would start on those zeros and its character would not be 0x25CF.
    bullets.u32(1).u32(0x25CF).u32(13).u32(0).u8(0);
    auto opened = f.open(
        {{114195, idList(f.bytes(), {0x60})},
         {137987, idList(f.bytes(), {0x70, 0x71})},
         {42051, users.bytes()}},
        {{107656, bullets.bytes()}, {107716, f.bytes().u32(1).u32(2).u32(3).u16(4).bytes()}});
    opened->lists().readAssignments();
    const VKAssignmentRec &assignment =
        entry<VKAssignment>(opened->dataRec->assignments, 0x60)->record;
    EXPECT_EQ(stringText(assignment.UserName.get()), "Ann");
    EXPECT_EQ(assignment.FrameColor, 3);
    // With major 4 the story list is not read at all, although its bytes are there, and
    // IncludeLinksWhenPackage is 1.
    if (major == 4) {
      EXPECT_EQ(assignment.IncludeLinksWhenPackage, 1);
      EXPECT_FALSE(assignment.stories);
    } else {
      auto *story =
          entry<VKAssignedStory>(static_cast<VKBinaryDict *>(assignment.stories.get()), 0x61);
      ASSERT_NE(story, nullptr);
      EXPECT_EQ(story->record.StoryReference, 0x99);
      EXPECT_EQ(stringText(story->record.Name.get()), "Story");
    }
    if (major == 4) continue;
    opened->lists().readArticles();
    EXPECT_EQ(entry<VKArticle>(opened->dataRec->articles, 0x70)->record.ArticleExportStatus, 1);
    EXPECT_EQ(dynamic_cast<VKData *>(
                  entry<VKArticle>(opened->dataRec->articles, 0x70)->record.members.get())
                  ->count(),
              2);
    EXPECT_EQ(entry<VKArticle>(opened->dataRec->articles, 0x71)->record.ArticleExportStatus, 0);

    opened->lists().readDocumentUsers();
    ASSERT_EQ(opened->dataRec->documentUsers->count(), 2);
    EXPECT_EQ(at<VKDocUser>(opened->dataRec->documentUsers, 1)->record.UserColor, 8);

    opened->lists().readBulletsAndNumbering();
    auto *numbering = dynamic_cast<VKBulletsNumbering *>(opened->dataRec->bulletsNumbering);
    ASSERT_EQ(numbering->record.bullets->count(), 2);
    EXPECT_EQ(entry<VKABullet>(numbering->record.bullets.get(), 1)->record.CharacterValue, 0x25CF);
    // Packet 107716 stores 1, 2, 3 and a 16-bit 4. Element 0 takes the third word, 3, so the order
    // of the array is not that of the packet; element 3 takes the last value, 4.
    EXPECT_EQ(opened->listExtras().numberingDefaults[0], 3);
    EXPECT_EQ(opened->listExtras().numberingDefaults[3], 4);
  }
}

// A container whose metadata block holds length word and then payload.
std::vector<uint8_t> withMetadata(uint32_t lengthWord, const std::string &payload) {
  RecordsFixture f;
  addRootObjects(f.writer, {}, {});
  const auto page = static_cast<uint32_t>(f.writer.build().size() / IDContainerWriter::kPage);
  // Pages count from 0, so the size of the first build divided by the page size is the number of
  // the first page after it, where the block is appended. The number must be set before the second
  // build, since that build's bytes are the ones returned.
  f.writer.setMetadataPages(page, page);
  std::vector<uint8_t> bytes = f.writer.build();
  // The block is 24 zero bytes, the length word with two zero words after it, and then the
  // payload. The length word is therefore at byte 24 and the payload at byte 36.
  std::vector<uint8_t> block(24, 0);
  IDBytes head = f.bytes().u32(lengthWord).u32(0).u32(0);
  block.insert(block.end(), head.bytes().begin(), head.bytes().end());
  block.insert(block.end(), payload.begin(), payload.end());
  bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

TEST(InDesignRecords, MetadataPacketByItsLengthWord) {
  const std::string payload(1000, 'x');
  // The length word counts 4 bytes more than the packet: 1004 gives 1000 bytes of x. The word
  // "tail" lies right behind them and must not be picked up.
  auto opened = openInDesign(withMetadata(1004, payload + "tail"));
  opened->lists().readMetadataPacket();
  VKData *xmp = opened->dataRec->xmpMetadata;
  ASSERT_NE(xmp, nullptr);
  // One byte is added to the 1000 for a closing zero, checked below, so that the data can be used
  // as a C string.
  ASSERT_EQ(xmp->length(), 1001);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(xmp->bytes()), 1000), payload);
  EXPECT_EQ(xmp->bytes()[1000], 0);

  // A length of 4 leaves an empty packet, and 0 would wrap round to a huge number if 4 were taken
  // off unchecked; both give no metadata and no error. 2000 and 0xFFFFFFFF reach past the end of
  // the file and add one error each.
  for (const uint32_t word : {4u, 0u, 2000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(word);
    auto none = openInDesign(withMetadata(word, payload));
    none->lists().readMetadataPacket();
    EXPECT_EQ(none->dataRec->xmpMetadata, nullptr);
    // A length past the file is reported.
    EXPECT_EQ(ardix::testing::errorsOf(none.document.get()).size(), word > 1004 ? 1u : 0u);
  }
}

TEST(InDesignRecords, DataMergeAndMotionPresets) {
  for (const char *delimiter : {"9", ","}) {
    RecordsFixture f;
    IDBytes imports =
        f.bytes().u32(3).string8("Delimiter").string8(delimiter).string8("Encoding").string8("12");
    imports.string8("Other").string8("1");
    // Eleven bytes are one short of the three words this packet has when it names a source. The
    // third word, the link id, is incomplete, so no source may come out.
    auto opened = f.open({{107085, std::vector<uint8_t>(11, 0)}},
                         {{107065, imports.bytes()},
                          {107024, f.bytes().u32(2).u16(1).u16(0).u16(1).u16(0).u32(5).bytes()}});
    opened->lists().readDataMerge();
    EXPECT_FALSE(opened->listExtras().dataMergeSource);
    // The delimiter is turned into a number for the model: the text "9" gives 1 and a comma gives
    // 0. The encoding, checked next, is text as well and becomes the integer 12.
    EXPECT_EQ(opened->listExtras().dataMergeImport[0], delimiter[0] == '9' ? 1 : 0);
    EXPECT_EQ(opened->listExtras().dataMergeImport[2], 12);
    const VKDataMergeOption &option = opened->dataRec->dataMergeOption;
    EXPECT_EQ(option.FittingOption, 2);
    EXPECT_EQ(option.flags, VKDataMergeOption::kCenterImage | VKDataMergeOption::kRemoveBlankLines);
    EXPECT_EQ(option.DocumentSize, 5);
  }

  {
    // A source names its link object, whose resource gives the file's path:
    // the document keeps it as the path the package writer writes.
    RecordsFixture f;
    // The %20 is there to show the decoding: the path kept by the document has a plain space
    // instead, while the "file:" in front stays.
    const std::string uri = "file:/Data/Names%20List.txt";
    IDBytes resource = f.bytes();
    resource.u8(0).u32(static_cast<uint32_t>(uri.size())).text(uri).u32(0).u32(0).u32(0).u32(0);
    resource.string8("").u32(0).u32(0).u32(0).u32(0).string8("");
    f.object(0x91, {{35986, resource.bytes()}});
    IDBytes linkObject = f.bytes();
    linkObject.u32(0).u32(0).u32(0x91).raw(std::vector<uint8_t>(20, 0)).string8("");
    linkObject.u32(0).u32(0).u32(0).u32(0);
    f.object(0x90, {{35995, linkObject.bytes()}});
    // The path is three steps away. The third word here names the link object 0x90, the third word
    // of that object's packet 35995 names the resource 0x91, and packet 35986 of the resource
    // holds the URI.
    auto opened = f.open({{107085, f.bytes().u32(0).u32(0).u32(0x90).bytes()}}, {});
    opened->lists().readDataMerge();
    EXPECT_TRUE(opened->listExtras().dataMergeSource);
    ASSERT_NE(opened->dataRec->dataMergeOption.DataSourceFile, nullptr);
    EXPECT_STREQ(opened->dataRec->dataMergeOption.DataSourceFile->cString(),
                 "file:/Data/Names List.txt");
  }

  RecordsFixture f;
  const std::string twoTags = "<AnimationCore>\x01\x02</AnimationCore>more</AnimationCore>";
  // The definition is written without a length, so its end tag is the one thing that tells the
  // reader where the value and the two strings behind it begin.
  auto preset = [&](const std::string &definition, const std::string &name) {
    return f.bytes()
        .raw(std::vector<uint8_t>(6, 0))
        .text(definition)
        .u32(1)
        .string8("x")
        .string8(name)
        .bytes();
  };
  f.object(0x80, {{132402, preset(twoTags, "Fly")}});
  // With no end tag the reader cannot find the fields that follow, so this preset is left out and
  // the count below is 2 for three ids.
  f.object(0x81, {{132402, preset("<AnimationCore>", "Broken")}});
  // The definition need not begin with an AnimationCore start tag; the end tag alone is enough for
  // the preset to be kept.
  f.object(0x82, {{132402, preset("<a></AnimationCore>", "Fade")}});
  auto opened = f.open({}, {{132414, idList(f.bytes(), {0x80, 0x81, 0x82})}});
  opened->lists().readMotionPresets();
  VKBinaryDict *presets = opened->dataRec->motionPresets;
  ASSERT_EQ(presets->count(), 2);
  auto *fly = entry<VKMotionPreset>(presets, 0x80);
  auto *contents = dynamic_cast<VKData *>(fly->record.Contents.get());
  // The text is compared by its stored length, as the contents are bytes and include control
  // characters. It has to stop at the first of the two end tags.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(contents->bytes()), contents->length()),
            "<AnimationCore>\x01\x02</AnimationCore>");
  // The fields after the first end tag are read from there: "more..." is
  // taken as the value and strings.
  EXPECT_EQ(stringText(entry<VKMotionPreset>(presets, 0x82)->record.Name.get()), "Fade");
  EXPECT_EQ(entry<VKMotionPreset>(presets, 0x82)->record.value, 1);
  // The three presets together leave a single error, with nothing in its text.
  EXPECT_EQ(ardix::testing::errorsOf(opened.document.get()),
            (std::vector<IDErrorEntry>{{1, 17, ""}}));

  // A list that is present but empty gives no dictionary at all, so users of motionPresets have to
  // expect null and not a count of 0.
  RecordsFixture empty;
  auto none = empty.open({}, {{132414, idList(empty.bytes(), {})}});
  none->lists().readMotionPresets();
  EXPECT_EQ(none->dataRec->motionPresets, nullptr);
}

// Holds the fields that the print tests vary or look up again; the rest of a preset is fixed in
// presetFields. The values given here describe a preset that is not the built-in default.
struct PresetSpec {
  std::string name = "Mine";
  std::string printer = "Laser";
  std::string ppd = "Generic";
  double paperWidth = 595.3;
  uint16_t thumbnails = 4;
  std::string flattener = "[High Resolution]";
  bool bleedMarks = true;
  uint16_t copies = 2;
};

// The fields of a preset; only fields 1 to 32 for version 3.
IDBytes &presetFields(IDBytes &b, const PresetSpec &spec, bool later = true) {
  // Writes the fields in stored order without names or tags, so one field added, dropped or given
  // another width shifts everything after it. Change this together with the checks in
  // PresetFields, and choose values that differ from the defaults there.
  b.string8(spec.name)
      .u32(0)
      .string8(spec.printer)
      .string8("out.ps")
      .string8(spec.ppd)
      .string8("x.ppd");
  b.u16(3).u16(0).real(1200);
  // Eight numbers in a row with the values 0 to 7, so that one read from the wrong place can be
  // told by its value.
  for (int index = 0; index < 8; ++index) b.real(index);
  b.u32(0)
      .string8("A4")
      .real(spec.paperWidth)
      .real(0)
      .real(0)
      .real(841.9)
      .real(0)
      .real(0)
      .real(0)
      .real(0)
      .real(0)
      .real(0);
  b.u16(0).u16(0).u16(1).u16(0).u32(0).u32(0).u32(0).u32(0);
  b.u16(spec.copies).u16(0).u16(1).u16(0).u16(0).u16(0).u16(0).u16(1).u16(0).u16(0).u16(0);
  b.u32(0).u16(1).u16(0).u16(1).u16(1).u16(0);
  // Records of version 3 end here. PresetFields then expects the members filled by later fields,
  // such as ScaleWidth, to keep their defaults.
  if (!later) return b;
  b.u16(0).u16(0).real(45).real(60).string8("kCustom").u32(0).u16(0).u16(0).u16(1).real(90).real(
      80);
  b.u16(0).u16(0).u16(0).u16(0).u16(2).u16(0).u16(0).u16(0).real(3);
  b.u16(spec.thumbnails).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0);
  b.u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(1).u32(0);
  b.u16(1).u16(0).real(6);
  // The five marks are switched together. kVKPresetAllPrinterMarks is expected when they are on
  // and not when they are off; a mix of the two is not covered.
  for (int mark = 0; mark < 5; ++mark) b.u16(spec.bleedMarks ? 1 : 0);
  b.u16(0)
      .real(9)
      .u16(0)
      .real(1)
      .real(2)
      .real(3)
      .u16(0)
      .u16(0)
      .u16(0)
      .u16(0)
      .u16(0)
      .u16(0)
      .u16(0)
      .string8("Profile");
  b.u16(0).u16(0).u32(0).u16(3).u16(0).u16(0).u16(0).u16(0);
  // Four inks, with a switch and two numbers each.
  for (int ink = 0; ink < 4; ++ink) b.u16(1).real(100).real(45);
  // The word 2 is a byte count and covers the 7 and 8 after it. PresetFields finds them again as
  // PaperSizeSelector with a length of 2.
  b.real(0).real(0).string8(spec.flattener).u16(0).u16(1).u16(0).u32(2).u8(7).u8(8).u16(1);
  return b;
}

// Record 2636 fills the ordinary print preference and 2802 the one for booklets. The result is
// null when the record was not read, which the booklet test relies on.
VKPrintPreference *printPreferenceOf(const OpenedInDesign &opened, bool booklet = false) {
  return dynamic_cast<VKPrintPreference *>(
      booklet ? opened->listExtras().printBookletPrintPreference.get()
              : opened->listExtras().printPreference.get());
}

TEST(InDesignPrint, PresetFields) {
  struct Case {
    PresetSpec spec;
    uint32_t major;
  };
  // These names, unlike those of the plain preset, are the built-in ones. The name makes
  // customPreset 0, and the printer and PPD names set bits 39 and 41, where the plain preset sets
  // bit 40.
  PresetSpec defaults;
  defaults.name = "kPrSt_DefaultName";
  defaults.printer = "kPrepress File";
  defaults.ppd = "kDevice Independent";
  // The fraction .7 shows that the width is cut to a whole number and not rounded: 612.7 must give
  // 612, where rounding would give 613. The 595.3 of the other preset would give 595 either way.
  defaults.paperWidth = 612.7;
  defaults.thumbnails = 16;
  defaults.flattener = "[Medium Resolution]";
  PresetSpec plain;
  plain.printer = "Adobe PDF";
  plain.thumbnails = 12;
  plain.bleedMarks = false;
  for (const Case &test : {Case{defaults, 8}, Case{plain, 8}, Case{plain, 3}}) {
    SCOPED_TRACE(test.spec.name + " " + std::to_string(test.major));
    RecordsFixture f(test.major);
    // The 16-bit 0 says that no platform block comes first. Six more bytes follow before the first
    // field; the booklet test shows the other form, with a 1, a length and a tag.
    IDBytes packet = f.bytes().u16(0).raw(std::vector<uint8_t>(6, 0));
    presetFields(packet, test.spec, test.major > 3);
    auto opened = f.open({}, {{2636, packet.bytes()}});
    // Bit 13 of these flags is checked below as a result of the read, so it must not be set
    // beforehand.
    opened->dataRec->documentPreference.flags = 0;
    opened->printSettings().readPrintPreferenceRecord(2636);
    ASSERT_NE(printPreferenceOf(opened), nullptr);
    // The packet is kept whole beside the parsed record, header included, so its length equals
    // that of the bytes written here.
    EXPECT_EQ(opened->listExtras().printPreferencePacket->length(),
              static_cast<int64_t>(packet.size()));
    // The document keeps them for the IDML writer.
    EXPECT_EQ(opened->dataRec->printPreference, printPreferenceOf(opened));
    // The document and the list extras share one object and not two equal copies, as the pointer
    // comparison shows.
    EXPECT_EQ(opened->dataRec->printRecord, opened->listExtras().printPreferencePacket.get());
    const VKPrintPreferenceRec &record = printPreferenceOf(opened)->record;
    const VKPrintPresetRec &preset = record.preset;
    const bool isDefault = test.spec.name == "kPrSt_DefaultName";
    EXPECT_EQ(preset.customPreset, isDefault ? 0 : 1);
    EXPECT_EQ((preset.flags >> 39) & 7, isDefault ? 5u : 2u);  // bits 39 and 41, or 40
    EXPECT_EQ(preset.PaperWidth, isDefault ? 612 : 595);
    EXPECT_EQ(stringText(preset.PaperSize.get()), "A4");
    EXPECT_EQ(record.Copies, test.spec.copies);
    EXPECT_NE(preset.flags & kVKPresetCollating, 0u);
    EXPECT_EQ(preset.ColorOutput, 1);
    if (test.major == 3) {
      EXPECT_EQ(record.ScaleWidth, 100);  // the default: later fields are not read
      EXPECT_FALSE(preset.FlattenerPresetName);
      continue;
    }
    EXPECT_EQ(record.ScaleWidth, 90);
    // The stored value is a code and not a count: 16 becomes 3, and the 12 of the plain preset
    // becomes 0.
    EXPECT_EQ(record.ThumbnailsPerPage, isDefault ? 3 : 0);
    // The bracketed display names are turned into internal ones. "[Medium Resolution]" becomes
    // kFlSt_MediumDefaultName with level 1, "[High Resolution]" becomes kFlSt_HighDefaultName with
    // level 2.
    EXPECT_EQ(stringText(preset.FlattenerPresetName.get()),
              isDefault ? "kFlSt_MediumDefaultName" : "kFlSt_HighDefaultName");
    EXPECT_EQ(preset.flattenerLevel, isDefault ? 1 : 2);
    EXPECT_EQ(preset.Screening, 1);
    EXPECT_EQ(preset.MarkOffset, 6);
    EXPECT_EQ(preset.BleedTop, 9);
    EXPECT_EQ(preset.BleedOutside, 3);
    EXPECT_EQ(preset.Intent, 4);
    EXPECT_NE(preset.flags & kVKPresetIntentIs4, 0u);
    EXPECT_EQ(dynamic_cast<VKData *>(preset.PaperSizeSelector.get())->length(), 2);
    EXPECT_NE(preset.flags & (1ull << 36), 0u);
    // Without bleed marks the document preference says so.
    EXPECT_EQ((preset.flags & kVKPresetAllPrinterMarks) != 0, test.spec.bleedMarks);
    // This bit has the opposite sense to the preset flag above: it is set when the bleed marks are
    // off. The read step thus changes the document preference as well as the print preference.
    EXPECT_EQ((opened->dataRec->documentPreference.flags & (1u << 13)) != 0, !test.spec.bleedMarks);
  }
}

TEST(InDesignPrint, PlatformBlocksAndBooklet) {
  // A tag is four ASCII characters held in one word, the first in the high byte: 0x43, 0x4F, 0x43
  // and 0x41 are C, O, C and A.
  const uint32_t kCOCA = 0x434F4341;
  const uint32_t kCRBN = 0x4352424E;
  const uint32_t kWIN = 0x57494E20;
  PresetSpec spec;
  // A value different from the default 1 shows whether the fields behind the block were reached: 7
  // if they were, 1 if not.
  spec.copies = 7;
  // The length is the one written into the block header. The flag parsed says whether the preset
  // fields behind the block are expected to be read, and wrapperBits is the expected value of the
  // two lowest preset flags.
  struct Case {
    const char *name;
    uint32_t tag;
    uint32_t length;
    bool parsed;
    uint64_t wrapperBits;
  };
  // The wrapper bits follow from the tag alone and are set even where the fields are not read. A
  // COCA block needs a length above 0, and the CRBN block is read with an MPVw chunk but not with
  // MNSI in its place. WIN sets neither bit.
  for (const Case &test : {Case{"COCA", kCOCA, 20, true, kVKPresetWrapperCOCA},
                           Case{"COCA of length 0", kCOCA, 0, false, kVKPresetWrapperCOCA},
                           Case{"CRBN of MPSt and MNSI", kCRBN, 60, false, kVKPresetWrapperCRBN},
                           Case{"CRBN with MPVw", kCRBN, 60, true, kVKPresetWrapperCRBN},
                           Case{"WIN with two chunks", kWIN, 60, true, 0}}) {
    SCOPED_TRACE(test.name);
    RecordsFixture f;
    IDBytes packet = f.bytes().u16(1).u32(test.length).u32(test.tag);
    const std::string name = test.name;
    if (test.tag == kCRBN) {
      // The block starts with its chunk count, 2, and an MPSt chunk of 4 bytes. The length 12 of
      // the MPVw chunk is exact: one byte, the MPrt tag, the length 3 and three bytes make 1 + 4 +
      // 4 + 3.
      packet.u32(2).u32(0x4D505374).u32(4).u32(0);
      if (name == "CRBN with MPVw")  // a view chunk holding an "MPrt" record
        packet.u32(0x4D505677).u32(12).u8(0).u32(0x4D507274).u32(3).u8(1).u8(2).u8(3);
      else
        packet.u32(0x4D4E5349).u32(0).u32(3).u8(1).u8(2).u8(3);
    } else if (test.tag == kWIN) {
      packet.u32(2).u32(0x57444D57).u32(4).u32(0).u32(0x57444D64).u32(4).u32(0);
    }
    while (packet.size() < test.length + 12u) packet.u8(0);
    // The zeros added above bring the packet to length + 12 bytes, so the fields start at byte 32
    // for a block of 20: 2 + 4 + 4 bytes of header, the 20, and 2 more. A different fill would
    // shift them.
    presetFields(packet, spec);
    auto opened = f.open({}, {{2636, packet.bytes()},
                              {2800, f.bytes()
                                         .u32(1)
                                         .string8("1-4")
                                         .u32(2)
                                         .real(1)
                                         .real(2)
                                         .real(3)
                                         .real(4)
                                         .real(5)
                                         .real(6)
                                         .real(7)
                                         .u32(8)
                                         .u16(1)
                                         .u16(0)
                                         .u16(1)
                                         .bytes()}});
    opened->printSettings().readPrintPreferenceRecord(2636);
    opened->printSettings().readPrintBookletOption();
    opened->printSettings().readPrintPreferenceRecord(2802);
    const VKPrintPreferenceRec &record = printPreferenceOf(opened)->record;
    EXPECT_EQ(record.preset.flags & 3, test.wrapperBits);
    EXPECT_EQ(record.Copies, test.parsed ? 7 : 1);
    EXPECT_EQ(stringText(record.preset.ActivePrinterPreset.get()), test.parsed ? "Mine" : "<null>");
    // Without packet 2802 there is no booklet print preference.
    EXPECT_EQ(printPreferenceOf(opened, true), nullptr);
    auto *option = dynamic_cast<VKPrintBookletOption *>(opened->dataRec->printBookletOption);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->record.BookletType, 2);
    // The seven reals of packet 2800 are 1 to 7, so the value tells the place: Creep is the sixth.
    EXPECT_EQ(option->record.Creep, 6);
    EXPECT_EQ(option->record.SignatureSize, 8);
    EXPECT_EQ(option->record.flags, 1u | 4u | 8u);
    EXPECT_EQ(stringText(option->record.PageRange.get()), "1-4");
  }
}

// Covers one full comment with replies, a comment cut after its type, and the destinations that
// comments can lead to, found through the four lists of packet 72885.
TEST(InDesignReview, PDFCommentsAndTheirDestinations) {
  RecordsFixture f;
  f.object(0x90, {{72842, f.bytes()
                              .u32(10)
                              .u32(0x95)
                              .u16(1)
                              .u16(2)
                              .u16(3)
                              .string8("Rev")
                              .string8("/f.pdf")
                              .string8("Fix this")
                              .u32(1)
                              .u32(2)
                              .bytes()},
                  {72881, idList(f.bytes(), {0x91, 0x90, 0x92})}});
  f.object(0x91, {{72880, f.bytes().string8("Ann").string8("Done").u32(0).u32(5).u32(9).bytes()}});
  // Has the type and nothing more. The comment is kept all the same, without replies.
  f.object(0x93, {{72842, f.bytes().u32(1).bytes()}});
  f.object(0x95,
           {{72846, f.bytes().u32(0x300).bytes()},
            {72847, f.bytes().u32(7).real(5).real(6).real(50).real(60).real(12).real(34).bytes()}});
  f.object(0x96, {{72850, f.bytes().u32(0x1).bytes()}, {72851, f.bytes().u32(0x97).bytes()}});
  // The reference to 0x98 leads to no object, and that is why the start and end index below are
  // expected to be -1. The story id 0x400 comes from this object itself and is still read.
  f.object(0x97, {{51934, f.bytes().u32(0x400).bytes()}, {90406, f.bytes().u32(0x98).bytes()}});
  // Four lists in a row, each led by its count: comments 0x90 and 0x93, the page destination 0x95,
  // no page item destinations, and the text destination 0x96. The empty third list leaves its
  // dictionary null.
  IDBytes lists = f.bytes().u32(2).u32(0x90).u32(0x93).u32(1).u32(0x95).u32(0).u32(1).u32(0x96);
  auto opened = f.open({{72885, lists.bytes()}}, {});
  opened->lists().readPDFComments();
  const VKPDFCommentRec &comment = entry<VKPDFComment>(opened->dataRec->pdfComments, 0x90)->record;
  EXPECT_EQ(comment.type, 10);
  EXPECT_EQ(comment.destinationID, 0x95);
  EXPECT_EQ(stringText(comment.content.get()), "Fix this");
  EXPECT_EQ(stringText(comment.reviewer.get()), "Rev");
  EXPECT_EQ(stringText(comment.filePath.get()), "/f.pdf");
  // The date is stored in two words, the high one first: 1 and 2 make 0x100000002.
  EXPECT_EQ(comment.date, (int64_t{1} << 32) | 2);
  EXPECT_EQ(comment.status, 2);
  EXPECT_EQ(comment.value, 3);
  // The reply naming its own comment and the one without an object are left out.
  auto *replies = dynamic_cast<VKBinaryDict *>(comment.replies.get());
  ASSERT_EQ(replies->count(), 1);
  EXPECT_EQ(stringText(entry<VKPDFCommentReply>(replies, 0x91)->record.content.get()), "Done");
  EXPECT_EQ(entry<VKPDFCommentReply>(replies, 0x91)->record.commentID, 9);
  EXPECT_FALSE(entry<VKPDFComment>(opened->dataRec->pdfComments, 0x93)->record.replies);

  const auto *page =
      entry<VKPDFCommentPageDestination>(opened->dataRec->pdfCommentPageDestinations, 0x95);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->record.pageID, 0x300);
  EXPECT_EQ(page->record.targetPoint[1], 34);
  // The value and the highlighted rectangle before the point are kept.
  EXPECT_EQ(page->record.value, 7);
  const double rectangle[4] = {5, 6, 50, 60};
  for (int edge = 0; edge < 4; ++edge)
    EXPECT_EQ(page->record.highlightRect[edge], rectangle[edge]) << edge;
  EXPECT_EQ(opened->dataRec->pdfCommentPageItemDestinations, nullptr);
  const auto *textDestination =
      entry<VKPDFCommentTextDestination>(opened->dataRec->pdfCommentTextDestinations, 0x96);
  ASSERT_NE(textDestination, nullptr);
  EXPECT_EQ(textDestination->record.storyID, 0x400);
  EXPECT_EQ(textDestination->record.startIndex, -1);
  EXPECT_EQ(textDestination->record.endIndex, -1);

  // A second call changes nothing.
  VKBinaryDict *before = opened->dataRec->pdfComments;
  opened->lists().readPDFComments();
  // The same pointer is expected and not just equal contents, so that anyone holding the
  // dictionary can keep using it after a repeated read.
  EXPECT_EQ(opened->dataRec->pdfComments, before);
}

TEST(InDesignReview, PreflightProfilesAndRuleData) {
  RecordsFixture f;
  // The profile names two rules, but 0xA9 has no object, so one rule is expected. In the same way,
  // the profile list below names 0xAF in vain.
  f.object(0xA0, {{80411, f.bytes().string8("Print").string8("For print").bytes()},
                  {80412, idList(f.bytes(), {0xA1, 0xA9})}});
  // The word after each name is the type, and it decides how many bytes the value takes: a real
  // for 6, a 32-bit word for 3, a string for 2, a 16-bit word for 1. A wrong width for one value
  // would spoil the names after it, which the check for "flag" would catch.
  IDBytes rule = f.bytes().u32(4);
  rule.string8("min").u32(6).real(0.0004).string8("short").u32(3).u32(0x00010002);
  rule.string8("text").u32(2).string8("abc").string8("flag").u32(1).u16(1);
  f.object(
      0xA1,
      {{80408,
        f.bytes().string8("ADBE_Res").u32(7).string8("Resolution").u32(0).u32(3).u32(9).bytes()},
       {80454, rule.bytes()}});
  auto opened = f.open({{80423, idList(f.bytes(), {0xA0, 0xAF})}}, {});
  opened->lists().readPreflightProfiles();
  ASSERT_EQ(opened->dataRec->preflightProfiles->count(), 1);
  const VKPreflightProfileRec &profile =
      entry<VKPreflightProfile>(opened->dataRec->preflightProfiles, 0xA0)->record;
  EXPECT_EQ(stringText(profile.Description.get()), "For print");
  auto *rules = dynamic_cast<VKBinaryDict *>(profile.rules.get());
  ASSERT_EQ(rules->count(), 1);
  const VKPreflightRuleInstanceRec &instance = entry<VKPreflightRuleInstance>(rules, 0xA1)->record;
  EXPECT_EQ(stringText(instance.Id.get()), "ADBE_Res");
  EXPECT_EQ(instance.Flag, 3);
  EXPECT_EQ(instance.nativeValues[0], 7);
  // The words 0, 3 and 9 after the name do not all go together: 3 is the Flag and 9 the second
  // native value. The 7 stored before the name is the first.
  EXPECT_EQ(instance.nativeValues[1], 9);
  ASSERT_EQ(instance.dataObjects->count(), 4);
  // The tiny 0.0004 has to come out as exactly 0.
  EXPECT_EQ(at<VKPreflightRuleDataObject>(instance.dataObjects.get(), 0)->record.realValue, 0);
  // Of the stored word 0x00010002 the lower 16 bits count, which gives 2.
  EXPECT_EQ(at<VKPreflightRuleDataObject>(instance.dataObjects.get(), 1)->record.integerValue, 2);
  EXPECT_EQ(at<VKPreflightRuleDataObject>(instance.dataObjects.get(), 2)->record.DataType, 2);
  EXPECT_EQ(
      stringText(at<VKPreflightRuleDataObject>(instance.dataObjects.get(), 3)->record.Name.get()),
      "flag");
  EXPECT_EQ(at<VKPreflightRuleDataObject>(instance.dataObjects.get(), 3)->record.integerValue, 1);

  // An empty list and a missing packet have the same outcome, a null dictionary.
  for (const bool withList : {true, false}) {
    RecordsFixture none;
    auto empty =
        none.open(withList ? IDPackets{{80423, idList(none.bytes(), {})}} : IDPackets{}, {});
    empty->lists().readPreflightProfiles();
    EXPECT_EQ(empty->dataRec->preflightProfiles, nullptr);
  }
}

// Every list packet cut at each length and with its counts raised ends with
// what fits, reading nothing past its data.
TEST(InDesignRecords, CutAndInflatedPacketsStayInsideTheirData) {
  // This fixture lends its byte builder and is not opened. The builder b stays empty, and each
  // packet starts from a copy of it, because the append calls change the builder they are made on.
  RecordsFixture base;
  const IDBytes b = base.bytes();
  PresetSpec spec;
  IDBytes print = b;
  // A platform block with tag CRBN, a huge chunk count and an MNSI chunk whose length reaches far
  // past the packet.
  print.u16(1).u32(20).u32(0x4352424E).u32(0xFFFFFF).u32(0x4D4E5349).u32(0).u32(0x7FFFFFFF);
  IDBytes preset = b;
  // Unlike the others this record is well formed, so that the cuts fall into each group of its
  // fields in turn.
  preset.u16(0).raw(std::vector<uint8_t>(6, 0));
  presetFields(preset, spec);
  const IDPackets resources = {
      {77827, IDBytes(b).u16(0xFFFF).u32(0x10).bytes()},
      {77840, IDBytes(b).string8("Index").bytes()},
      {77950,
       IDBytes(b).u32(0xFFFFFFF).string8("A").u16(1).u32(1).u32(0xFFFFFF).string8("x").bytes()},
      {77838, IDBytes(b)
                  .string8("H")
                  .u16(1)
                  .u32(0)
                  .u32(0)
                  .u32(0)
                  .u16(0)
                  .u32(0xFFFFFFF)
                  .string8("g")
                  .bytes()},
      {77897, IDBytes(b).u16(0xFFFF).u32(0x10).bytes()},
      {10246, IDBytes(b).u16(1).bytes()},
      {138544, IDBytes(b).u32(0xFFFFFFFF).string8("a").bytes()},
      {10378, IDBytes(b).u32(0xFFFFFFFF).u32(0x10).bytes()},
      {107656, IDBytes(b).u16(0).u32(0xFFFFFFFF).u32(1).u32(2).u32(3).string8("s").u8(1).bytes()},
      {107065, IDBytes(b).u32(0xFFFFFFFF).string8("Delimiter").bytes()},
      {132414, IDBytes(b).u32(0x7FFFFFFF).u32(0x10).bytes()},
      {2636, print.bytes()},
      {2802, preset.bytes()},
      {2800, IDBytes(b).u32(1).string8("x").bytes()},
  };
  const IDPackets document = {
      {10249, IDBytes(b).u32(0xFFFFFFFF).string8("L").u32(0xFFFFFFFF).string8("w").bytes()},
      {19457, IDBytes(b).u32(0xFFFFFFFF).u32(0x10).bytes()},
      {90891, IDBytes(b).u16(0x7B7B).u32(0xFFFFFFFF).string8("k").bytes()},
      {42051, IDBytes(b).u32(0xFFFFFFFF).string8("u").bytes()},
      {114195, IDBytes(b).u32(0xFFFFFFFF).u32(0x10).bytes()},
      {137987, IDBytes(b).u32(0xFFFFFFFF).u32(0x11).bytes()},
      {107085, IDBytes(b).u32(0).u32(0).u32(0x12).bytes()},
      {72885, IDBytes(b).u32(0xFFFFFFFF).u32(0x13).bytes()},
      {80423, IDBytes(b).u32(0x7FFFFFFF).u32(0x14).bytes()},
  };
  // Objects the lists name, with their own inflated counts.
  auto addObjects = [&](RecordsFixture &f) {
    // One object plays several parts, since many lists above name 0x10: topic index, text
    // variable, assignment, index instance and motion preset. Its assignment also names 0x10 as
    // its own story, so a reference back to the same object is covered.
    f.object(
        0x10,
        {{77829, IDBytes(b).u16(0).u16(0xFFFF).u32(0x15).bytes()},
         {10429, IDBytes(b).string8("v").bytes()},
         {114203, IDBytes(b)
                      .string8("a")
                      .string8("b")
                      .string8("c")
                      .u32(0)
                      .u32(0)
                      .u16(0)
                      .u16(0)
                      .u16(0)
                      .u32(0xFFFFFFFF)
                      .u32(0x10)
                      .bytes()},
         {35866, IDBytes(b).u32(0xFFFFFFFF).u32(1).bytes()},
         {77828, IDBytes(b).string8("i").bytes()},
         {132402,
          IDBytes(b).raw(std::vector<uint8_t>(6, 0)).text("</AnimationCore>").u32(1).bytes()}});
    f.object(0x11, {{137986, IDBytes(b).u32(0xFFFFFFFF).u32(1).bytes()}});
    f.object(0x12, {{35995, IDBytes(b).u32(0).u32(0).u32(0x10).bytes()}});
    // The reply list names the comment itself, over and over by its count.
    f.object(0x13, {{72842, IDBytes(b).u32(1).bytes()},
                    {72881, IDBytes(b).u32(0xFFFFFFFF).u32(0x13).bytes()},
                    {5675, IDBytes(b).u32(0xFFFFFFFF).bytes()}});
    f.object(0x14, {{80412, IDBytes(b).u32(0xFFFFFFFF).u32(0x16).bytes()}});
    // The first string has level 2 with no level 1 before it, so no parent name is at hand when
    // its Self is built.
    f.object(0x15, {{77831, IDBytes(b)
                                .u32(0)
                                .u16(0)
                                .u32(0xFFFFFFFF)
                                .u16(0)
                                .u16(2)
                                .u32(0)
                                .string8("t")
                                .u32(0)
                                .u32(0xFFFFFFFF)
                                .bytes()}});
    f.object(0x16, {{80454, IDBytes(b).u32(0xFFFFFFFF).string8("r").u32(5).u32(1).bytes()}});
  };
  // Whole packets, then each packet cut at every length with the others whole.
  for (size_t which = 0; which <= resources.size() + document.size(); ++which) {
    // Round 0 runs once with the packets whole. Rounds 1 to 14 cut one resources packet each and
    // 15 to 23 one document packet, so round 15 takes document[0]. The sizes come from the lists,
    // and a packet added to them is covered without a change here.
    const size_t lengths = which == 0 ? 1
                           : which <= resources.size()
                               ? resources[which - 1].second.size()
                               : document[which - 1 - resources.size()].second.size();
    // Lengths 0 to 48 are tried one by one, then 53, 58 and so on, which keeps the long print
    // records affordable. The full length is left out because round 0 covers it.
    for (size_t cut = 0; cut < lengths; cut += cut < 48 ? 1 : 5) {
      IDPackets cutResources = resources;
      IDPackets cutDocument = document;
      if (which >= 1 && which <= resources.size()) cutResources[which - 1].second.resize(cut);
      if (which > resources.size()) cutDocument[which - 1 - resources.size()].second.resize(cut);
      // A new fixture for each cut, as the writer collects what it is given and would carry the
      // roots of the last round into the next.
      RecordsFixture f;
      addObjects(f);
      auto opened = f.open(cutDocument, cutResources);
      readAllLists(opened.document.get());
      // The second pass runs the steps over results that are already there, complete or not.
      // Nothing is compared: the test passes by reaching the end.
      readAllLists(opened.document.get());
    }
  }
}

}  // namespace
