#include "engine/pdf/reconstruct/text/VKPDFGlyphExpansion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string expanded(const std::u16string &given) {
  VKPDFUnicodeValue value{};
  for (size_t index = 0; index < given.size() && index < kVKPDFUnicodeValueUnits; ++index)
    value.units[index] = given[index];
  char16_t units[kVKPDFMaxGlyphUnits] = {};
  const int32_t count = VKPDFExpandGlyphUnits(nullptr, &value, units);
  return std::u16string(units, units + count);
}

// Presentation forms of Hebrew and Arabic (shaped letters, ligatures, points
// set on letters) are the plain letters they show, which a layout shapes
// again; other values stay.
TEST(VKPDFGlyphExpansion, PresentationFormsBecomePlainLetters) {
  const struct {
    std::u16string given;
    std::u16string plain;
  } cases[] = {
      {u"\uFEFB", u"\u0644\u0627"},        // lam with alef, isolated
      {u"\uFEFC", u"\u0644\u0627"},        // and final
      {u"\uFEF7", u"\u0644\u0623"},        // lam with alef with hamza above
      {u"\uFE8E", u"\u0627"},              // alef, final form
      {u"\uFEE3", u"\u0645"},              // meem, initial form
      {u"\uFE70", u"\u064B"},              // fathatan, isolated: the mark alone
      {u"\uFB2A", u"\u05E9\u05C1"},        // shin with shin dot
      {u"\uFB4B", u"\u05D5\u05B9"},        // vav with holam
      {u"\uFB01", u"fi"},                  // Latin ligatures as before
      {u"\u0627", u"\u0627"},              // plain letters stay
      {u"\u0644\u0627", u"\u0644\u0627"},  // as do values of several units
      {u"A", u"A"},
  };
  for (const auto &test : cases) {
    EXPECT_EQ(expanded(test.given), test.plain) << static_cast<int>(test.given[0]);
  }
}

}  // namespace
