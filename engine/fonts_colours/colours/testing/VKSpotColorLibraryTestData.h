/*
 * Gives tests a working spot-colour library without real colour data. Before each test the library
 * table is copied, a few rows of the copy get the short lists below, and the copy is installed
 * together with a table of name pairs. After each test the installed data is removed again, so
 * nothing carries over to the next one.
 */
#pragma once

// A small spot-colour library in the layout of the shipped tables, installed
// for the duration of a test: a few colours in the books the tests name.

#include <gtest/gtest.h>

#include <vector>

#include "engine/fonts_colours/colours/VKSpotColorLibraries.h"
#include "engine/foundation/strings/VKFourCharCode.h"

class VKSpotColorFixtureLibrary : public ::testing::Test {
 protected:
  // A few colours per book, in the layout of the library lists.
  static constexpr VKSpotColorEntry kPantoneCoated1[] = {
      {"Yellow", "YELLOC", {0, 655, 65535, 0}}, {"186", "", {1, 2, 3, 4}}, {"", "", {}}};
  // This list ends with a null name, the others with an empty one, so code that walks the lists
  // meets both endings.
  static constexpr VKSpotColorEntry kPantoneSolidCoated1[] = {{"185", "185C", {0, 60000, 50000, 0}},
                                                              {nullptr, nullptr, {}}};
  static constexpr VKSpotColorEntry kMetallicCoated1[] = {
      {"871", "", {10, 20, 30, 40}}, {"8003", "", {5, 6, 7, 8}}, {"872", "", {}}, {"", "", {}}};
  static constexpr VKSpotColorEntry kToyo1[] = {{"0001", "TOY001", {1, 1, 1, 1}}, {"", "", {}}};
  // Variant 2 has the longer name "0001pc*" for the colour that variant 1 calls "0001"; kToyoPairs
  // links the two.
  static constexpr VKSpotColorEntry kToyo2[] = {{"0001pc*", "", {1, 1, 1, 1}}, {"", "", {}}};
  static constexpr VKSpotColorEntry kColorFinder1[] = {
      {"10001*", "", {100, 200, 300, 0}}, {"Millennium Black**", "", {}}, {"", "", {}}};
  static constexpr VKSpotColorEntry kDIC1[] = {
      {"1s", "", {0, 10485, 11140, 0}}, {"331s", "", {1, 0, 0, 0}}, {"", "", {}}};
  // The same values as "1s" in the variant 1 list, under the variant 2 name.
  static constexpr VKSpotColorEntry kDIC2[] = {{"1p", "", {0, 10485, 11140, 0}}, {"", "", {}}};
  static constexpr VKSpotColorEntry kProcess1[] = {{"1-1", "", {9, 9, 9, 9}}, {"", "", {}}};
  static constexpr VKSpotColorEntry kHKS1[] = {{"15", "", {0, 100, 200, 0}}, {"", "", {}}};
  static constexpr VKSpotColorEntry kANPA1[] = {{"71-0", "", {3, 3, 3, 0}}, {"", "", {}}};
  static constexpr VKSpotColorEntry kFocoltone1[] = {{"1070", "", {4, 4, 4, 4}}, {"", "", {}}};
  static constexpr VKSpotColorEntry kWebNames2[] = {
      {"CornflowerBlue", "", {25700, 38036, 60909, 0}}, {"", "", {}}};
  static constexpr VKNamePair kToyoPairs[] = {{"0001pc*", "0001"}, {"", ""}};

  void SetUp() override {
    // The extra element copies the closing row with tag 0, which the count leaves out and loops
    // over the table need as their end.
    libraries_.assign(VKSpotColorLibraries, VKSpotColorLibraries + kVKSpotColorLibraryCount + 1);
    setLists("PNCO", kPantoneCoated1, nullptr);
    setLists("PPSC", kPantoneSolidCoated1, nullptr);
    setLists("PNMC", kMetallicCoated1, nullptr);
    setLists("TOYC", kToyo1, kToyo2);
    setLists("TOYF", kColorFinder1, nullptr);
    setLists("DICC", kDIC1, kDIC2);
    setLists("PNPR", kProcess1, nullptr);
    setLists("HKSK", kHKS1, nullptr);
    setLists("ANPA", kANPA1, nullptr);
    setLists("FOCL", kFocoltone1, nullptr);
    setLists("QWN1", nullptr, kWebNames2);
    // Holds a pointer into the vector, so the vector must not grow or be reassigned while the data
    // is installed.
    data_ = {libraries_.data(), kToyoPairs};
    VKInstallSpotColorLibraryData(&data_);
  }
  void TearDown() override { VKInstallSpotColorLibraryData(nullptr); }

  // Sets the lists of the first row with the tag.
  void setLists(const char (&tag)[5], const VKSpotColorEntry *variant1,
                const VKSpotColorEntry *variant2) {
    // Tags are compared exactly, including case: "PNCO" is a row's tag, while "PnCo" is a code
    // used elsewhere.
    for (VKSpotColorLibrary &library : libraries_) {
      if (library.tag != VKFourCharCode(tag)) continue;
      library.variant1Colors = variant1;
      library.variant2Colors = variant2;
      return;
    }
    // Reached when no row has the tag. FAIL returns from this function only, so SetUp goes on with
    // the remaining lists.
    FAIL() << tag;
  }

  std::vector<VKSpotColorLibrary> libraries_;
  VKSpotColorLibraryData data_{};
};
