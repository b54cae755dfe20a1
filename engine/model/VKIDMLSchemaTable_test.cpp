/*
 * Checks the generated IDML schema table two ways: against fixed facts (kind count, list sizes,
 * chosen keys, indices and flags) and against itself, by comparing each look-up with a plain walk
 * of the same list. The helpers at the top walk the table through VKIDMLSchemaElement up to the
 * entry whose index is -1, so a sweep covers each kind and leaves the terminators out. Some
 * expectations are exact numbers, so a change to the generated data has to be matched here. The
 * last test instead reads schema files from a shared directory and compares the table's names with
 * the names defined there.
 */
#include "engine/model/VKIDMLSchemaTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/model/VKModelCodes.h"
#include "testing/SharedFiles.h"

namespace {

// The page item list with the full set of entries (88 of them). The single-item lists are checked
// against its names, indices and keys.
constexpr int32_t kFullPageItemKind = 204;

// Counts the entries before the terminator, the element's own name entry included. The kind must
// lie between 1 and the kind count: for others VKIDMLSchemaElement gives null, which the loop
// would dereference.
int32_t entryCount(int32_t kind) {
  int32_t count = 0;
  for (const VKIDMLSchemaEntry *entry = VKIDMLSchemaElement(kind); entry->index != -1; ++entry)
    ++count;
  return count;
}

// Names that follow "element" or "attribute" in a RELAX NG compact schema.
void collectDefinedNames(const std::string &source, std::set<std::string> *names) {
  // Splits at whitespace only, so the keyword must stand as a word of its own: "attribute Self {"
  // yields Self, while "(attribute Self" yields nothing.
  std::istringstream words(source);
  std::string previous;
  std::string word;
  while (words >> word) {
    if (previous == "element" || previous == "attribute") {
      // The colon counts as a name character, so a prefixed name such as idPkg:Graphic stays
      // whole. For "Rectangle{" end is 9 and the brace is cut off; when the word is a name
      // throughout, end is npos and substr takes all of it.
      const size_t end = word.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_:");
      // An end of 0 means the word opens with some other character, such as a wildcard or a
      // bracket, and so gives no name.
      if (end != 0) names->insert(word.substr(0, end));
    }
    previous = word;
  }
}

// Calls visit(kind, entry) for each entry in table order, repeated names and keys included.
// Visitors that want distinct values must collect them in a set or map.
template <typename Visit>
void forEachEntry(Visit visit) {
  for (int32_t kind = 1; kind <= VKIDMLSchemaKindCount(VKIDMLSchemaTable); ++kind) {
    for (const VKIDMLSchemaEntry *entry = VKIDMLSchemaElement(kind); entry->index != -1; ++entry) {
      visit(kind, *entry);
    }
  }
}

TEST(VKIDMLSchemaTable, HoldsTheElementKindsInOrder) {
  EXPECT_EQ(VKIDMLSchemaKindCount(VKIDMLSchemaTable), 279);
  EXPECT_EQ(VKIDMLSchemaKindCount(nullptr), 0);
  EXPECT_EQ(VKIDMLSchemaElement(0), nullptr);
  EXPECT_EQ(VKIDMLSchemaElement(-5), nullptr);
  // One above the count, the first kind past the end; 279 below is the last valid one.
  EXPECT_EQ(VKIDMLSchemaElement(280), nullptr);
  EXPECT_STREQ(VKIDMLSchemaElement(1)->name, "Document");
  EXPECT_STREQ(VKIDMLSchemaElement(279)->name, "AdjustLayoutPreference");

  // Kinds 204 and 205 both start with Rectangle: an element can have several variant lists, so its
  // name alone does not settle the kind.
  const std::map<int32_t, const char *> elements = {
      {2, "idPkg:Graphic"},         {12, "Language"},        {84, "TransparencySetting"},
      {88, "BlendingSetting"},      {134, "CharacterStyle"}, {138, "ParagraphStyle"},
      {149, "ObjectStyle"},         {204, "Rectangle"},      {205, "Rectangle"},
      {209, "TextFrame"},           {247, "Button"},         {258, "ParagraphStyleRange"},
      {269, "CharacterStyleRange"}, {270, "Table"},          {271, "Cell"},
  };
  for (const auto &[kind, name] : elements)
    EXPECT_STREQ(VKIDMLSchemaElement(kind)->name, name) << kind;
}

TEST(VKIDMLSchemaTable, EveryListStartsWithTheElementName) {
  for (int32_t kind = 1; kind <= 279; ++kind) {
    const VKIDMLSchemaEntry *first = VKIDMLSchemaElement(kind);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, VKIDMLSchemaTable[kind - 1].entries->name);
    // The opening entry stands for the element itself, not for a value the model keeps, hence no
    // key and no value type.
    EXPECT_EQ(first->key, 0) << kind;
    EXPECT_EQ(first->valueType, 0) << kind;
    // An index of -1 here would be the terminator, that is, an empty list. The index need not be
    // 0: a variant list keeps the number its element has in the full list, as Oval does with 5.
    EXPECT_GE(first->index, 0) << kind;
  }
}

