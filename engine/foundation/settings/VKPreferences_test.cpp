/*
 * Tests VKPreferences on its own: defaults for missing keys, the parsing of stored text as
 * numbers, the form in which integers reach the file, the cutting of long values, and reads from
 * several threads. Most tests share a fixture that opens a new instance on its own configuration
 * home and write through the setters before reading back. The last one looks at the process-wide
 * instance instead.
 */
#include "engine/foundation/settings/VKPreferences.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/strings/VKString.h"
#include "platform/PreferencesStore.h"
#include "testing/ScopedEnvironment.h"

namespace {

// Equal to kVKFormerPreferencesDomain, so the constructor skips the import and the tests see only
// what they store themselves.
constexpr const char *kDomain = "PRODUCT_BUNDLE_IDENTIFIER";

class VKPreferencesTest : public ::testing::Test {
 protected:
  VKRef<VKString> newScratch() { return VKRef<VKString>::adopt(new VKString("")); }

  // Declared before preferences_ so that it is in place when the VKPreferences constructor goes to
  // the store, and is destroyed after it.
  ardix::testing::ScopedConfigurationHome home_;
  VKRef<VKPreferences> preferences_ = VKRef<VKPreferences>::adopt(new VKPreferences(kDomain));
};

TEST_F(VKPreferencesTest, MissingKeysGiveTheDefaults) {
  VKRef<VKString> scratch = newScratch();
  const char *fallback = "fallback";
  EXPECT_EQ(preferences_->getInt("numDecimals", 3), 3);
  EXPECT_EQ(preferences_->getDouble("zoomfactor", 1.5), 1.5);
  // Compares pointers, not text: for a missing key the caller gets back the very default it
  // passed, including null.
  EXPECT_EQ(preferences_->getString("soundfile", fallback, scratch.get()), fallback);
  EXPECT_EQ(preferences_->getString("soundfile", nullptr, scratch.get()), nullptr);
  EXPECT_FALSE(preferences_->readValue(nullptr, scratch.get()));
}

TEST_F(VKPreferencesTest, StoredTextReadsAsNumbers) {
  struct Case {
    const char *stored;
    int32_t integer;
    double real;
  };
  // "3.14159" reads as 3.141, so decimals after the third are dropped without rounding. The
  // eleven-digit values pass through getDouble unchanged but are held at the int32 limits by
  // getInt.
  const Case cases[] = {
      {"2.9", 2, 2.9},
      {"-2.9", -2, -2.9},
      {"letters", 0, 0.0},
      {" +42", 42, 42.0},
      {"3.14159", 3, 3.141},
      {"99999999999", std::numeric_limits<int32_t>::max(), 99999999999.0},
      {"-99999999999", std::numeric_limits<int32_t>::min(), -99999999999.0},
  };
  for (const Case &testCase : cases) {
    preferences_->setString("numDecimals", testCase.stored);
    EXPECT_EQ(preferences_->getInt("numDecimals", 3), testCase.integer) << testCase.stored;
    EXPECT_DOUBLE_EQ(preferences_->getDouble("numDecimals", 3), testCase.real) << testCase.stored;
  }
}

TEST_F(VKPreferencesTest, IntegersAreStoredAsDecimalText) {
  preferences_->setInt("previewType", -4);
  preferences_->setInt("exportSpreads", 0);
  preferences_->setInt("transBgnd", std::numeric_limits<int32_t>::max());
  // Parses the file rather than reading back through VKPreferences, which would accept a bare JSON
  // number just as well as the expected string.
  std::ifstream file(ardix::platform::PreferencesFilePath(kDomain));
  nlohmann::json document = nlohmann::json::parse(file);
  EXPECT_EQ(document["previewType"], "-4");
  EXPECT_EQ(document["exportSpreads"], "0");
  EXPECT_EQ(document["transBgnd"], "2147483647");
  EXPECT_EQ(preferences_->getInt("previewType", 1), -4);
}

std::string repeated(const std::string &text, int count) {
  std::string result;
  for (int index = 0; index < count; ++index) result += text;
  return result;
}

TEST_F(VKPreferencesTest, LongValuesAreCutAtUnitsAndBytesBetweenCharacters) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units, four bytes
  struct Case {
    std::string stored;
    std::string expected;
  };
  // In the last two cases the byte limit decides: 1021 + 4 bytes is one too many and drops the
  // emoji, while 1020 + 4 fills the 1024 bytes exactly.
  const Case cases[] = {
      // 1023 units of ASCII.
      {std::string(2000, 'x'), std::string(1023, 'x')},
      // 1023 units would be 2046 bytes: whole characters up to 1024 bytes.
      {repeated("\xC3\xA4", 2000), repeated("\xC3\xA4", 512)},
      // A surrogate pair across unit 1023 is left out whole.
      {std::string(1022, 'a') + emoji + "tail", std::string(1022, 'a')},
      // A pair within 1023 units whose 4 bytes would pass 1024 bytes.
      {std::string(1021, 'a') + emoji, std::string(1021, 'a')},
      {std::string(1020, 'a') + emoji, std::string(1020, 'a') + emoji},
  };
  VKRef<VKString> scratch = newScratch();
  for (const Case &testCase : cases) {
    preferences_->setString("otherFolder", testCase.stored.c_str());
    ASSERT_TRUE(preferences_->readValue("otherFolder", scratch.get()));
    EXPECT_EQ(std::string(scratch->cString()), testCase.expected);
    // length() counts bytes, so the 512 two-byte characters give 1024. It would also reveal bytes
    // behind an embedded null, which the comparison above cannot see.
    EXPECT_EQ(scratch->length(), static_cast<int64_t>(testCase.expected.size()));
  }
}

TEST_F(VKPreferencesTest, ConcurrentReadersEachGetTheirOwnText) {
  constexpr int kThreads = 8;
  for (int thread = 0; thread < kThreads; ++thread) {
    // Each key gets its own letter and length, from 100 to 450 characters, so text from another
    // thread's read would show up as a mismatch.
    preferences_->setString(
        ("key" + std::to_string(thread)).c_str(),
        std::string(100 + thread * 50, static_cast<char>('a' + thread)).c_str());
  }
  std::vector<std::thread> readers;
  std::vector<int> mismatches(kThreads, 0);
  for (int thread = 0; thread < kThreads; ++thread) {
    // thread is captured by value because the loop changes it while the readers run. Each reader
    // counts in its own element of mismatches, so no lock is needed.
    readers.emplace_back([this, thread, &mismatches] {
      std::string key = "key" + std::to_string(thread);
      std::string expected(100 + thread * 50, static_cast<char>('a' + thread));
      VKRef<VKString> scratch = newScratch();
      for (int round = 0; round < 200; ++round) {
        const char *text = preferences_->getString(key.c_str(), "", scratch.get());
        if (expected != text) ++mismatches[thread];
      }
    });
  }
  // The counters may be read only once every reader has been joined.
  for (std::thread &reader : readers) reader.join();
  for (int thread = 0; thread < kThreads; ++thread) EXPECT_EQ(mismatches[thread], 0) << thread;
}

// Compares only pointers, so it holds whether or not the shared instance had already been made.
TEST(VKSharedPreferences, KeepsTheFirstDomain) {
  VKPreferences *first = VKSharedPreferencesForDomain(kDomain);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(VKSharedPreferencesForDomain("another.domain"), first);
  EXPECT_EQ(VKSharedPreferences(), first);
}

}  // namespace
