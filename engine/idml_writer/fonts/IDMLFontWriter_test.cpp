/*
 * Runs the font writer on small documents built in memory and searches the written text for exact
 * runs of attributes, so a change in attribute order breaks these tests as well as a change in
 * value. A case fills the record of a fresh WriterWithStream, calls writeFontsXML or a naming
 * method, and then checks the result. Covered are the constant fallback, a document's own fonts,
 * the Stone Serif correction, the mapping of font types and the choice of the default family.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/fonts_colours/fonts/VKFontKind.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/fonts/VKIDMLFontTypes.h"
#include "engine/idml_writer/testing/SchemaValidation.h"
#include "engine/idml_writer/testing/WriterTestSupport.h"
#include "engine/idml_writer/testing/XMLTextSearch.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"

namespace {

using ardix::testing::countOf;
using ardix::testing::parseXML;
using ardix::testing::WriterWithStream;

// The record gets no font dictionaries, so both passes take their fallback; the loop covers the
// Japanese and the right-to-left entry tables.
TEST(FontsTest, WritesTheFixedFamiliesAndCompositeFontWithoutFonts) {
  for (bool arabic : {false, true}) {
    SCOPED_TRACE(arabic);
    WriterWithStream subject;
    // The same bit as kArabicDocument, spelled out because that constant is local to the writer's
    // source file.
    if (arabic) subject.record()->documentFlags |= 1u << 20;
    ASSERT_EQ(subject.writer->fontWriter->writeFontsXML(), 0);
    const std::string &part = subject.output();
    xmlDocPtr parsed = parseXML(part);
    ASSERT_NE(parsed, nullptr);
    xmlFreeDoc(parsed);

    // The space after Font in the search text keeps out the FontFamily elements, whose Self starts
    // with the same id.
    EXPECT_EQ(countOf(part, "<Font Self=\"di3e"), 10u);
    EXPECT_EQ(countOf(part, "<Font Self=\"di95"), 20u);
    EXPECT_EQ(countOf(part, "<Font Self=\"dia2"), 6u);
    EXPECT_NE(
        part.find("<Font Self=\"di3eFontnMinion Pro Regular\" FontFamily=\"Minion Pro\" "
                  "Name=\"Minion Pro Regular\" PostScriptName=\"MinionPro-Regular\" "
                  "Status=\"Installed\" FontStyleName=\"Regular\" FontType=\"OpenTypeCFF\" "
                  "WritingScript=\"0\" FullName=\"Minion Pro\" FullNameNative=\"Minion Pro\""),
        std::string::npos);
    EXPECT_NE(part.find("Name=\"$ID/[No composite font]\""), std::string::npos);
    EXPECT_EQ(countOf(part, "<CompositeFontEntry "), arabic ? 3u : 6u);
    EXPECT_NE(part.find(arabic ? "Adobe Arabic" : "$ID/Kanji"), std::string::npos);
    EXPECT_NE(part.find("CustomCharacters=\"0123456789\""), std::string::npos);
    // The schema check runs only where the test environment supports it; elsewhere the text checks
    // above stand alone.
    if (ardix::testing::canValidateSchemas()) {
      EXPECT_EQ(ardix::testing::schemaErrors({part}, "Resources/Fonts.rnc"), "");
    }
  }
}

TEST(FontsTest, WritesTheDocumentsFamiliesAndCompositeFonts) {
  // The targets lie on either side of 2304, where TypekitID begins: the attribute must be absent
  // for 2048 and present for 5120.
  for (int32_t target : {2048, 5120}) {
    SCOPED_TRACE(target);
    WriterWithStream subject(target);
    VKDocumentDataRec *record = subject.record();
    record->fontFamilies = new VKBinaryDict();
    auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
    family->record.Name = VKRef<VKString>::adopt(new VKString("Arial"));
    auto font = VKRef<VKFontStyle>::adopt(new VKFontStyle());
    font->record.PostScriptName = VKRef<VKString>::adopt(new VKString("ArialMT"));
    // A negative type makes the writer skip the mapping and write Unknown. FontStyleName is left
    // unset to reach the empty-style path.
    font->record.FontType = -1;
    VKFontFamilyAddFont(family.get(), font.get());
    record->fontFamilies->setObjectForKey(family.get(), 0x2a, 0, 0);

    record->compositeFonts = new VKBinaryDict();
    for (int32_t key : {1, 2}) {
      auto composite = VKRef<VKCompositeFont>::adopt(new VKCompositeFont());
      composite->record.Name = VKRef<VKString>::adopt(new VKString("[No composite font]"));
      composite->record.entries = VKRef<VKArray>::adopt(new VKArray());
      auto entry = VKRef<VKCompositeFontEntry>::adopt(new VKCompositeFontEntry());
      entry->record.Self = 0x99;
      // Already XML text: the writer must pass it through, and escaping it a second time would
      // change its ampersand and fail the check below.
      entry->record.CustomCharacters = VKRef<VKString>::adopt(new VKString("a&amp;b"));
      composite->record.entries->addObject(entry.get());
      record->compositeFonts->setObjectForKey(composite.get(), key, 0, 0);
    }

    ASSERT_EQ(subject.writer->fontWriter->writeFontsXML(), 0);
    const std::string &part = subject.output();
    xmlDocPtr parsed = parseXML(part);
    ASSERT_NE(parsed, nullptr);
    xmlFreeDoc(parsed);
    EXPECT_NE(
        part.find("<Font Self=\"di2aFontnArial\" FontFamily=\"Arial\" Name=\"Arial Regular\""),
        std::string::npos);
    EXPECT_NE(part.find("FontType=\"Unknown\""), std::string::npos);
    EXPECT_EQ(part.find("TypekitID=\"$ID/\"") != std::string::npos, target >= 2304);
    EXPECT_NE(part.find("Self=\"CompositeFont/[No composite font]\" "
                        "Name=\"$ID/[No composite font]\""),
              std::string::npos);
    // The second composite font of that name gets a Self of its own.
    EXPECT_NE(part.find("Self=\"CompositeFont/[No composite font]_2\" "
                        "Name=\"[No composite font]\""),
              std::string::npos);
    EXPECT_NE(part.find("CustomCharacters=\"a&amp;b\""), std::string::npos);
    // The entries name no font and the record has neither text defaults nor a script flag, so the
    // default ends at Minion Pro.
    EXPECT_NE(part.find(">Minion Pro</AppliedFont>"), std::string::npos);

    int32_t kind = -1;
    EXPECT_EQ(subject.writer->fontWriter->fontFamilyName(0x2a, &kind), "Arial");
    EXPECT_EQ(subject.writer->fontWriter->fontFamilyName(7, &kind), "Minion Pro");
  }
}

TEST(FontsTest, StoneSerifFontsTakeTheirKnownNames) {
  WriterWithStream subject;
  VKDocumentDataRec *record = subject.record();
  record->fontFamilies = new VKBinaryDict();
  auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  family->record.Name = VKRef<VKString>::adopt(new VKString("StoneSerif"));
  // One PostScript name the correction knows and one it does not. Both fonts start with the style
  // Plain, so a different style in the output can only come from the alias step.
  for (const char *postScriptName : {"StoneSerif-Bold", "StoneSerif-Oblique"}) {
    auto font = VKRef<VKFontStyle>::adopt(new VKFontStyle());
    font->record.PostScriptName = VKRef<VKString>::adopt(new VKString(postScriptName));
    font->record.FontStyleName = VKRef<VKString>::adopt(new VKString("Plain"));
    font->record.FullName = VKRef<VKString>::adopt(new VKString("StoneSerif Plain"));
    VKFontFamilyAddFont(family.get(), font.get());
  }
  record->fontFamilies->setObjectForKey(family.get(), 0x2b, 0, 0);
  ASSERT_EQ(subject.writer->fontWriter->writeFontsXML(), 0);
  const std::string &part = subject.output();
  // Bold must reach Self and Name as well as FontStyleName, which holds only if the correction
  // runs before those are built.
  EXPECT_NE(part.find("<Font Self=\"di2bFontnITC Stone Serif Bold\" FontFamily=\"ITC Stone Serif\" "
                      "Name=\"ITC Stone Serif Bold\" PostScriptName=\"StoneSerif-Bold\" "
                      "Status=\"Installed\" FontStyleName=\"Bold\""),
            std::string::npos)
      << part;
  EXPECT_NE(part.find("FullName=\"Stone Serif Bold\" FullNameNative=\"Stone Serif Bold\" "
                      "FontStyleNameNative=\"Bold\""),
            std::string::npos)
      << part;
  // A PostScript name the family does not know keeps the font's own names.
  EXPECT_NE(part.find("Name=\"ITC Stone Serif Plain\" PostScriptName=\"StoneSerif-Oblique\""),
            std::string::npos)
      << part;
  // The font keeps its full name although its Name above begins with ITC Stone Serif: the family
  // is renamed whether or not the font is known.
  EXPECT_NE(part.find("FullName=\"StoneSerif Plain\""), std::string::npos) << part;
}

// Every kind the model can hold is written as one the package schema allows;
// a composite font takes its descendant program's kind.
TEST(FontsTest, FontTypesStayWithinTheSchemasList) {
  const std::string allowed[] = {"Type1", "TrueType",    "CID",         "ATC",        "Bitmap",
                                 "OCF",   "OpenTypeCFF", "OpenTypeCID", "OpenTypeTT", "Unknown"};
  // Relies on the kinds being numbered from 0 up to kVKFontKindUnknown; one added after Unknown
  // would not be reached. Each kind is tried over three programs, since the result can depend on
  // both.
  for (int32_t kind = 0; kind <= kVKFontKindUnknown; ++kind) {
    for (int32_t program : {int32_t{kVKFontKindTrueType}, int32_t{kVKFontKindCIDType0C},
                            int32_t{kVKFontKindUnknown}}) {
      const std::string name = VKFontKindName(VKIDMLSchemaFontType(kind, program));
      EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), name), std::end(allowed))
          << VKFontKindName(kind) << " gives " << name;
    }
  }
  // Pins exact results, where the loop above accepts any allowed name. Type0 follows the program:
  // TrueType gives TrueType, OpenType gives OpenTypeCID, and an unknown program gives CID.
  // OpenTypeCFF over TrueType stays as it is.
  struct Case {
    int32_t kind, program, expected;
  } cases[] = {
      {kVKFontKindType0, kVKFontKindTrueType, kVKFontKindTrueType},
      {kVKFontKindType0, kVKFontKindCIDType0C, kVKFontKindCID},
      {kVKFontKindType0, kVKFontKindOpenType, kVKFontKindOpenTypeCID},
      {kVKFontKindType0, kVKFontKindUnknown, kVKFontKindCID},
      {kVKFontKindType1C, kVKFontKindType1C, kVKFontKindType1},
      {kVKFontKindType3, kVKFontKindUnknown, kVKFontKindUnknown},
      {kVKFontKindOpenTypeCFF, kVKFontKindTrueType, kVKFontKindOpenTypeCFF},
  };
  for (const Case &entry : cases)
    EXPECT_EQ(VKIDMLSchemaFontType(entry.kind, entry.program), entry.expected)
        << VKFontKindName(entry.kind) << " over " << VKFontKindName(entry.program);

  // The same mapping seen through the writer: the kind comes from the font, the program from the
  // family's record.value.
  WriterWithStream subject;
  subject.record()->fontFamilies = new VKBinaryDict();
  auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  family->record.Name = VKRef<VKString>::adopt(new VKString("Habibi"));
  family->record.value = kVKFontKindTrueType;
  auto font = VKRef<VKFontStyle>::adopt(new VKFontStyle());
  font->record.FontType = kVKFontKindType0;
  VKFontFamilyAddFont(family.get(), font.get());
  subject.record()->fontFamilies->setObjectForKey(family.get(), 0x2b, 0, 0);
  ASSERT_EQ(subject.writer->fontWriter->writeFontsXML(), 0);
  EXPECT_NE(subject.output().find("FontType=\"TrueType\""), std::string::npos);
  // Searches the whole output, so the unmapped kind must not turn up in another attribute either.
  EXPECT_EQ(subject.output().find("Type0"), std::string::npos);
}

// A family id the document does not hold, and a composite-font entry
// without a font, are named by the family of the document's text defaults,
// else by the default family of the document's script.
TEST(FontsTest, TheDefaultFamilyFollowsTheTextDefaultsAndTheScript) {
  // The last case sets the Arabic flag as well as the text defaults, which proves that the applied
  // family comes before the script. Its ampersand shows that the name is returned escaped.
  struct Case {
    const char *name;
    uint32_t flags;
    bool applied;
    const char *expected;
  } cases[] = {
      {"plain", 0, false, "Minion Pro"},
      {"Arabic", 1u << 20, false, "Adobe Arabic"},
      {"Hebrew", 1u << 23, false, "Adobe Hebrew"},
      {"text defaults", 1u << 20, true, "Sans &amp; Serif"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    WriterWithStream subject;
    VKDocumentDataRec *record = subject.record();
    record->documentFlags |= test.flags;
    if (test.applied) {
      record->fontFamilies = new VKBinaryDict();
      auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
      family->record.Name = VKRef<VKString>::adopt(new VKString("Sans & Serif"));
      record->fontFamilies->setObjectForKey(family.get(), 0x2c, 0, 0);
      record->textDefaults = new VKBinaryDict();
      // Asserted because a failed set would leave the case on the script's default, and the
      // mismatch below would hide the cause.
      ASSERT_NE(VKSetNumberByName(record->textDefaults, kVKTextDefaultKind, "AppliedFont", 0x2c),
                nullptr);
    }
    IDMLFontWriter &fonts = *subject.writer->fontWriter;
    // Starts at -1 so that the check for 0 proves the call wrote to it.
    int32_t kind = -1;
    EXPECT_EQ(fonts.fontFamilyName(0x77, &kind), test.expected);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(fonts.defaultFontFamilyName(), test.expected);
  }
}

}  // namespace