// Sizes include the element's own name entry but not the terminator, so kind 84 with size 4 has
// three entries after its name.
TEST(VKIDMLSchemaTable, GivenListsHaveTheirSizes) {
  const std::map<int32_t, int32_t> sizes = {
      {84, 4},   {85, 5},   {86, 5},   {87, 5},    {88, 5},    {89, 15},   {90, 6},    {91, 13},
      {92, 9},   {93, 10},  {94, 17},  {95, 9},    {96, 10},   {97, 8},    {134, 164}, {138, 347},
      {204, 88}, {205, 61}, {209, 64}, {258, 345}, {269, 288}, {270, 169}, {271, 96},
  };
  for (const auto &[kind, size] : sizes) EXPECT_EQ(entryCount(kind), size) << kind;
}

TEST(VKIDMLSchemaTable, Lists780DistinctKeys) {
  std::set<int32_t> keys;
  forEachEntry([&](int32_t, const VKIDMLSchemaEntry &entry) {
    // 0 and -1 mark entries without an attribute id of their own, so they do not count as keys.
    if (entry.key != 0 && entry.key != -1) keys.insert(entry.key);
  });
  EXPECT_EQ(keys.size(), 780u);
}

TEST(VKIDMLSchemaTable, AKeyCarriesOneValueType) {
  // 83258 is PrintableInPdf (a boolean) in one list and VisibilityInPdf (a
  // short enumeration) in another.
  std::map<int32_t, int32_t> valueTypes;
  forEachEntry([&](int32_t kind, const VKIDMLSchemaEntry &entry) {
    // Only real attribute ids are compared; 0 and -1 are shared by unrelated entries.
    if (entry.key == 0 || entry.key == -1 || entry.key == 83258) return;
    // emplace stores the type only for a key not met before. For a later entry, found points at
    // the type stored first, which the entry must repeat.
    auto [found, inserted] = valueTypes.emplace(entry.key, entry.valueType);
    EXPECT_TRUE(inserted || found->second == entry.valueType) << kind << " " << entry.name;
  });
}

TEST(VKIDMLSchemaTable, KeylessEntriesCarryNoValueType) {
  int32_t keyboardShortcuts = 0;
  forEachEntry([&](int32_t kind, const VKIDMLSchemaEntry &entry) {
    if (entry.key != 0) return;
    // The one name allowed a value type without a key. The conversion to std::string makes this a
    // comparison of characters rather than of addresses.
    if (std::string(entry.name) == "ExtendedKeyboardShortcut") {
      EXPECT_EQ(entry.valueType, kVKIDMLValueInteger);
      ++keyboardShortcuts;
    } else {
      EXPECT_EQ(entry.valueType, kVKIDMLValueNotKept) << kind << " " << entry.name;
    }
  });
  // Fixes how often the exception occurs, so it can neither spread to further lists nor vanish
  // unnoticed.
  EXPECT_EQ(keyboardShortcuts, 5);
}

TEST(VKIDMLSchemaTable, NamesByKindAndIndex) {
  // The second argument is matched against each entry's index field, not used as a position in the
  // list.
  EXPECT_STREQ(VKIDMLSchemaName(kFullPageItemKind, 3), "TextFrame");
  EXPECT_STREQ(VKIDMLSchemaName(kFullPageItemKind, -1), "");
  EXPECT_STREQ(VKIDMLSchemaName(kFullPageItemKind, 200), "");
  EXPECT_STREQ(VKIDMLSchemaName(0, 0), "");
  EXPECT_STREQ(VKIDMLSchemaName(280, 0), "");
  EXPECT_STREQ(VKIDMLSchemaName(209, 3), "TextFrame");
  // The TextFrame list opens at index 3 and has no entry numbered 0, so the answer is the empty
  // string and not its first entry.
  EXPECT_STREQ(VKIDMLSchemaName(209, 0), "");

  // The writer takes the layout constraints by index.
  for (auto [kind, horizontal] : {std::pair{204, 28}, {174, 32}, {211, 10}}) {
    // The vertical constraint must directly follow the horizontal one in numbering, as 28 and 29
    // do for kind 204.
    EXPECT_STREQ(VKIDMLSchemaName(kind, horizontal), "HorizontalLayoutConstraints") << kind;
    EXPECT_STREQ(VKIDMLSchemaName(kind, horizontal + 1), "VerticalLayoutConstraints") << kind;
  }
}

