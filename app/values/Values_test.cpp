/*
 * Pins down the behaviour of the value types, the lookup tables and the settings layer, mostly
 * through tables of inputs whose text is printed when a case fails. Tests that store settings
 * create a ScopedConfigurationHome before they touch a store. Time and consent come from local
 * variables captured by lambdas, so a test moves the clock or withdraws consent by assignment.
 * UserDefaults::standard() is one object for the whole process, so values registered in it outlast
 * the test that registered them.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/values/AppAnalytics.h"
#include "app/values/AppIdentity.h"
#include "app/values/BundleVersion.h"
#include "app/values/ConversionTypeNames.h"
#include "app/values/DefaultsKey.h"
#include "app/values/DisplayUnits.h"
#include "app/values/DocumentErrorTexts.h"
#include "app/values/JSONText.h"
#include "app/values/LinkedList.h"
#include "app/values/MainQueue.h"
#include "app/values/Settings.h"
#include "app/values/SettingsHub.h"
#include "app/values/ShellColor.h"
#include "app/values/UserDefaults.h"
#include "app/values/WindowFrames.h"
#include "engine/model/VKDocumentError.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ardix::testing::ScopedConfigurationHome;

TEST(BundleVersionTest, ReadsDottedTexts) {
  struct Case {
    const char *text;
    int64_t major, minor;
    std::optional<int64_t> patch, build;
  };
  // Numbers are assigned by position, not by their brackets: in "2025.1 (12)" the 12 is the third
  // number and becomes the patch, while in "1.2.3 (456)" the 456 is the fourth and becomes the
  // build. Empty pieces, as in "1..2", are dropped.
  const Case cases[] = {
      {"1.2", 1, 2, std::nullopt, std::nullopt},
      {"1.2.3.4", 1, 2, 3, 4},
      {"1.2.3 (456)", 1, 2, 3, 456},
      {"2025.1 (12)", 2025, 1, 12, std::nullopt},
      {"1..2", 1, 2, std::nullopt, std::nullopt},
      {"+1.2", 1, 2, std::nullopt, std::nullopt},
      {"-1.2", -1, 2, std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    const BundleVersion version(c.text);
    EXPECT_EQ(version, BundleVersion(c.major, c.minor, c.patch, c.build)) << c.text;
  }
  // Refused are fewer than two or more than four numbers, letters, a doubled sign, and a number
  // above the int64_t maximum of 9223372036854775807.
  for (const char *text :
       {"1", "1.2.3.4.5", "V1.2", "1.2a", "", "...", "+-1.2", "99999999999999999999.1"}) {
    EXPECT_THROW(BundleVersion{std::string(text)}, BundleVersion::InvalidStringError) << text;
  }
  try {
    // The error carries the text after its separators were replaced: each blank and bracket became
    // a ".", so "1 (2) 3 4 5" reads "1..2..3.4.5". Five numbers remain, one too many.
    BundleVersion version(std::string("1 (2) 3 4 5"));
    // Without this a constructor that accepts the text would let the test pass unnoticed.
    FAIL();
  } catch (const BundleVersion::InvalidStringError &error) {
    EXPECT_EQ(error.text(), "1..2..3.4.5");
  }
}

TEST(BundleVersionTest, OrdersWithAbsentPartsBelowZero) {
  EXPECT_LT(BundleVersion("1.2"), BundleVersion("1.2.0"));
  EXPECT_NE(BundleVersion("1.2"), BundleVersion("1.2.0"));
  EXPECT_LT(BundleVersion("1.2.0"), BundleVersion("1.2.0.1"));
  // Parts compare as numbers; compared as texts, "1.10" would come before "1.9".
  EXPECT_GT(BundleVersion("1.10"), BundleVersion("1.9"));
  EXPECT_LT(BundleVersion(1, 2), BundleVersion(1, 2, -1));  // absent is not a present -1
  EXPECT_EQ(BundleVersion("1.2").encoded(), R"({"major": 1, "minor": 2})");
  EXPECT_EQ(BundleVersion("1.2.3 (4)").encoded(),
            R"({"major": 1, "minor": 2, "patch": 3, "build": 4})");
  using Record = std::map<std::string, SettingValue>;
  // A build without a patch is a valid record, and the missing patch stays absent rather than
  // becoming 0, which the ordering above treats as a different version.
  EXPECT_EQ(BundleVersion::decoded(
                Record{{"major", int64_t{1}}, {"minor", int64_t{2}}, {"build", int64_t{7}}}),
            BundleVersion(1, 2, std::nullopt, 7));
  // Major and minor are required, and the text "2" is not converted to a number.
  EXPECT_THROW(BundleVersion::decoded(Record{{"major", int64_t{1}}}), std::invalid_argument);
  EXPECT_THROW(BundleVersion::decoded(Record{{"major", int64_t{1}}, {"minor", std::string("2")}}),
               std::invalid_argument);
}

TEST(LinkedListTest, AppendRemoveAndPositions) {
  LinkedList<int> list;
  EXPECT_EQ(list.description(), "[]");
  list.append(1);
  EXPECT_EQ(list.first(), list.last());
  list.append(2);
  list.append(3);
  EXPECT_EQ(list.description(), "[1, 2, 3]");
  // Positions outside 0 to count - 1 give null, on both sides of the range.
  EXPECT_EQ(list.nodeAt(-1), nullptr);
  EXPECT_EQ(list.nodeAt(3), nullptr);
  EXPECT_EQ(list.nodeAt(0), list.first());
  EXPECT_EQ(list.remove(list.first()), 1);
  EXPECT_EQ(list.first()->value, 2);
  // The new head must not lead back to the removed node. The link is read through lock(), which
  // also gives null once its target is gone.
  EXPECT_EQ(list.first()->previous.lock(), nullptr);
  EXPECT_EQ(list.remove(list.last()), 3);
  EXPECT_EQ(list.last()->value, 2);
  // Removing the sole remaining node has to clear both ends; a stale last would make the next
  // append link to a removed node.
  EXPECT_EQ(list.remove(list.first()), 2);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(list.first(), nullptr);
  EXPECT_EQ(list.last(), nullptr);

  Queue<std::string> queue;
  queue.enqueue("a");
  queue.enqueue("b");
  EXPECT_EQ(queue.dequeue(), "a");
  EXPECT_EQ(queue.dequeue(), "b");
  EXPECT_EQ(queue.dequeue(), std::nullopt);
}

TEST(LinkedListTest, AMillionNodesDropWithoutDeepRecursion) {
  {
    // Leaving the block runs the destructor. If each node released its successor from its own
    // destructor, a million nested calls could exhaust the stack, so the nodes have to be released
    // in a loop.
    LinkedList<int> list;
    for (int value = 0; value < 1000000; ++value) list.append(value);
  }
  LinkedList<int> list;
  for (int value = 0; value < 1000000; ++value) list.append(value);
  auto kept = list.nodeAt(10);  // a node held from outside keeps its own tail
  list.removeAll();
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(kept->value, 10);
  // Dropping the outside holder releases whatever still hangs on node 10, up to 999989 further
  // nodes, and this must not recurse deeply either.
  kept.reset();
}

TEST(DisplayUnitsTest, NamesConversionAndFormatting) {
  using namespace DisplayUnitsValues;
  EXPECT_EQ(displayName(553), "Picas");
  // The fallback differs by number: 551 has the name "UNHANDLED", while 561 lies outside the known
  // units and gives "-".
  EXPECT_EQ(unitNames(551), "UNHANDLED");
  EXPECT_EQ(unitNames(561), "-");
  EXPECT_EQ(fromDisplayName("Millimeters"), DisplayUnits::millimeters);
  EXPECT_EQ(allCasesIndex(561), std::nullopt);
  // The result is the unit's own number, not its position in a list.
  EXPECT_EQ(allCasesIndex(556), 556u);
  EXPECT_EQ(convertFromPoints(551, 10), std::nullopt);

  struct Case {
    int digits;
    uint32_t unit;
    double points;
    const char *text;
  };
  // The values start from 72 points to the inch and 12 to the pica: 42 points are 3 picas and 6
  // points, "3p6", and 25.4 points are 25.4 * 25.4 / 72 = 8.96 mm. The sign survives a whole part
  // of 0, as in "-0p6". Rounding carries over, so 11.9 points with no digits give "1p0" and not
  // "0p12". Unit 559 shows whole numbers whatever digits says, and 551 and the unknown 600 give an
  // empty text.
  const Case cases[] = {
      {2, 554, 72, "1\""},   {2, 553, 72, "6p0"},      {0, 559, 36.5, "7ag"},
      {3, 559, 36.5, "7ag"}, {2, 556, 25.4, "8.96mm"}, {2, 552, 12.5, "12.5 pts"},
      {2, 553, 42, "3p6"},   {2, 555, 108, "1.5\""},   {2, 556, 36, "12.7mm"},
      {2, 553, -6, "-0p6"},  {2, 553, -18, "-1p6"},    {2, 558, -6, "-0c5.63"},
      {0, 553, 11.9, "1p0"}, {2, 552, NAN, "- pts"},   {2, 551, 72, ""},
      {2, 600, 72, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(formatMeasurement(c.digits, c.unit, c.points), c.text) << c.unit << " " << c.points;
  }
  // The unit is written once after both sizes, but picas carry their "p" inside each number, as
  // the 553 case shows.
  EXPECT_EQ(formatDimensions(2, 552, 612, 792), "612 x 792 pts");
  // 595.28 points are 210.002 mm and 841.89 points are 297.0001 mm, which round to 210 and 297.
  EXPECT_EQ(formatDimensions(0, 556, 595.28, 841.89), "210 x 297mm");
  EXPECT_EQ(formatDimensions(2, 553, 72, 108), "6p0 x 9p0");
  EXPECT_EQ(formatDimensions(2, 551, 1, 1), "");
}

TEST(ShellColorTest, HexTextsAndStoredForm) {
  EXPECT_EQ(hexString(ShellColor::white()), "#FFFFFF");
  EXPECT_EQ(hexString(ShellColor::errorRed()), "#FF4444");
  EXPECT_EQ(hexString(ShellColor::warningOrange()), "#FFBB33");
  EXPECT_EQ(hexString(ShellColor::successGreen()), "#00C851");
  EXPECT_EQ(hexString(ShellColor{NAN, 0, 0, 1}), "ERROR");
  // A component of 1/3 times 255 is 85, hexadecimal 55; the last two digits are the alpha of 1.
  EXPECT_EQ(storedColorText(ShellColor::darkGray()), "#555555FF");
  EXPECT_EQ(colorFromStoredText("#ffff00FF"), ShellColor::yellow());
  // A stored colour is "#" and exactly eight hexadecimal digits, so a name, a text without alpha,
  // a "G" and a text two digits too long are refused.
  for (const char *text : {"blue", "#FFFFFF", "#GGFFFFFF", "#FFFFFFFF00", ""}) {
    EXPECT_EQ(colorFromStoredText(text), std::nullopt) << text;
  }
}

TEST(DocumentErrorTextsTest, LevelsTypesMessagesAndDescription) {
  EXPECT_EQ(localizedErrorLevel(1), "WARN");
  EXPECT_EQ(localizedErrorLevel(2), "DANGER");
  // Levels 1 and 2 have different texts but share one image.
  EXPECT_EQ(statusImage(1), statusImage(2));
  EXPECT_EQ(statusImage(1), "status_warn");
  EXPECT_EQ(localizedErrorLevel(7), "-");
  EXPECT_EQ(statusImage(7), std::nullopt);
  EXPECT_EQ(localizedErrorType(3), "-");
  EXPECT_EQ(localizedErrorType(-1), "-");
  EXPECT_EQ(localizedErrorMessage(19), "Inavlid Image Mask");
  // The ids between the two known groups must fall back to the placeholder; a message added in
  // this range needs a change here.
  for (uint32_t id = 23; id <= 253; ++id) EXPECT_EQ(localizedErrorMessage(id), "UNHANDLED") << id;
  EXPECT_EQ(localizedErrorMessage(254), "Image Ignored");
  EXPECT_EQ(localizedErrorMessage(255), "PDF Has No Text");
  EXPECT_GT(DSErrorLevel::critical, DSErrorLevel::warn);
  EXPECT_LE(DSErrorLevel::info, DSErrorLevel::info);

  auto *entry = new vkReader::VKDocumentError(0, 3, 10, "");
  const DSDocumentError error(entry);
  // The test gives up its own reference before the description is made, so the wrapper must have
  // kept what it needs from the entry.
  entry->release();
  const std::string text = description(error);
  const std::string ending = " - [CRITICAL] READ: Missing Font Resource ()";
  // Shorter text would make the subtraction below wrap around and substr throw, so the test stops
  // here instead. The part before the ending is left unchecked.
  ASSERT_GE(text.size(), ending.size());
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
}

TEST(ConversionTypeNamesTest, ExtensionsNamesAndParsers) {
  using namespace ConversionTypeNames;
  EXPECT_EQ(allCases.size(), 13u);
  EXPECT_EQ(fileExtension(16), "docx");
  EXPECT_EQ(std::string(ConversionTypeExtension(ConversionTypeWord)), "docx");
  EXPECT_EQ(localizedName(0), "IDML");
  EXPECT_EQ(localizedName(12), "Text (ASCII Only)");
  // These numbers are gaps between the known types, so both lookups must give none and not a
  // neighbour's text.
  for (uint32_t type : {2u, 3u, 8u, 18u}) {
    EXPECT_EQ(fileExtension(type), std::nullopt) << type;
    EXPECT_EQ(localizedName(type), std::nullopt) << type;
  }
  // Case is ignored, but the rest must match whole: "tif" and " pdf" find nothing. "jpg" and
  // "jpeg" lead to the same type.
  const std::pair<const char *, std::optional<ConversionType>> byExtension[] = {
      {"txt", ConversionTypeTextASCII}, {"TXT", ConversionTypeTextASCII},
      {"Txt", ConversionTypeTextASCII}, {"JPG", ConversionTypeJPEG},
      {"jpeg", ConversionTypeJPEG},     {"doc", std::nullopt},
      {"docx", ConversionTypeWord},     {"tif", std::nullopt},
      {" pdf", std::nullopt},
  };
  for (const auto &[word, type] : byExtension) EXPECT_EQ(fromFileExtension(word), type) << word;
  // Names and extensions are separate vocabularies: "docx" is an extension and no name, although
  // "jpg" is accepted here as well.
  const std::pair<const char *, std::optional<ConversionType>> byName[] = {
      {"JPEG", ConversionTypeJPEG},
      {"jpg", ConversionTypeJPEG},
      {"microsoft WORD", ConversionTypeWord},
      {"pdf", ConversionTypePDF},
      {"HTML", ConversionTypeHTML},
      {"Unicode UTF16", ConversionTypeTextUTF16},
      {"docx", std::nullopt},
  };
  for (const auto &[word, type] : byName) EXPECT_EQ(fromLocalizedName(word), type) << word;
}

TEST(AppIdentityTest, NamesAndBuildNumbers) {
  EXPECT_EQ(AppIdentity::hyphenated("Alpha Beta"), "Alpha-Beta");
  EXPECT_EQ(AppIdentity::firstWord("Alpha Beta"), "Alpha");
  EXPECT_EQ(AppIdentity::firstWord("  Alpha"), "Alpha");
  EXPECT_EQ(AppIdentity::productPageURL("", "Ardix"), std::nullopt);
  // The host and the first word of the product are lowercased and the missing slash is added. The
  // next case has the slash already, and it must not be doubled.
  EXPECT_EQ(AppIdentity::productPageURL("https://Example.test", "Alpha Beta"),
            "https://example.test/products/alpha/");
  EXPECT_EQ(AppIdentity::productPageURL("https://example.test/", "Alpha"),
            "https://example.test/products/alpha/");
  // The whole text must be one signed integer: a lone sign, a fraction, or a number too large for
  // int64_t gives none instead of a partial or clamped value.
  const std::pair<const char *, std::optional<int64_t>> builds[] = {
      {"1234", 1234},
      {"+7", 7},
      {"-3", -3},
      {"12.3", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto &[text, number] : builds) {
    EXPECT_EQ(AppIdentity::parseBuildNumber(text), number) << text;
  }
  // From here on the values come from the running build and not from arguments: it must have a
  // build number and no maker site, and without the site there is no product page.
  EXPECT_TRUE(AppIdentity::bundleBuildNumber().has_value());
  EXPECT_EQ(AppIdentity::makerSiteBase(), std::nullopt);
  EXPECT_EQ(AppIdentity::productPageURL(), std::nullopt);
}

TEST(JSONTextTest, QuotesAnyBytesIntoValidJSON) {
  EXPECT_EQ(jsonQuoted("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  // The valid two-byte character passes unchanged, while the lone byte 0xFF, which cannot occur in
  // UTF-8, is replaced by the escape of U+FFFD.
  EXPECT_EQ(jsonQuoted("F\xC3\xA4rg\xFF"), "\"F\xC3\xA4rg\\ufffd\"");
  EXPECT_EQ(jsonNumber(0.8), "0.8");
  // JSON has no notation for infinity, so null stands in its place.
  EXPECT_EQ(jsonNumber(INFINITY), "null");
}

TEST(DefaultsKeyTest, KeysAndEnumerations) {
  // The count and both ends fix the list of keys; adding a key or moving the first or last one
  // needs a change here.
  EXPECT_EQ(allDefaultsKeys.size(), 46u);
  EXPECT_STREQ(rawValue(allDefaultsKeys.front()), "onLaunchShowGetStarted");
  EXPECT_STREQ(rawValue(allDefaultsKeys.back()), "suppressFileModifiedAlert");
  EXPECT_EQ(defaultsKeyFromRawValue("onDocOpenExpSuppressSubfolder"),
            DefaultsKey::onDocOpenExpSuppressSubfolder);
  EXPECT_EQ(openInSelectionFromRawValue("systemDefault"), OpenInSelection::systemDefault);
  // Raw values match case exactly, because they are stored identifiers and not texts typed by a
  // user.
  EXPECT_EQ(openInSelectionFromRawValue("SystemDefault"), std::nullopt);
  EXPECT_EQ(scrollSpeedFromLocalizedName("Very Fast"), ScrollSpeed::veryFast);
  EXPECT_EQ(scrollDuration(std::string("Very Fast")), 0.25);
  // An unknown name gives the same 0 as no name; "fast" fails on its lower-case letter.
  EXPECT_EQ(scrollDuration(std::string("fast")), 0.0);
  EXPECT_EQ(scrollDuration(std::nullopt), 0.0);
}

TEST(WindowFramesTest, SizesAreKeptByNameAndOnlyUsableOnesComeBack) {
  ScopedConfigurationHome home;
  const std::string name = "/docs/Brochure.pdf";
  EXPECT_FALSE(WindowFrames::savedSize(name));
  WindowFrames::saveSize(name, 1200, 840);
  ASSERT_TRUE(WindowFrames::savedSize(name));
  EXPECT_EQ(WindowFrames::savedSize(name)->width, 1200);
  EXPECT_EQ(WindowFrames::savedSize(name)->height, 840);
  EXPECT_FALSE(WindowFrames::savedSize("/docs/Other.pdf"));
  // Sizes outside the bounds and an empty name are not kept.
  WindowFrames::saveSize(name, 20, 840);
  WindowFrames::saveSize("", 900, 700);
  // A refused save leaves the earlier size in place instead of clearing it.
  EXPECT_EQ(WindowFrames::savedSize(name)->width, 1200);
  EXPECT_FALSE(WindowFrames::savedSize(""));
  // Stored texts that are no size read as none.
  for (const char *text : {"", "1200", "1200x840", "1200 840 1", " 1200 840", "-1200 840",
                           "1200 99", "99999 840", "abc def"}) {
    // Written straight to the store, past the checks of saveSize, so that the reader's own checks
    // are what is tested. The form is two numbers with one blank between them, and 99 is too small
    // and 99999 too large.
    UserDefaults::standard().set(WindowFrames::settingsKey(name), SettingValue(std::string(text)));
    EXPECT_FALSE(WindowFrames::savedSize(name)) << text;
  }
}

TEST(SettingsTest, RegisteredValuesTypedReadersAndReset) {
  ScopedConfigurationHome home;
  // A store of its own, outside the shared map, so the values registered below vanish with it at
  // the end of the test.
  UserDefaults defaults("settings.test");
  const auto registered = Settings::registeredDefaults();
  EXPECT_EQ(registered.size(), 42u);
  EXPECT_EQ(registered.count("enable_thumbnails"), 1u);
  for (const char *absent :
       {"onDocumentOpenExportJson", "prefsRelinkImagesPath", "documentViewScrollSpeed",
        "documentPageNumbering", "suppressFileModifiedAlert"}) {
    EXPECT_EQ(registered.count(absent), 0u) << absent;
  }
  // size counts bytes, not characters, so a character outside ASCII adds more than one.
  EXPECT_EQ(std::get<std::string>(registered.at("previewString")).size(), 106u);
  EXPECT_EQ(std::get<std::string>(registered.at("emojiPreviewString")).size(), 33u);
  defaults.registerDefaults(registered);

  EXPECT_EQ(defaults.integerForKey("documentDisplayUnits"), 551);
  // The registered value also reads as a number, so the integer 551 is turned into decimal text
  // here.
  EXPECT_EQ(defaults.stringForKey("documentDisplayUnits"), "551");
  EXPECT_EQ(defaults.stringForKey("documentPageNumbering"), std::nullopt);
  EXPECT_EQ(ConversionTypeNames::fromLocalizedName(
                *defaults.stringForKey("onDocumentOpenExportStoriesFormat")),
            ConversionTypeHTML);
  EXPECT_FLOAT_EQ(defaults.floatForKey("pageCaptionOpacity"), 0.8f);
  EXPECT_EQ(defaults.colorForKey("pageCaptionTextColor"), ShellColor::white());
  EXPECT_EQ(defaults.colorForKey("inventoryHighlightColor"), ShellColor::yellow());

  ASSERT_TRUE(defaults.set("loResPreviewExtractMode", SettingValue(int64_t{3})));
  ASSERT_TRUE(defaults.set("pageCaptionTextColor", SettingValue(std::string("blue"))));
  ASSERT_TRUE(defaults.set("onLaunchShowGetStarted", SettingValue(false)));
  ASSERT_TRUE(defaults.set("pageCaptionOpacity", SettingValue(0.25)));
  ASSERT_TRUE(defaults.setColor("pageCaptionBackgroundColor", ShellColor::errorRed()));
  EXPECT_EQ(defaults.integerForKey("loResPreviewExtractMode"), 3);
  // The stored "blue" is no colour, and it still hides the registered white: the reader gives none
  // and does not fall back.
  EXPECT_EQ(defaults.colorForKey("pageCaptionTextColor"), std::nullopt);
  EXPECT_EQ(hexString(*defaults.colorForKey("pageCaptionBackgroundColor")), "#FF4444");
  EXPECT_FALSE(defaults.boolForKey("onLaunchShowGetStarted"));

  // The file holds the written keys only.
  std::ifstream file(ardix::platform::PreferencesFilePath("settings.test"));
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  // The registered display units were read above, yet reading must not write them to the file.
  EXPECT_EQ(text.find("documentDisplayUnits"), std::string::npos) << text;
  EXPECT_NE(text.find("loResPreviewExtractMode"), std::string::npos) << text;

  ASSERT_TRUE(defaults.resetStoredValues());
  // With the stored values gone, the registered ones show again, without being registered a second
  // time.
  EXPECT_TRUE(defaults.boolForKey("onLaunchShowGetStarted"));
  EXPECT_FLOAT_EQ(defaults.floatForKey("pageCaptionOpacity"), 0.8f);
  EXPECT_EQ(defaults.integerForKey("loResPreviewExtractMode"), 1);

  // Texts and numbers read across types.
  ASSERT_TRUE(defaults.set("flag", SettingValue(std::string("YES"))));
  ASSERT_TRUE(defaults.set("count", SettingValue(std::string("12"))));
  EXPECT_TRUE(defaults.boolForKey("flag"));
  EXPECT_EQ(defaults.integerForKey("count"), 12);
  // The same "YES" that reads as true holds no number, so as an integer it is 0.
  EXPECT_EQ(defaults.integerForKey("flag"), 0);
}

TEST(SettingsTest, AnotherProcessWritesAreReadAtTheNextAccess) {
  ScopedConfigurationHome home;
  UserDefaults defaults("settings.shared");
  // Reads the key before the other process writes it, so that a remembered absence would make the
  // last check fail.
  EXPECT_EQ(defaults.stringForKey("documentPageNumbering"), std::nullopt);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child has its own copy of the memory, so its write can reach the parent through the
    // stored file alone.
    UserDefaults other("settings.shared");
    // _exit skips the destructors and exit handlers of the copied test process, which would
    // otherwise run a second time in the child. The exit status carries the result of the write.
    _exit(other.set("documentPageNumbering", SettingValue(std::string("printed"))) ? 0 : 1);
  }
  int status = 0;
  // Waiting for the child puts its write before the read below.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(defaults.stringForKey("documentPageNumbering"), "printed");
}

TEST(SettingsTest, ObservablePropertiesSignalOnTheMainQueue) {
  ScopedConfigurationHome home;
  Settings::registerLaunchDefaults();
  EXPECT_EQ(Settings::documentDisplayUnits(), "551");
  EXPECT_EQ(Settings::documentPageNumbering(), std::nullopt);
  EXPECT_EQ(Settings::loResExtractMode(), 1);

  double now = 0;
  MainQueue queue([&] { return now; });
  std::vector<std::string> seen;
  // Observers register under the property's name, receive that name, and are called from the queue
  // they pass in.
  const int64_t token = SettingsHub::observe(
      "loResExtractMode", [&](const std::string &name) { seen.push_back(name); }, queue);
  Settings::setLoResExtractMode(2);
  // A change of another key; the single entry expected below shows that it does not reach this
  // observer.
  UserDefaults::standard().set("documentZoomMode", SettingValue(int64_t{1}));
  EXPECT_TRUE(seen.empty());  // delivered by the main loop, not by the writer
  queue.runDue();
  EXPECT_EQ(seen, std::vector<std::string>{"loResExtractMode"});
  EXPECT_EQ(Settings::loResExtractMode(), 2);

  // A reset signals the whole domain, so a delivery to this observer may be waiting when it is
  // stopped on the next line.
  UserDefaults::standard().resetStoredValues();
  SettingsHub::stopObserving(token);  // stopped before the queue ran: not called
  queue.runDue();
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(Settings::loResExtractMode(), 1);
}

TEST(SettingsTest, StartFoldersOfTheThreePathTypes) {
  const std::optional<std::string> document = "/docs";
  const std::optional<std::string> stored = "/stored";
  // Without a chosen type the stored folder is used, as for the last used path.
  EXPECT_EQ(saveOpenStartFolder(std::nullopt, document, stored), stored);
  EXPECT_EQ(saveOpenStartFolder(SaveOpenPathType::lastUsedPath, document, stored), stored);
  EXPECT_EQ(saveOpenStartFolder(SaveOpenPathType::documentPath, document, stored), document);
  // The document path falls back to the stored folder when the document has none, but an absolute
  // path that is not set does not fall back to the document.
  EXPECT_EQ(saveOpenStartFolder(SaveOpenPathType::documentPath, std::nullopt, stored), stored);
  EXPECT_EQ(saveOpenStartFolder(SaveOpenPathType::absolutePath, document, std::nullopt),
            std::nullopt);

  ScopedConfigurationHome home;
  UserDefaults &defaults = UserDefaults::standard();
  EXPECT_EQ(applySaveOpenDirectory(document), std::nullopt);
  storeLastUsedSaveOpenURL("/last");
  EXPECT_EQ(applySaveOpenDirectory(document), "/last");
  setSaveOpenPathType(defaults, SaveOpenPathType::documentPath, "saveOpenPathType");
  EXPECT_EQ(applySaveOpenDirectory(document), document);
  EXPECT_EQ(applySaveOpenDirectory(std::nullopt), "/last");
  setSaveOpenPathType(defaults, SaveOpenPathType::absolutePath, "saveOpenPathType");
  // No absolute path is stored yet, and "/last" must not be taken in its place.
  EXPECT_EQ(applySaveOpenDirectory(document), std::nullopt);
  defaults.set("saveOpenAbsolutePath", SettingValue(std::string("/fixed")));
  EXPECT_EQ(applySaveOpenDirectory(document), "/fixed");
  // The capital "D" makes the stored text match no type, and it reads as none.
  defaults.set("saveOpenPathType", SettingValue(std::string("DocumentPath")));
  EXPECT_EQ(saveOpenPathType(defaults, "saveOpenPathType"), std::nullopt);
  setSaveOpenPathType(defaults, std::nullopt, "saveOpenPathType");
  // Setting no type removes the key. storedObject is asked because object could still answer with
  // a registered value.
  EXPECT_EQ(defaults.storedObject("saveOpenPathType"), std::nullopt);
  storeLastUsedSaveOpenURL(std::nullopt);
  EXPECT_EQ(storedSaveOpenURL(), std::nullopt);
}

// Turns each call into one line of text, so that a test can compare order and content at once.
// AppAnalytics owns the sink, so the lines go to a vector of the test, which must outlive it.
// Absent details are written as "-", and the segmentation is not recorded.
class RecordingSink : public AnalyticsSink {
 public:
  std::vector<std::string> *records;
  explicit RecordingSink(std::vector<std::string> *into) : records(into) {}
  void recordEvent(const std::string &key, const AnalyticsSegmentation &) override {
    records->push_back("event " + key);
  }
  void saveUserDetails(const AnalyticsUserDetails &details) override {
    records->push_back("user " + details.name.value_or("-") + " " + details.email.value_or("-"));
  }
  void recordLogin(const std::string &user) override { records->push_back("login " + user); }
};

TEST(AppAnalyticsTest, RecordsOnlyWithConsentAtThatMoment) {
  std::vector<std::string> records;
  bool consent = false;
  // Consent is asked through the lambda at the moment of each call. The three calls made before it
  // is given are dropped and not kept for later, so the expected list starts with the second
  // event.
  AppAnalytics analytics(std::make_unique<RecordingSink>(&records), [&] { return consent; });
  analytics.recordEvent("document_open");
  analytics.setUserDetails("A", "B", "a@b", std::nullopt, std::nullopt);
  analytics.recordLogin("u");
  EXPECT_TRUE(records.empty());
  consent = true;
  analytics.recordEvent("document_open");
  // Empty texts count as absent: the name is "Last" without a leading blank, and the email is
  // written as "-".
  analytics.setUserDetails("", "Last", "", std::nullopt, std::nullopt);
  analytics.setUserDetails("First", std::nullopt, "f@x", std::nullopt, std::nullopt);
  analytics.setUserDetails("First", "Last", std::nullopt, std::nullopt, std::nullopt);
  analytics.recordLogin("u");
  EXPECT_EQ(records, (std::vector<std::string>{"event document_open", "user Last -",
                                               "user First f@x", "user First Last -", "login u"}));
}

TEST(AppAnalyticsTest, LogSinkWritesOneJSONLinePerEvent) {
  ardix::testing::TemporaryDirectory folder;
  const fs::path log = folder.path() / "analytics.jsonl";
  bool consent = true;
  AppAnalytics analytics(std::make_unique<AnalyticsLogSink>(log.string()), [&] { return consent; });
  analytics.recordEvent("click_marketing_item", {{"link", "https://example.test/a?b=\"c\""}});
  consent = false;
  // Without consent the sink is not reached, so the file keeps its one line.
  analytics.recordEvent("document_open");
  // The file is read while analytics still exists, so the line must be on disk once recordEvent
  // returns and not when the sink is destroyed.
  std::ifstream file(log);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(text,
            "{\"event\": \"click_marketing_item\", \"segmentation\": "
            "{\"link\": \"https://example.test/a?b=\\\"c\\\"\"}}\n");
}

TEST(MainQueueTest, RunsDelayedWorkWhenDueInOrder) {
  double now = 0;
  MainQueue queue([&] { return now; });
  std::vector<int> order;
  // Posted out of order on purpose; the due times, counted from now = 0, decide the order of
  // running.
  queue.postAfter(2, [&] { order.push_back(2); });
  queue.post([&] { order.push_back(0); });
  queue.postAfter(1, [&] { order.push_back(1); });
  EXPECT_EQ(queue.runDue(), 1);
  now = 1.5;
  // At 1.5 the work due at 1 runs and the work due at 2 stays. runDue returns the number of pieces
  // it ran.
  EXPECT_EQ(queue.runDue(), 1);
  now = 2;
  // Work is due when the clock equals its time, not just when it has passed it.
  EXPECT_EQ(queue.runDue(), 1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(queue.isEmpty());
}

}  // namespace
