/*
 * Checks the remaining parts of a designmap and the lists written with it: story and master
 * references, version texts, languages, layers, sections, users, composition tables, the backing
 * story and the XML mapping. Each test fills a document record through WriterWithStream, calls
 * methods of the designmap, story, preference or value writer, and compares the captured text.
 * Output from several calls gathers in one stream in call order, which some expectations rely on.
 * Many tests pair an empty record, for the built-in defaults, with a filled one, and others repeat
 * one record at several target versions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/stories/IDMLStoryWriter.h"
#include "engine/idml_writer/testing/IDMLPackageChecks.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaKinds.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/navigation/VKCrossReference.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"

namespace {

using ardix::testing::attributeAfter;
using ardix::testing::countOf;
using ardix::testing::isWellFormed;
using ardix::testing::WriterWithStream;

// Returns an owning reference, so a string can be assigned straight to a VKRef field of a record
// without a separate release.
VKRef<VKString> text(const char *value) { return VKRef<VKString>::adopt(new VKString(value)); }

// Adds a default-built object under the key, creating the table if the record has none. The
// pointer returned is borrowed and outlives the local reference through the one the dictionary
// holds.
template <typename T>
T *addTo(VKBinaryDict **dictionary, int32_t key) {
  if (*dictionary == nullptr) *dictionary = new VKBinaryDict();
  VKRef<T> object = VKRef<T>::adopt(new T());
  (*dictionary)->setObjectForKey(object.get(), key, 0, 0);
  return object.get();
}

// The two writers treat the same stories differently. The list attribute names them in storage
// order and adds the backing story at the end; the references run backwards, uc before ua, and
// leave the backing story out. Story ub is flagged as not written and is missing from both.
TEST(DesignmapTest, StoriesAreReferencedLastFirstAndListedInStorageOrder) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  for (int32_t storyID : {0xa, 0xb, 0xc}) {
    addTo<VKStory>(&data->stories, storyID)->record.Self = storyID;
  }
  static_cast<VKStory *>(data->stories->objectForKey(0xb))->record.storyFlags = kVKStoryNotWritten;
  subject.writer->designmapWriter->writeStoryList();
  subject.writer->designmapWriter->writeStoryReferences();
  const std::string output = subject.output();
  // The backing story's id is asked from the writer and not spelled out, so the test does not
  // depend on which number it gets.
  const std::string backingStory =
      subject.writer->makeObjectRef(subject.writer->storyWriter->backingStoryID(), "u");
  // The StoryList part is an attribute fragment that begins with a space and has no line break
  // after it, so the first reference follows directly behind its closing quote.
  EXPECT_EQ(output, " StoryList=\"ua uc " + backingStory +
                        "\"\t<idPkg:Story src=\"Stories/Story_uc.xml\" />\n"
                        "\t<idPkg:Story src=\"Stories/Story_ua.xml\" />\n");
}

// The record holds the same 20.0 texts in each case. At 2048 the writer replaces them with fixed
// 8.1 texts, while at 4096 and 5120 it passes on the record's own. The MathML swatch is expected
// at 5120 but not yet at 4096.
TEST(DesignmapTest, VersionTextsFollowTheTargetVersion) {
  const struct {
    int32_t targetVersion;
    const char *domVersion;
    const char *product;
    bool mathMLSwatch;
  } cases[] = {{2048, "8.1", "8.1(419)", false},
               {4096, "20.0", "20.0(95)", false},
               {5120, "20.0", "20.0(95)", true}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.targetVersion);
    WriterWithStream subject(test.targetVersion);
    VKDocumentDataRec *data = subject.record();
    data->domVersion = new VKString("20.0");
    data->productVersion = new VKString("20.0(95)");
    data->keyValues = new VKArray();
    VKRef<VKKeyValue> entry = VKRef<VKKeyValue>::adopt(new VKKeyValue());
    entry->record.Key = text("Maker");
    entry->record.Value = text("a & b");
    data->keyValues->addObject(entry.get());
    ASSERT_EQ(subject.writer->designmapWriter->writeDesignmapBody(), 0);
    const std::string part = subject.output();
    ASSERT_TRUE(isWellFormed(part));
    EXPECT_EQ(attributeAfter(part, "<?aid", "product"), test.product);
    EXPECT_EQ(attributeAfter(part, "<Document", "DOMVersion"), test.domVersion);
    // The tabs are part of the check: the label sits in the document's own Properties element, so
    // it is indented by two, and its ampersand has to be escaped.
    EXPECT_NE(part.find("\t\t<Label>\n\t\t\t<KeyValuePair Key=\"Maker\" Value=\"a &amp; b\" />\n"
                        "\t\t</Label>\n"),
              std::string::npos);
    EXPECT_EQ(countOf(part, "<AppliedMathMLSwatch"), test.mathMLSwatch ? 1u : 0u);
    // Twelve characters are the closing tag and its line break, so nothing may follow the end of
    // the document.
    EXPECT_EQ(part.substr(part.size() - 12), "</Document>\n");
  }

  WriterWithStream bare;
  bare.writer->designmapWriter->writeDesignmapBody();
  // With no label or other property the document must not open a Properties element. The two tabs
  // in the searched text single out the document's own block, because children of deeper ones are
  // indented further.
  EXPECT_EQ(countOf(bare.output(), "<Properties>\n\t\t<"), 0u);
}

// Each instance becomes one line with its stories as a space-separated list. The story id 0 stands
// for no story and is dropped, so 0x2a, 0, 0x2b gives "u2a u2b". An instance with neither name nor
// stories is still written, with both attributes empty.
TEST(DesignmapTest, IndexInstancesNameTheirStories) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  data->indexInstances = new VKArray();
  auto addInstance = [&](const char *name, std::vector<int32_t> stories) {
    auto instance = VKRef<VKIndexInstance>::adopt(new VKIndexInstance());
    // A null name leaves the member unset, which is not the same as storing an empty string, and
    // must be written as Name="".
    if (name != nullptr) instance->record.members[1] = VKRef<VKObject>::adopt(new VKString(name));
    if (!stories.empty()) {
      auto list = VKRef<VKArray>::adopt(new VKArray());
      for (int32_t storyID : stories) {
        auto story = VKRef<VKIndexTextStory>::adopt(new VKIndexTextStory());
        // A different value from the story id next to it, so a writer that read the wrong slot
        // would print u900.
        story->record.values[0] = 0x900;  // the generator
        story->record.values[1] = storyID;
        list->addObject(story.get());
      }
      // The list variable keeps its own reference until the end of the block, so the member has to
      // take a further one.
      instance->record.members[0] = VKRef<VKObject>::retain(list.get());
    }
    data->indexInstances->addObject(instance.get());
  };
  addInstance("Main & more", {0x2a, 0, 0x2b});
  addInstance(nullptr, {});
  data->endnoteOption.StartEndnoteNumberAt = 1;
  ASSERT_EQ(subject.writer->designmapWriter->writeDesignmapBody(), 0);
  const std::string part = subject.output();
  ASSERT_TRUE(isWellFormed(part));
  EXPECT_NE(part.find("\t\t<InstanceList>\n"
                      "\t\t\t<IndexInstanceType Name=\"Main &amp; more\" Story=\"u2a u2b\" />\n"
                      "\t\t\t<IndexInstanceType Name=\"\" Story=\"\" />\n"
                      "\t\t</InstanceList>\n"),
            std::string::npos)
      << part;
  // Schema validation runs only where the test environment can do it; elsewhere the literal
  // comparison above stands alone.
  if (ardix::testing::canValidateSchemas()) {
    EXPECT_EQ(ardix::testing::schemaErrors({part}, "designmap.rnc"), "");
  }
}

// For this document type the masters are ordered by their sequence number and not by id: 0x21 has
// sequence 1 and comes before 0x20 with 2. Master 0x22 has no pages and gets no reference.
TEST(DesignmapTest, QuarkXPressMastersAreReferencedBySequence) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  data->documentType = kVKDocumentTypeQuarkXPress;
  const struct {
    int32_t masterID;
    int16_t sequence;
    int32_t pageCount;
  } masters[] = {{0x20, 2, 1}, {0x21, 1, 1}, {0x22, 3, 0}};
  for (const auto &master : masters) {
    VKSpread *spread = addTo<VKSpread>(&data->masterSpreads, master.masterID);
    spread->record.Self = master.masterID;
    spread->record.shortValue = master.sequence;
    spread->record.PageCount = master.pageCount;
    // Each master, the pageless one included, has a page layer with an empty item list, so the
    // page count is the one thing that sets 0x22 apart from the others besides id and sequence.
    spread->record.pageLayer = VKRef<VKSpreadLayer>::adopt(new VKSpreadLayer());
    spread->record.pageLayer->record.items = VKRef<VKArray>::adopt(new VKArray());
  }
  subject.writer->designmapWriter->writeMasterSpreadReferences();
  EXPECT_EQ(subject.output(),
            "\t<idPkg:MasterSpread src=\"MasterSpreads/MasterSpread_u21.xml\" />\n"
            "\t<idPkg:MasterSpread src=\"MasterSpreads/MasterSpread_u20.xml\" />\n");
}

// A record without linguistics yields one fixed language, English: USA. The cases after it vary
// which entries have a quote text, quote characters or both, to show when the quote mode switches
// on and what it then filters out.
TEST(LanguagesTest, FixedLanguageCustomQuotesAndColons) {
  WriterWithStream fixed;
  fixed.writer->designmapWriter->writeLanguages();
  EXPECT_EQ(countOf(fixed.output(), "<Language "), 1u);
  EXPECT_NE(fixed.output().find("Self=\"Language/$ID/English%3a USA\""), std::string::npos);

  // Custom-quote mode is on when any linguistic has a quote text or a quote
  // character; it then keeps only languages with both.
  const struct Entry {
    int32_t number;
    const char *name;
    int32_t id;
    const char *quoteText;
    // Two characters for the single quotes, opening and closing, then two for the double quotes.
    // An empty list leaves all four zero, which counts as having none.
    char16_t quotes[4];
  } plain = {1, "Plain", 300, nullptr, {}},
    own = {2, "Own: Quotes: Here", 301, "q", {u'\'', u'\'', u'\u2039', u'\u203A'}},
    charsOnly = {4, "Chars Only", 302, nullptr, {u'a', u'b', u'c', u'd'}},
    textOnly = {5, "Text Only", 303, "q", {}}, noLanguage = {3, "[No Language]", 0, nullptr, {}};
  const struct {
    std::vector<Entry> entries;
    std::vector<std::string> written;  // Self of each Language element
  } cases[] = {
      {{plain, own, noLanguage}, {"Language/$ID/Own%3a Quotes%3a Here"}},
      {{plain, charsOnly, own}, {"Language/$ID/Own%3a Quotes%3a Here"}},
      {{plain, textOnly}, {}},
      {{plain, noLanguage}, {"Language/$ID/Plain", "Language/$ID/[No Language]"}},
  };
  for (const auto &probe : cases) {
    WriterWithStream subject;
    VKDocumentDataRec *data = subject.record();
    for (const Entry &entry : probe.entries) {
      VKLinguistic *linguistic = addTo<VKLinguistic>(&data->linguistics, entry.number);
      linguistic->record.number = entry.number;
      linguistic->record.Name = text(entry.name);
      linguistic->record.Id = entry.id;
      if (entry.quoteText != nullptr) linguistic->record.quoteText = text(entry.quoteText);
      linguistic->record.SingleQuotes[0] = entry.quotes[0];
      linguistic->record.SingleQuotes[1] = entry.quotes[1];
      linguistic->record.DoubleQuotes[0] = entry.quotes[2];
      linguistic->record.DoubleQuotes[1] = entry.quotes[3];
      // A linguistic and its language share the same number, both as dictionary key and as record
      // field, and so the two tables describe the same entry.
      addTo<VKLanguage>(&data->languages, entry.number)->record.number = entry.number;
    }
    subject.writer->designmapWriter->writeLanguages();
    const std::string output = subject.output();
    std::vector<std::string> written;
    // Collects Self from each element in output order, so the comparison below checks order as
    // well as selection.
    for (size_t at = output.find("<Language "); at != std::string::npos;
         at = output.find("<Language ", at + 1)) {
      written.push_back(attributeAfter(output.substr(at), "", "Self"));
    }
    EXPECT_EQ(written, probe.written)
        << probe.entries.size() << " entries, second " << probe.entries[1].name;
    // Restricts the attribute checks to the two cases that leave just the entry with custom
    // quotes.
    if (written.size() == 1 && probe.written[0].find("Own") != std::string::npos) {
      // The colon stays as it is in Name, although Self has it as %3a. The plain quotes are
      // expected in their escaped form, and the angle quotes as the characters themselves.
      EXPECT_EQ(attributeAfter(output, "", "Name"), "$ID/Own: Quotes: Here");
      EXPECT_EQ(attributeAfter(output, "", "SingleQuotes"), "&apos;&apos;");
      EXPECT_EQ(attributeAfter(output, "", "DoubleQuotes"), "\u2039\u203A");
      EXPECT_EQ(attributeAfter(output, "", "HyphenationVendor"), "$ID/");
    }
  }
}

// Numbering lists and grids have defaults that replace or stand in for stored data. The first list
// is written as the default one although it is named "Stored"; the second keeps its name. The
// record has no named grids, so the grid checked here is built from the document's layout grid.
TEST(CompositionTablesTest, NumberingListsAndGrids) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  for (int32_t listID : {7, 8}) {
    VKNumberingList *list = addTo<VKNumberingList>(&data->numberingLists, listID);
    list->record.Self = listID;
    list->record.Name = text(listID == 7 ? "Stored" : "Steps: A");
  }
  // Scales are stored as fractions and written as percentages, so 0.5 has to appear as 50.
  data->layoutGridDataInformation.HorizontalScale = 0.5;
  subject.writer->preferenceWriter->writeNumberingLists();
  subject.writer->preferenceWriter->writeNamedGrids();
  const std::string output = subject.output();
  EXPECT_EQ(attributeAfter(output, "<NumberingList", "Self"), "NumberingList/$ID/[Default]");
  EXPECT_NE(output.find("Self=\"NumberingList/Steps%3a A\" Name=\"Steps: A\""), std::string::npos);
  // References elsewhere have to use the same names as the elements: list 7 is the default, and
  // list 8 has its colon as %3a. The unknown id 9 also leads to the default, but without the
  // "$ID/" prefix.
  EXPECT_EQ(subject.writer->valueWriter->numberingListName(7), "$ID/[Default]");
  EXPECT_EQ(subject.writer->valueWriter->numberingListName(8), "Steps%3a A");
  EXPECT_EQ(subject.writer->valueWriter->numberingListName(9), "[Default]");
  EXPECT_EQ(attributeAfter(output, "<GridDataInformation", "FontStyle"), "$ID/Regular");
  EXPECT_EQ(attributeAfter(output, "<GridDataInformation", "HorizontalScale"), "50");
  EXPECT_NE(output.find("\t\t\t<Properties>\n\t\t\t\t<AppliedFont type=\"string\">"),
            std::string::npos);
}

// A set code tells the value writer how to refer to a table: a positive code names a built-in set,
// 0 means none, and -1 marks a custom table that is referred to by its name. The second half
// checks that these codes lead to the right attribute text.
TEST(CompositionTablesTest, SetCodesAndCustomTablesOfTheDocument) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  IDMLValueWriter &values = *subject.writer->valueWriter;
  // Without tables: the soft kinsoku set and no mojikumi set.
  EXPECT_EQ(values.kinsokuSetCode(1005), 2);
  EXPECT_EQ(values.kinsokuSetCode(0), 0);
  EXPECT_EQ(values.mojikumiSetCode(1000), 0);

  // The id 1005 was answered with 2 before; once the record has a table for it, the table's own
  // kind, 1, takes over.
  addTo<VKKinsoku>(&data->kinsokuTables, 1005)->record.kind = 1;
  VKMojikumi *builtIn = addTo<VKMojikumi>(&data->mojikumiTables, 1000);
  builtIn->record.builtInSet = 3;
  builtIn->record.Name = text("Set 3");
  // Read from IDML, a table based on no set names it "Nothing".
  builtIn->record.BasedOnMojikumiSet = text("Nothing");
  VKMojikumi *custom = addTo<VKMojikumi>(&data->mojikumiTables, 1001);
  custom->record.basedOnSet = 2;
  custom->record.Name = text("Custom: B");
  // This table has no name, so no object reference to it can be formed, and it is expected to be
  // written as Nothing.
  addTo<VKMojikumi>(&data->mojikumiTables, 1002)->record.basedOnSet = 1;
  EXPECT_EQ(values.kinsokuSetCode(1005), 1);
  // With a table present for another id, an id that has none gives 0.
  EXPECT_EQ(values.kinsokuSetCode(1006), 0);
  // 1000 is built in and gives its set number. 1001 is based on set 2 but is a table of its own,
  // so it gives -1 and not 2. 1099 is not in the record.
  EXPECT_EQ(values.mojikumiSetCode(1000), 3);
  EXPECT_EQ(values.mojikumiSetCode(1001), -1);
  EXPECT_EQ(values.mojikumiSetCode(1099), 0);

  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(vkIDMLKind::kParagraphStyleRange);
  const struct {
    const char *name;
    int32_t value;
    const char *written;
  } cases[] = {
      {"Mojikumi", 1000,
       "<Mojikumi type=\"enumeration\">OneOrOneHalfEmIndentLineEndUkeOneHalfEmEnum</Mojikumi>"},
      {"Mojikumi", 1001, "<Mojikumi type=\"object\">MojikumiTable/Custom%3a B</Mojikumi>"},
      {"Mojikumi", 1002, "<Mojikumi type=\"enumeration\">Nothing</Mojikumi>"},  // no name
      {"KinsokuSet", 1005, "<KinsokuSet type=\"enumeration\">HardKinsoku</KinsokuSet>"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.value);
    VKRef<VKBinaryDict> attributes = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
    // Sets the value through the schema entry, so the attribute is stored in the form the schema
    // expects. A null result would mean the name is not in that entry, and the rest of the round
    // would test nothing.
    ASSERT_NE(VKSetAttributeByName(attributes.get(), schema, test.name, &test.value), nullptr);
    // The flush has to come before the clear: text still waiting in the writer would otherwise
    // reach the stream later and mix with the output of this case.
    subject.writer->flush();
    subject.stream->captured.clear();
    subject.writer->valueWriter->writeSchemaAttributes(attributes.get(), schema, true);
    EXPECT_NE(subject.output().find(test.written), std::string::npos) << subject.output();
  }
}

// A table is written in full only when it has both a base set and an override list. "Tight" has
// both; "Loose" has a set but no list and "Plain" a list but no set, and each of these shrinks to
// Self and Name.
TEST(CompositionTablesTest, MojikumiTablesWriteTheirOverrideLists) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  // Builds the list as the record stores it, as raw structs one after another in a VKData whose
  // element size is that of the struct. The copy works on bytes, so the struct must stay free of
  // members that own something.
  auto overrideList = [](std::initializer_list<VKMojikumiOverride> entries) {
    auto list = VKRef<VKData>::adopt(new VKData(sizeof(VKMojikumiOverride), 0, 0, 4, true));
    for (const VKMojikumiOverride &entry : entries)
      std::memcpy(list->appendElements(1, false), &entry, sizeof entry);
    return list;
  };
  VKMojikumi *custom = addTo<VKMojikumi>(&data->mojikumiTables, 1000);
  custom->record.Name = text("Tight");
  custom->record.basedOnSet = 17;
  custom->record.overrides =
      overrideList({{1, 2, 0, 0.5, 1, 3, 1, 0}, {22, 4, -0.25, 0, 0.25, 0, 0, 1}});
  VKMojikumi *noList = addTo<VKMojikumi>(&data->mojikumiTables, 1001);
  noList->record.Name = text("Loose");
  noList->record.basedOnSet = 2;
  VKMojikumi *noSet = addTo<VKMojikumi>(&data->mojikumiTables, 1002);
  noSet->record.Name = text("Plain");
  noSet->record.overrides = overrideList({{1, 2, 0, 0, 0, 0, 0, 0}});
  subject.writer->preferenceWriter->writeMojikumiTables();
  EXPECT_EQ(subject.output(),
            "\t<MojikumiTable Self=\"MojikumiTable/Tight\" Name=\"Tight\" "
            "BasedOnMojikumiSet=\"LineEndAllOneHalfEmEnum\">\n"
            "\t\t<Properties>\n"
            "\t\t\t<OverrideMojikumiAkiList>\n"
            "\t\t\t\t<OverrideMojikumiAkiType TargetMojikumiClass=\"1\" SideMojikumiClass=\"2\" "
            "SideIsAfterTarget=\"false\" Minimum=\"0\" Desired=\"0.5\" Maximum=\"1\" "
            "CompressionPriority=\"3\" AkiDoesNotFloat=\"true\" />\n"
            "\t\t\t\t<OverrideMojikumiAkiType TargetMojikumiClass=\"22\" SideMojikumiClass=\"4\" "
            "SideIsAfterTarget=\"true\" Minimum=\"-0.25\" Desired=\"0\" Maximum=\"0.25\" "
            "CompressionPriority=\"0\" AkiDoesNotFloat=\"false\" />\n"
            "\t\t\t</OverrideMojikumiAkiList>\n"
            "\t\t</Properties>\n"
            "\t</MojikumiTable>\n"
            "\t<MojikumiTable Self=\"MojikumiTable/Loose\" Name=\"Loose\" />\n"
            "\t<MojikumiTable Self=\"MojikumiTable/Plain\" Name=\"Plain\" />\n");
  // A set beyond the named sets is written, and kept, as the first.
  EXPECT_EQ(custom->record.basedOnSet, 1);
}

// Once the document has named grids, the built-in page grid is no longer added. The colon in a
// grid name is kept in Self as well as in Name, unlike in the Self of a numbering list.
TEST(CompositionTablesTest, NamedGridsOfTheDocumentKeepTheirNamesAndData) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  VKNamedGrid *own = addTo<VKNamedGrid>(&data->namedGrids, 1);
  own->record.Name = text("Body: 12Q");
  own->record.gridDataInformation =
      VKRef<VKGridDataInformation>::adopt(new VKGridDataInformation());
  own->record.gridDataInformation->record.PointSize = 9;
  VKNamedGrid *bare = addTo<VKNamedGrid>(&data->namedGrids, 2);
  bare->record.Name = text("Bare");
  // Differs from the 9 of the first grid, so the two PointSize checks show which source each grid
  // took its data from.
  data->layoutGridDataInformation.PointSize = 12;
  subject.writer->preferenceWriter->writeNamedGrids();
  const std::string output = subject.output();
  EXPECT_EQ(countOf(output, "<NamedGrid "), 2u);
  EXPECT_NE(output.find("<NamedGrid Self=\"NamedGrid/Body: 12Q\" Name=\"Body: 12Q\">"),
            std::string::npos);
  EXPECT_EQ(attributeAfter(output, "Name=\"Body: 12Q\"", "PointSize"), "9");
  // A grid without data of its own takes the document's layout grid.
  EXPECT_EQ(attributeAfter(output, "Name=\"Bare\"", "PointSize"), "12");
  EXPECT_EQ(output.find("[Page Grid]"), std::string::npos);
  // Parsing needs one root, hence the <r> around the grids. The parsed document belongs to the
  // test and is freed below; xmlFreeDoc accepts null, so a failed parse does not crash there.
  xmlDocPtr parsed = ardix::testing::parseXML("<r>" + output + "</r>");
  EXPECT_NE(parsed, nullptr);
  xmlFreeDoc(parsed);
}

// An empty record still gives one layer, one user, nine cross-reference formats and ten text
// variables, but no section. The fixed id of the layer depends on the target: uc3 at 2048 and uc4
// at 2304.
TEST(DocumentListsTest, DefaultsOfADocumentWithoutLists) {
  for (int32_t targetVersion : {2048, 2304}) {
    SCOPED_TRACE(targetVersion);
    WriterWithStream subject(targetVersion);
    subject.writer->designmapWriter->writeLayers();
    subject.writer->designmapWriter->writeSections();
    subject.writer->designmapWriter->writeDocumentUsers();
    subject.writer->storyWriter->writeCrossReferenceFormats();
    subject.writer->storyWriter->writeTextVariables();
    const std::string output = subject.output();
    EXPECT_EQ(attributeAfter(output, "<Layer", "Self"), targetVersion == 2048 ? "uc3" : "uc4");
    EXPECT_EQ(countOf(output, "<Section"), 0u);  // no page, no section
    EXPECT_EQ(countOf(output, "<DocumentUser "), 1u);
    EXPECT_EQ(countOf(output, "<CrossReferenceFormat "), 9u);
    EXPECT_EQ(countOf(output, "<TextVariable "), 10u);
    EXPECT_TRUE(isWellFormed("<r>" + output + "</r>"));
  }
}

// Runs four writers over stored entries that are each incomplete in some way, to show how gaps are
// filled: a layer without a name, a user without a colour, a format without building blocks and a
// variable with a colon in its name.
TEST(DocumentListsTest, LayersUsersFormatsAndVariablesOfTheModel) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  for (int32_t layerID : {0x30, 0x31}) {
    VKDocLayer *layer = addTo<VKDocLayer>(&data->layers, layerID);
    layer->record.Self = layerID;
    // Layer 0x31 gets no name. "Layer 1" is taken by this one, so the made-up name has to be
    // "Layer 2".
    if (layerID == 0x30) layer->record.Name = text("Layer 1");
  }
  data->documentUsers = new VKArray();
  VKRef<VKDocUser> user = VKRef<VKDocUser>::adopt(new VKDocUser());
  user->record.UserName = text("Ann");
  data->documentUsers->addObject(user.get());
  // The same user is added twice, so a count of one in the output shows that the rest of the list
  // is dropped.
  data->documentUsers->addObject(user.get());
  data->crossReferenceFormats = new VKArray();
  VKRef<VKCrossReference> format = VKRef<VKCrossReference>::adopt(new VKCrossReference());
  format->record.Self = 0x40;
  format->record.Name = text("Bare");
  format->record.buildingBlocks = VKRef<VKArray>::adopt(new VKArray());
  data->crossReferenceFormats->addObject(format.get());
  VKTextVariable *variable = addTo<VKTextVariable>(&data->textVariables, 1);
  variable->record.Name = text("Ref: Page");
  variable->record.VariableType = 51893;

  subject.writer->designmapWriter->writeLayers();
  subject.writer->designmapWriter->writeDocumentUsers();
  subject.writer->storyWriter->writeCrossReferenceFormats();
  subject.writer->storyWriter->writeTextVariables();
  const std::string output = subject.output();
  EXPECT_TRUE(isWellFormed("<r>" + output + "</r>"));
  // A layer without a name is written under one no other layer has.
  EXPECT_EQ(attributeAfter(output, "Self=\"u31\"", "Name"), "Layer 2");
  // A first user without a colour becomes the unknown user, alone.
  EXPECT_EQ(countOf(output, "<DocumentUser "), 1u);
  EXPECT_NE(output.find("UserName=\"$ID/Unknown User Name\""), std::string::npos);
  EXPECT_NE(output.find("<UserColor type=\"enumeration\">Gold</UserColor>"), std::string::npos);
  EXPECT_NE(output.find("<CrossReferenceFormat Self=\"u40\" Name=\"Bare\" "
                        "AppliedCharacterStyle=\"n\" />\n"),
            std::string::npos);
  // The block list exists but is empty, so the format is a self-closing element and has no end
  // tag.
  EXPECT_EQ(countOf(output, "</CrossReferenceFormat>"), 0u);
  // A text variable's Self replaces the colon with a hyphen, "Ref- Page", whereas numbering lists
  // and languages use %3a. The stored type number 51893 has to appear under its name.
  EXPECT_NE(output.find("<TextVariable Self=\"dTextVariablenRef- Page\" Name=\"Ref: Page\" "
                        "VariableType=\"XrefPageNumberType\" />"),
            std::string::npos);
}

// The same section is written at three targets. From 2048 to 3328 the two pagination attributes
// go; at 3344 the two alternate layout attributes move to the end. The full output is compared, so
// attribute order matters.
TEST(DocumentListsTest, SectionAttributesFollowTheTargetVersion) {
  const struct {
    int32_t targetVersion;
    const char *expected;
  } cases[] = {
      {2048,
       "Length=\"2\" AlternateLayoutLength=\"2\" AlternateLayout=\"$ID/\" "
       "Pagination=\"AutoPaginate\" PaginationMaster=\"n\" Name=\"A\" ContinueNumbering=\"true\" "
       "IncludeSectionPrefix=\"false\" Marker=\"\" PageStart=\"u99\" SectionPrefix=\"A\">"},
      {3328,
       "Length=\"2\" AlternateLayoutLength=\"2\" AlternateLayout=\"$ID/\" Name=\"A\" "
       "ContinueNumbering=\"true\" IncludeSectionPrefix=\"false\" Marker=\"\" PageStart=\"u99\" "
       "SectionPrefix=\"A\">"},
      {3344,
       "Length=\"2\" Name=\"A\" ContinueNumbering=\"true\" IncludeSectionPrefix=\"false\" "
       "Marker=\"\" PageStart=\"u99\" SectionPrefix=\"A\" AlternateLayoutLength=\"2\" "
       "AlternateLayout=\"$ID/\">"},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.targetVersion);
    WriterWithStream subject(test.targetVersion);
    VKSection *section = addTo<VKSection>(&subject.record()->sections, 0x50);
    section->record.Self = 0x50;
    section->record.Length = 2;
    section->record.AlternateLayoutLength = 2;
    // The test sets no section name, and the prefix "A" is expected in Name as well.
    section->record.SectionPrefix = text("A");
    section->record.flags = kVKSectionContinueNumbering;
    section->record.PageNumberStart = 5;  // not written: numbering continues
    section->record.PageStart = 0x99;
    // Style 4 is expected as Arabic in a Properties child, not as an attribute of the section.
    section->record.PageNumberStyle = 4;
    subject.writer->designmapWriter->writeSections();
    EXPECT_EQ(subject.output(), std::string("\t<Section Self=\"u50\" ") + test.expected +
                                    "\n\t\t<Properties>\n\t\t\t<PageNumberStyle "
                                    "type=\"enumeration\">Arabic</PageNumberStyle>\n"
                                    "\t\t</Properties>\n\t</Section>\n");
  }
}

// The root id is di2 at 2048, di3 at 2304, and di2 again at the two later targets, so it does not
// simply grow with the version. The older two have two Content elements and the newer two have
// one.
TEST(BackingStoryTest, TheFallbackStoryFollowsTheTargetVersion) {
  const struct {
    int32_t targetVersion;
    const char *root;
    size_t contents;
  } cases[] = {{2048, "di2", 2}, {2304, "di3", 2}, {2816, "di2", 1}, {5120, "di2", 1}};
  for (const auto &test : cases) {
    SCOPED_TRACE(test.targetVersion);
    WriterWithStream subject(test.targetVersion);
    subject.writer->storyWriter->writeBackingStory();
    const std::string part = subject.output();
    ASSERT_TRUE(isWellFormed(part));
    EXPECT_EQ(attributeAfter(part, "<XMLElement", "Self"), test.root);
    EXPECT_EQ(countOf(part, "<Content>"), test.contents);
    // The bytes are the UTF-8 form of U+FEFF, twice in a row. The pair appears once in the output
    // with two contents and is absent from the other.
    EXPECT_EQ(countOf(part, "\xEF\xBB\xBF\xEF\xBB\xBF"), test.contents == 2 ? 1u : 0u);
    // The UserText attribute is first expected at 2816, the same row where the number of contents
    // falls to one.
    EXPECT_EQ(countOf(part, "UserText="), test.targetVersion >= 2816 ? 1u : 0u);
  }
}

// Separates a record with nothing to map from one whose maps cannot be resolved. The first writes
// nothing at all; the second still writes the package element, just without any map in it.
TEST(BackingStoryTest, MappingNamesStylesAndTags) {
  WriterWithStream subject;
  VKDocumentDataRec *data = subject.record();
  data->xmlTags = new VKArray();
  VKRef<VKXMLTag> tag = VKRef<VKXMLTag>::adopt(new VKXMLTag());
  tag->record.Self = 0x70;
  tag->record.Name = text("Head:line");
  data->xmlTags->addObject(tag.get());
  data->importMaps = new VKArray();
  // One map has no style id and the other an id that no style group holds, so both ways of failing
  // to find a style are covered.
  for (int32_t styleID : {0, 0x71}) {
    VKRef<VKXMLMap> map = VKRef<VKXMLMap>::adopt(new VKXMLMap());
    map->record.tagID = 0x70;
    map->record.mappedID = styleID;
    data->importMaps->addObject(map.get());
  }
  subject.writer->storyWriter->writeMapping();
  const std::string part = subject.output();
  ASSERT_TRUE(isWellFormed(part));
  // Without style groups no map's style resolves: only the package element.
  EXPECT_EQ(countOf(part, "<XMLImportMap"), 0u);
  EXPECT_NE(part.find("<idPkg:Mapping "), std::string::npos);

  WriterWithStream without;
  without.writer->storyWriter->writeMapping();
  EXPECT_EQ(without.output(), "");
}

}  // namespace