TEST(VKIDMLSchemaTable, SinglePageItemListsKeepTheFullListIndices) {
  std::map<int32_t, std::string> full;
  for (const VKIDMLSchemaEntry *entry = VKIDMLSchemaElement(kFullPageItemKind); entry->index != -1;
       ++entry) {
    // emplace keeps the first name for a repeated index, the same choice VKIDMLSchemaName makes.
    full.emplace(entry->index, entry->name);
  }
  for (int32_t kind : {205, 206, 208, 209, 210, 212}) {
    const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
    // operator[] gives an empty string for an index the full list lacks, so an unknown index shows
    // up as a name mismatch.
    EXPECT_EQ(full[list->index], list->name) << kind;
    for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
      EXPECT_EQ(full[entry->index], entry->name) << kind << " " << entry->index;
      // Finds the full list's entry by name rather than by index, so that name, index and key are
      // all tied together across the variants.
      const VKIDMLSchemaEntry *same =
          VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kFullPageItemKind), entry->name);
      EXPECT_EQ(same->key, entry->key) << kind << " " << entry->name;
    }
  }
  // Oval stands at its own index 5.
  EXPECT_STREQ(VKIDMLSchemaElement(206)->name, "Oval");
  EXPECT_EQ(VKIDMLSchemaElement(206)->index, 5);
}

// Look-ups by name answer as a walk of the list does: the first entry of
// the name, in every list of the table, in a list that starts part way into
// one (walked) and in a list of the caller's own.
TEST(VKIDMLSchemaTable, NameLookupsMatchAWalkOfTheList) {
  // The reference answer: a linear search that uses none of the generated orders. The return type
  // is spelled out because the two return statements, a pointer and nullptr, would not deduce to
  // one type.
  auto walk = [](const VKIDMLSchemaEntry *list, const char *name) -> const VKIDMLSchemaEntry * {
    for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
      if (std::string(entry->name) == name) return entry;
    }
    return nullptr;
  };
  const int32_t kinds = VKIDMLSchemaKindCount(VKIDMLSchemaTable);
  int64_t checked = 0;
  for (int32_t kind = 1; kind <= kinds; ++kind) {
    const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
    if (list == nullptr) continue;
    for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
      const char *name = entry->name;
      // Compares addresses, not contents, so returning the second of two entries with the same
      // name fails even if the two are alike.
      ASSERT_EQ(VKIDMLSchemaEntryByName(list, name), walk(list, name)) << kind << " " << name;
      ++checked;
    }
    EXPECT_EQ(VKIDMLSchemaEntryByName(list, "NoSuchAttributeName"), nullptr) << kind;
  }
  // Guards against a pass in which the loops met hardly any entries.
  EXPECT_GT(checked, 1000);

  const VKIDMLSchemaEntry *rectangle = VKIDMLSchemaElement(kFullPageItemKind);
  // An address one past a list's start belongs to no kind, so the look-up walks from there. It
  // must not fall back to the whole list, whose first entry would have matched.
  EXPECT_EQ(VKIDMLSchemaEntryByName(rectangle + 1, "Rectangle"), nullptr);
  // FillColor lies after the first entry, so both walks end at the same address.
  EXPECT_EQ(VKIDMLSchemaEntryByName(rectangle + 1, "FillColor"), walk(rectangle, "FillColor"));
  // An array outside the generated one is walked too, and needs its own entry with index -1 to
  // stop the walk.
  const VKIDMLSchemaEntry own[] = {
      {0, "Twice", 7, 0, 0, 0}, {1, "Twice", 8, 0, 0, 0}, {-1, "", 0, 0, 0, 0}};
  ASSERT_NE(VKIDMLSchemaEntryByName(own, "Twice"), nullptr);
  EXPECT_EQ(VKIDMLSchemaEntryByName(own, "Twice")->key, 7);
  EXPECT_EQ(VKIDMLSchemaEntryByName(own, "twice"), nullptr);
}

