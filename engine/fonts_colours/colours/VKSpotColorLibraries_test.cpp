/*
 * Exercises the lookup that turns a spot-colour name into a library match, and its reverse, which
 * builds a full name from a library code and key. The fixture tests run against a small installed
 * set of colour lists, so each expected key, creator id and value can be traced to an entry there.
 * Names go through a helper that copies the text into a writable buffer, since the lookup may
 * rewrite it in place, and returns found count, resulting name and match together. The plain tests
 * at the end do without the fixture and check the tables with no colour lists and the rebuilding
 * of names.
 */
#include "engine/fonts_colours/colours/VKSpotColorLibraries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fonts_colours/colours/testing/VKSpotColorLibraryTestData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKFourCharCode.h"

namespace {

class VKSpotColorLibrariesWithData : public VKSpotColorFixtureLibrary {
 protected:
  // Bundles the three outputs of one lookup: the return value, the buffer's text afterwards and
  // the filled match.
  struct Result {
    int32_t found;
    std::string name;
    VKSpotColorMatch match;
  };
  Result libraryName(const char *name, int32_t variant, int32_t filter = kVKSpotLibraryAny) {
    // Value-initialised, so a lookup that writes nothing to the match still leaves zeros to
    // compare with.
    Result result{};
    // The lookup takes a writable buffer and may lengthen the name, as "ANPA 71-0" becomes "ANPA
    // 71-0 AdPro", so it gets the full buffer size rather than the literal.
    char buffer[kVKCStringBufferSize];
    VKStrCopyMax(buffer, name);
    result.found = VKSpotColorLibraryName(buffer, variant, &result.match, filter);
    // Copied after the call, to record what the lookup left in the buffer.
    result.name = buffer;
    return result;
  }
};

TEST_F(VKSpotColorLibrariesWithData, NamesMatchTheirBookAndGiveItsKey) {
  // "rewritten" is the buffer after the call. "canonical" is empty when the library does not
  // rename the colour, and "key" is empty for the HKS and ANPA rows, which give a name but no key.
  // The creator id depends on the variant: PANTONE 185 C gives the number 31527 for variant 1 and
  // a four-character code for variant 2.
  const struct {
    const char *name;
    int32_t variant;
    const char *rewritten;
    const char *canonical;
    const char *key;
    int32_t creatorID;
  } cases[] = {
      // The first book of the " C" list that holds 185 wins.
      {"PANTONE 185 C", 1, "PANTONE 185 C", "", "NAM=185", 31527},
      {"pantone 185 c", 1, "pantone 185 c", "", "NAM=185", 31527},
      {"PANTONE 185 C", 2, "PANTONE 185 C", "", "NAM=185",
       static_cast<int32_t>(VKFourCharCode("PpSC"))},
      {"PANTONE 186 CVC", 1, "PANTONE 186 CVC", "", "NAM=186", 31500},
      {"PANTONE DS 1-1 U", 1, "PANTONE DS 1-1 U", "", "NAM=1-1", 31501},
      {"TOYO 0001pc*", 1, "TOYO 0001", "TOYO 0001", "NAM=0001", 31499},
      {"TOYO CF 10001", 1, "CF 10001*", "CF 10001*", "NAM=10001*", 31518},
      {"CF 10001", 2, "TOYO CF 10001*", "TOYO CF 10001*", "NAM=10001*",
       static_cast<int32_t>(VKFourCharCode("ToCF"))},
      {"DIC 1p", 1, "DIC 1s", "", "NAM=1s", 31489},
      {"DIC 33p1", 1, "DIC 331s", "", "NAM=331s", 31489},
      {"FCS 1070", 1, "FOCOLTONE 1070", "", "NAM=1070", 31490},
      {"HKS 15 k", 1, "HKS 15 k", "HKS 15 k", "", 31492},
      {"ANPA 71-0", 1, "ANPA 71-0 AdPro", "ANPA 71-0 AdPro", "", 31505},
      {"ANPA 71-0 AdPro", 1, "ANPA 71-0 AdPro", "ANPA 71-0 AdPro", "", 31505},
      {"cornflowerblue", 1, "cornflowerblue", "", "NAM=cornflowerblue", 31488},
  };
  for (const auto &c : cases) {
    const Result result = libraryName(c.name, c.variant);
    // The row's name is streamed into each message, because one loop serves the whole table and
    // the line alone would not tell which row failed.
    EXPECT_EQ(result.found, 1) << c.name;
    EXPECT_EQ(result.name, c.rewritten) << c.name;
    EXPECT_STREQ(result.match.canonicalName, c.canonical) << c.name;
    EXPECT_STREQ(result.match.colorKey, c.key) << c.name;
    EXPECT_EQ(result.match.creatorID, c.creatorID) << c.name;
  }
}

TEST_F(VKSpotColorLibrariesWithData, MatchCarriesTheEntryAndTheRequestedVariantsColumns) {
  const Result yellow = libraryName("PANTONE Yellow C", 1);
  // The remaining checks read the match, so the test stops here if nothing was found.
  ASSERT_EQ(yellow.found, 1);
  EXPECT_EQ(yellow.match.variantFound, 1);
  EXPECT_EQ(yellow.match.libraryVersion, 1024);
  EXPECT_EQ(yellow.match.libraryNumber, 3002);
  EXPECT_EQ(yellow.match.spaceTag, VKFourCharCode("CMYK"));
  EXPECT_STREQ(yellow.match.shortCode, "YELLOC");
  // The fixture's entry is {0, 655, 65535, 0}; the match carries the raw 16-bit numbers, not
  // percentages.
  EXPECT_EQ(yellow.match.values[1], 655);
  EXPECT_EQ(yellow.match.values[2], 65535);

  // Found only in the other variant's list: identity follows the request.
  const Result web = libraryName("CornflowerBlue", 1);
  // The fixture gives this library a list for variant 2 and none for variant 1, so variantFound
  // reports 2 although 1 was requested.
  EXPECT_EQ(web.match.variantFound, 2);
  EXPECT_EQ(web.match.spaceTag, VKFourCharCode("RGBC"));
  EXPECT_EQ(web.match.libraryVersion, 0);
  EXPECT_EQ(web.match.values[0], 25700);
}

TEST_F(VKSpotColorLibrariesWithData, MetallicEntriesKeepTheirCMYKValues) {
  EXPECT_EQ(libraryName("PANTONE 871 C", 1).match.spaceTag, VKFourCharCode("CMYK"));
  EXPECT_EQ(libraryName("PANTONE 8003 C", 1).match.spaceTag, VKFourCharCode("CMYK"));
  // Requested as variant 2 the book is identified by its code, not its
  // creator id, and keeps its Lab space.
  EXPECT_EQ(libraryName("PANTONE 871 C", 2).match.spaceTag, VKFourCharCode("LABC"));
}

TEST_F(VKSpotColorLibrariesWithData, NamesThatMatchNothing) {
  const char *misses[] = {"PANTONE 185 Q", "PANTONE 999 C", "TOYO CF Unknown", "HKS 15 X",
                          "Spot A",        "PANTONE",       "PANTONE 185"};
  // These misses fail at different points: an unknown suffix (185 Q), a number in no list (999), a
  // bare prefix, and a number without its suffix. In each case the buffer must come back
  // unchanged.
  for (const char *name : misses) {
    const Result result = libraryName(name, 1);
    EXPECT_EQ(result.found, 0) << name;
    EXPECT_EQ(result.name, name);
  }
  // The filter passes libraries over.
  EXPECT_EQ(libraryName("PANTONE 185 C", 1, kVKSpotLibraryTOYO).found, 0);
  EXPECT_EQ(libraryName("TOYO 0001", 1, kVKSpotLibraryDIC).found, 0);
  EXPECT_EQ(libraryName("CornflowerBlue", 1, kVKSpotLibraryPantone).found, 0);
  // The Pantone filter lets an HKS name through, so a filter value does not stand for a single
  // name prefix.
  EXPECT_EQ(libraryName("HKS 15 K", 1, kVKSpotLibraryPantone).found, 1);
  // Variant 0 finds nothing, even for a name that variants 1 and 2 both find.
  EXPECT_EQ(libraryName("PANTONE 185 C", 0).found, 0);

  // A Munsell name returns 0 and still fills the space tag and creator id. Callers must therefore
  // decide by the return value, not by whether the match holds data.
  const Result munsell = libraryName("Munsell 5R 4/14", 1);
  EXPECT_EQ(munsell.found, 0);
  EXPECT_EQ(munsell.match.spaceTag, VKFourCharCode("QCMK"));
  EXPECT_EQ(munsell.match.creatorID, static_cast<int32_t>(VKFourCharCode("MUNS")));
}

TEST_F(VKSpotColorLibrariesWithData, DigitsOnlyLookupRewritesTheName) {
  char name[kVKCStringBufferSize] = "10001";
  VKSpotColorMatch match{};
  // The last argument permits the digits-only comparison. The list holds "10001*", so "10001"
  // fails without it and succeeds with it.
  EXPECT_EQ(VKSpotLibLookup(VKFourCharCode("TOYF"), name, 1, &match, false), 0);
  EXPECT_EQ(VKSpotLibLookup(VKFourCharCode("TOYF"), name, 1, &match, true), 1);
  EXPECT_STREQ(name, "10001*");
  // A tag that no library has gives 0 rather than an error.
  EXPECT_EQ(VKSpotLibLookup(VKFourCharCode("NONE"), name, 1, &match, false), 0);
}

TEST(VKSpotColorLibraries, ShippedWithoutColourListsNothingIsFound) {
  // Installing null takes away any installed data, so the result does not depend on which tests
  // ran earlier.
  VKInstallSpotColorLibraryData(nullptr);
  // The table ends at a row whose tag is 0; the last check below pins that row at index
  // kVKSpotColorLibraryCount.
  for (const VKSpotColorLibrary *library = VKSpotColorLibraries; library->tag != 0; ++library) {
    EXPECT_EQ(library->variant1Colors, nullptr);
    EXPECT_EQ(library->variant2Colors, nullptr);
  }
  char name[kVKCStringBufferSize] = "PANTONE 185 C";
  VKSpotColorMatch match{};
  EXPECT_EQ(VKSpotColorLibraryName(name, 1, &match, kVKSpotLibraryAny), 0);
  EXPECT_STREQ(name, "PANTONE 185 C");
  // Pins one row by position, so inserting or reordering rows before it makes this test fail.
  EXPECT_EQ(VKSpotColorLibraries[14].tag, VKFourCharCode("PNMC"));
  EXPECT_EQ(VKSpotColorLibraries[14].variant1CreatorID, 31510);
  EXPECT_EQ(VKSpotColorLibraries[kVKSpotColorLibraryCount].tag, 0u);
}

TEST(VKSpotColorNameFromLibraryKey, RebuildsTheFullName) {
  // Starts with other text so that a call that writes nothing would be noticed.
  char name[kVKCStringBufferSize] = "untouched";
  EXPECT_TRUE(VKSpotColorNameFromLibraryKey(VKFourCharCode("PnCo"), "NAM=185", name));
  EXPECT_STREQ(name, "PANTONE 185 C");
  EXPECT_TRUE(VKSpotColorNameFromLibraryKey(VKFourCharCode("ToCF"), "NAM=10001*", name));
  EXPECT_STREQ(name, "TOYO CF 10001*");
  // This library adds no words around the colour, so the name is just what follows "NAM=".
  EXPECT_TRUE(VKSpotColorNameFromLibraryKey(VKFourCharCode("QWN1"), "NAM=Linen", name));
  EXPECT_STREQ(name, "Linen");
  // Reset so that the three failing calls (unknown code, key without "=", null key) can be seen to
  // leave the buffer alone.
  VKStrCopyMax(name, "untouched");
  EXPECT_FALSE(VKSpotColorNameFromLibraryKey(VKFourCharCode("XXXX"), "NAM=185", name));
  EXPECT_FALSE(VKSpotColorNameFromLibraryKey(VKFourCharCode("PnCo"), "NAM", name));
  EXPECT_FALSE(VKSpotColorNameFromLibraryKey(VKFourCharCode("PnCo"), nullptr, name));
  EXPECT_STREQ(name, "untouched");
}

}  // namespace