// The index of each list finds what a search of the list from its start
// finds: the first entry of each key, and nothing for an absent key.
TEST(VKIDMLSchemaTable, KeyLookupsMatchAWalkOfTheList) {
  auto walk = [](const VKIDMLSchemaEntry *list, int32_t key) -> const VKIDMLSchemaEntry * {
    for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
      if (entry->key == key) return entry;
    }
    return nullptr;
  };
  const int32_t kinds = VKIDMLSchemaKindCount(VKIDMLSchemaTable);
  for (int32_t kind = 1; kind <= kinds; ++kind) {
    const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
    if (list == nullptr) continue;
    for (const VKIDMLSchemaEntry *entry = list; entry->index != -1; ++entry) {
      // The neighbours of each key mostly probe gaps, where a binary search could stop on a nearby
      // entry. Where a neighbour is itself a key of the list, walk finds it and the look-up must
      // agree.
      for (const int32_t key : {entry->key, entry->key + 1, entry->key - 1}) {
        ASSERT_EQ(VKIDMLSchemaEntryByKey(list, key), walk(list, key)) << kind << " " << key;
      }
    }
  }
  const VKIDMLSchemaEntry own[] = {
      {0, "A", 7, 0, 0, 0}, {1, "B", 7, 0, 0, 0}, {-1, "", 0, 0, 0, 0}};
  ASSERT_NE(VKIDMLSchemaEntryByKey(own, 7), nullptr);
  EXPECT_STREQ(VKIDMLSchemaEntryByKey(own, 7)->name, "A");
  EXPECT_EQ(VKIDMLSchemaEntryByKey(nullptr, 7), nullptr);
}

TEST(VKIDMLSchemaTable, LookupsReturnTheFirstMatch) {
  const VKIDMLSchemaEntry *rectangle = VKIDMLSchemaElement(kFullPageItemKind);
  const VKIDMLSchemaEntry *corner = VKIDMLSchemaEntryByKey(rectangle, kVKIDMLKeyCornerRadius);
  ASSERT_NE(corner, nullptr);
  EXPECT_STREQ(corner->name, "CornerRadius");
  // CornerRadius (index 33) and TopLeftCornerRadius (index 73) share one key. The look-up by key
  // gives the earlier entry, while the look-up by name below still reaches the later one.
  EXPECT_EQ(corner->index, 33);
  const VKIDMLSchemaEntry *topLeft = VKIDMLSchemaEntryByName(rectangle, "TopLeftCornerRadius");
  ASSERT_NE(topLeft, nullptr);
  EXPECT_EQ(topLeft->key, kVKIDMLKeyCornerRadius);
  EXPECT_EQ(topLeft->index, 73);

  EXPECT_EQ(VKIDMLSchemaEntryByName(rectangle, "fillcolor"), nullptr);
  EXPECT_EQ(VKIDMLSchemaEntryByName(rectangle, "FillColor")->key, 28264);
  // An element's own name is found like any other and gives the list's first entry. Its key of 0
  // therefore means "not kept", which differs from the null of an unknown name.
  const VKIDMLSchemaEntry *self = VKIDMLSchemaEntryByName(rectangle, "Rectangle");
  EXPECT_EQ(self, rectangle);
  EXPECT_EQ(self->key, 0);
  EXPECT_EQ(VKIDMLSchemaEntryByKey(rectangle, 424242), nullptr);
  EXPECT_EQ(VKIDMLSchemaEntryByKey(nullptr, 28264), nullptr);
  EXPECT_EQ(VKIDMLSchemaEntryByName(nullptr, "FillColor"), nullptr);
  EXPECT_EQ(VKIDMLSchemaEntryByName(rectangle, nullptr), nullptr);

  // Repeated names and shared keys in the cell list.
  const VKIDMLSchemaEntry *cell = VKIDMLSchemaElement(271);
  EXPECT_EQ(VKIDMLSchemaEntryByName(cell, "TopRightDiagonalLine")->index, 13);
  // TopInset and TextTopInset share this key, and TopInset comes first. Going from name to key and
  // back can thus end at a different name.
  EXPECT_STREQ(VKIDMLSchemaEntryByKey(cell, 46636)->name, "TopInset");
  EXPECT_EQ(VKIDMLSchemaEntryByName(cell, "TextTopInset")->key, 46636);

  // The paragraph style list repeats an index: the first entry wins.
  EXPECT_STREQ(VKIDMLSchemaName(138, 76), "ParagraphBorderTopOrigin");
  EXPECT_EQ(VKIDMLSchemaEntryByName(VKIDMLSchemaElement(138), "ParagraphBorderTopOrigin")->key,
            122648);
}

TEST(VKIDMLSchemaTable, OneNameHasItsKeyPerContext) {
  // Opacity has a different key in each of these four effect lists, so a name must be looked up in
  // the list of the element it was read from.
  const std::map<int32_t, int32_t> opacity = {{85, 67606}, {86, 67729}, {87, 67800}, {88, 125736}};
  for (const auto &[kind, key] : opacity) {
    const VKIDMLSchemaEntry *entry = VKIDMLSchemaEntryByName(VKIDMLSchemaElement(kind), "Opacity");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, key);
    EXPECT_EQ(entry->valueType, kVKIDMLValueReal);
    // Equality rather than a bit test: no percentage flag may be set alongside, so these values
    // are spelled as they are kept.
    EXPECT_EQ(entry->flags, kVKIDMLFlagReal);
  }
  const VKIDMLSchemaEntry *blendMode =
      VKIDMLSchemaEntryByName(VKIDMLSchemaElement(85), "BlendMode");
  EXPECT_EQ(blendMode->flags, kVKIDMLFlagEnumerated);
  EXPECT_EQ(blendMode->enumerationTable, 25);
}

// The text insets of the table elements keep one key each, the left one
// too; the graphic left inset's key never stands for the text inset, and
// EndJoin is an enumeration wherever it is listed.
TEST(VKIDMLSchemaTable, TableInsetsAndEndJoinsKeepTheirOwnSpelling) {
  // The keys of the left text inset and of the left graphic inset.
  const struct { int32_t text, graphic; } left = {46635, 66672};
  // CellStyle, TableStyle, Table, Cell, Row, Column.
  for (const int32_t kind : {143, 146, 270, 271, 272, 273}) {
    SCOPED_TRACE(kind);
    const VKIDMLSchemaEntry *list = VKIDMLSchemaElement(kind);
    const VKIDMLSchemaEntry *text = VKIDMLSchemaEntryByName(list, "TextLeftInset");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->key, left.text);
    EXPECT_EQ(text->valueType, kVKIDMLValueReal);
    EXPECT_EQ(VKIDMLSchemaEntryByName(list, "TextTopInset")->key, 46636);
    const VKIDMLSchemaEntry *graphic = VKIDMLSchemaEntryByKey(list, left.graphic);
    ASSERT_NE(graphic, nullptr);
    EXPECT_STREQ(graphic->name, "GraphicLeftInset");
  }
  // Sweeps all kinds, not just the six above, so the graphic key cannot slip in under the text
  // name elsewhere.
  forEachEntry([&](int32_t kind, const VKIDMLSchemaEntry &entry) {
    if (entry.key == left.graphic) EXPECT_STRNE(entry.name, "TextLeftInset") << kind;
    if (entry.key == kEndJoinID) {
      EXPECT_EQ(entry.flags, kVKIDMLFlagEnumerated) << kind;
      // An entry flagged as enumerated is spelled through its table, and 0 stands for no table.
      EXPECT_NE(entry.enumerationTable, 0) << kind;
    }
  });
}

TEST(VKIDMLSchemaTable, WriterSkipsSelfNameAndExportTagging) {
  forEachEntry([&](int32_t kind, const VKIDMLSchemaEntry &entry) {
    // These three groups must carry the flag in whichever list they occur, or the writer's generic
    // pass would take them in as well.
    if (entry.key == kVKIDMLKeySelf || entry.key == kVKIDMLKeyName || entry.key == -1) {
      EXPECT_TRUE(entry.flags & kVKIDMLFlagNotWrittenGenerically) << kind << " " << entry.name;
    }
  });
  const VKIDMLSchemaEntry *leading = VKIDMLSchemaEntryByName(VKIDMLSchemaElement(138), "Leading");
  EXPECT_EQ(leading->key, 6939);
  // Leading is spelled as a child of the element's Properties, not as an XML attribute.
  EXPECT_TRUE(leading->flags & kVKIDMLFlagProperty);
}

// Names the tables use that the published IDML schema does not define.
const std::set<std::string> kNamesOutsideTheSchema = {
    // Style names and text attributes the model keeps under these names.
    "[No character style]",
    "[No paragraph style]",
    "NormalParagraphStyle",
    "LeadingIsRelative",
    "LeadingInPercent",
    // Element kinds the schema no longer defines.
    "XML",
    "EPubExportReflowPreference",
    "Pumpkin",
    // Object style attribute categories.
    "ContourWrapDataAttributeCategory",
    "GeneralAttributeCategory",
    "StrokeEffectAttributeCategory",
    "TransparencyAttributeCategory",
    "DropShadowAttributeCategory",
    "VignetteAttributeCategory",
    "DefaultAttributeCategory",
    "GradFillGraphicAttributeCategory",
    "GradStrokeGraphicAttributeCategory",
    "FormFieldGraphicsAttributeCategory",
    "OtherObjStylesAttributeCategory",
    "InnerShadowAttributeCategory",
    "OuterGlowAttributeCategory",
    "InnerGlowAttributeCategory",
    "BevelEmbossAttributeCategory",
    "SatinAttributeCategory",
    "StrokeTransparencyAttributeCategory",
    "StrokeDropShadowAttributeCategory",
    "StrokeVignetteAttributeCategory",
    "StrokeInnerShadowAttributeCategory",
    "StrokeOuterGlowAttributeCategory",
    "StrokeInnerGlowAttributeCategory",
    "StrokeBevelEmbossAttributeCategory",
    "StrokeSatinAttributeCategory",
    "FillTransparencyAttributeCategory",
    "FillDropShadowAttributeCategory",
    "FillVignetteAttributeCategory",
    "FillInnerShadowAttributeCategory",
    "FillOuterGlowAttributeCategory",
    "FillInnerGlowAttributeCategory",
    "FillBevelEmbossAttributeCategory",
    "FillSatinAttributeCategory",
    "ContentTransparencyAttributeCategory",
    "ContentDropShadowAttributeCategory",
    "ContentVignetteAttributeCategory",
    "ContentInnerShadowAttributeCategory",
    "ContentOuterGlowAttributeCategory",
    "ContentInnerGlowAttributeCategory",
    "ContentBevelEmbossAttributeCategory",
    "ContentSatinAttributeCategory",
    "DirectionalFeatherAttributeCategory",
    "StrokeDirectionalFeatherAttributeCategory",
    "FillDirectionalFeatherAttributeCategory",
    "ContentDirectionalFeatherAttributeCategory",
    "GradientFeatherAttributeCategory",
    "StrokeGradientFeatherAttributeCategory",
    "FillGradientFeatherAttributeCategory",
    "ContentGradientFeatherAttributeCategory",
    "ObjStylesPageItemEffectsCategory",
    "ObjStylesFillEffectsCategory",
    "ObjStylesStrokeEffectsCategory",
    "ObjStylesContentEffectsCategory",
};

TEST(VKIDMLSchemaTable, EveryNameIsDefinedByTheIDMLSchema) {
  const std::filesystem::path schemas =
      ardix::testing::idmlReferenceDirectory() / "schemas" / "package";
  ARDIX_REQUIRE_SHARED(schemas);
  // Gathers the names of all schema files in one set, so a name counts as defined whichever file
  // or element defines it.
  std::set<std::string> defined;
  for (const auto &file : std::filesystem::recursive_directory_iterator(schemas)) {
    if (file.path().extension() != ".rnc") continue;
    std::ifstream stream(file.path());
    std::stringstream text;
    text << stream.rdbuf();
    collectDefinedNames(text.str(), &defined);
  }
  // Without any names each table entry would be reported below; stopping here points at the schema
  // files instead.
  ASSERT_FALSE(defined.empty());

  // Exceptions actually met. A listed name that the schema does define returns early and is never
  // recorded, so the final comparison fails for it as it does for a name the table no longer uses.
  std::set<std::string> unknownUsed;
  forEachEntry([&](int32_t kind, const VKIDMLSchemaEntry &entry) {
    if (defined.count(entry.name)) return;
    if (kNamesOutsideTheSchema.count(entry.name)) {
      unknownUsed.insert(entry.name);
    } else {
      // Does not end the test, so one run reports each unknown name together with its kind.
      ADD_FAILURE() << "kind " << kind << ": " << entry.name << " is not an IDML name";
    }
  });
  // The list of exceptions holds no stale names.
  EXPECT_EQ(unknownUsed, kNamesOutsideTheSchema);
}

}  // namespace
