#include "platform/text/StoredFontAnswers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/text/FontNameTable.h"
#include "platform/text/FontconfigLibrary.h"
#include "platform/text/InstalledFonts.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TestFonts.h"

namespace ardix::platform {
namespace {

std::string readFile(const std::filesystem::path &path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << bytes;
}

// Each test starts as a new process would and leaves the store unused.
class StoredFontAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override { StoredFontAnswers::shared().reset(); }
  void TearDown() override { StoredFontAnswers::shared().reset(); }

  // A store in the file, as the next run would find it.
  StoredFontAnswers &reopened() {
    StoredFontAnswers &store = StoredFontAnswers::shared();
    store.reset();
    store.useFile(file_.string());
    return store;
  }

  ardix::testing::TemporaryDirectory folder_;
  // Made inside a folder that does not exist yet.
  std::filesystem::path file_ = folder_.path() / "cache" / "ardix" / "installed-fonts";
};

TEST_F(StoredFontAnswersTest, AnswersComeBackInTheNextRun) {
  StoredFontAnswers &store = reopened();
  EXPECT_FALSE(store.find("question"));
  store.record("question", std::string("answer\0with a zero", 18));
  store.record("other", "");
  EXPECT_EQ(store.find("question"), std::string("answer\0with a zero", 18));
  ASSERT_TRUE(store.save());
  ASSERT_TRUE(std::filesystem::exists(file_));
  EXPECT_EQ(std::filesystem::status(file_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  StoredFontAnswers &next = reopened();
  EXPECT_EQ(next.find("question"), std::string("answer\0with a zero", 18));
  EXPECT_EQ(next.find("other"), std::string());
  EXPECT_FALSE(next.find("never asked"));
  // Nothing new learned: the file is left as it is.
  const auto written = std::filesystem::last_write_time(file_);
  EXPECT_TRUE(next.save());
  EXPECT_EQ(std::filesystem::last_write_time(file_), written);
}

// A run that changes one stored answer and learns another writes them
// with the answers it left alone; one that only repeats stored answers
// leaves the file as it is.
TEST_F(StoredFontAnswersTest, ChangedAndKeptAnswersAreWrittenTogether) {
  StoredFontAnswers &first = reopened();
  first.record("kept", "old");
  first.record("changed", "old");
  ASSERT_TRUE(first.save());
  const auto written = std::filesystem::last_write_time(file_);

  StoredFontAnswers &repeating = reopened();
  repeating.record("kept", "old");
  repeating.record("changed", "old");
  EXPECT_TRUE(repeating.save());
  EXPECT_EQ(std::filesystem::last_write_time(file_), written);

  StoredFontAnswers &second = reopened();
  second.record("changed", "new");
  // An answer learned in this run and changed again in it.
  second.record("learned", "first");
  second.record("learned", "new");
  EXPECT_EQ(second.find("changed"), "new");
  EXPECT_EQ(second.find("learned"), "new");
  ASSERT_TRUE(second.save());
  StoredFontAnswers &third = reopened();
  EXPECT_EQ(third.find("kept"), "old");
  EXPECT_EQ(third.find("changed"), "new");
  EXPECT_EQ(third.find("learned"), "new");
  // The changed answer replaced the stored one: its question is written once.
  const std::string whole = readFile(file_);
  size_t count = 0;
  for (size_t at = whole.find("changed"); at != std::string::npos;
       at = whole.find("changed", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
}

// Many answers, whose questions share beginnings, hold bytes above 127 or
// a zero, come back from the file, and questions near them find nothing.
TEST_F(StoredFontAnswersTest, EveryStoredAnswerIsFoundAmongMany) {
  std::vector<std::string> questions;
  for (int index = 0; index < 300; ++index) {
    std::string question = "P" + std::to_string(index * 7919 % 1000);
    if (index % 3 == 0) question += std::string("\0\xE9", 2);
    if (index % 5 == 0) question = "\xFF" + question;
    questions.push_back(question);
  }
  StoredFontAnswers &first = reopened();
  for (const std::string &question : questions) first.record(question, "=" + question);
  ASSERT_TRUE(first.save());
  StoredFontAnswers &next = reopened();
  for (const std::string &question : questions) {
    EXPECT_EQ(next.find(question), "=" + question) << question;
    EXPECT_FALSE(next.find(question + "x")) << question;
    EXPECT_FALSE(next.find(question.substr(0, question.size() - 1) + "\x01")) << question;
  }
  EXPECT_FALSE(next.find(""));
  EXPECT_FALSE(next.find("\xFF\xFF"));
  // An answer learned in a run that found stored ones joins them.
  next.record("P", "new");
  ASSERT_TRUE(next.save());
  StoredFontAnswers &third = reopened();
  EXPECT_EQ(third.find("P"), "new");
  for (const std::string &question : questions) EXPECT_EQ(third.find(question), "=" + question);
}

// A file whose answers stand in another order, one question twice, is read
// as a whole (the later answer counting) and written again in order.
TEST_F(StoredFontAnswersTest, AnswersInAnotherOrderAreFoundAndPutInOrder) {
  StoredFontAnswers &first = reopened();
  first.record("b", "2");
  first.record("c", "3");
  first.record("a", "1");
  ASSERT_TRUE(first.save());
  const std::string whole = readFile(file_);
  auto entry = [](const std::string &question, const std::string &answer) {
    std::string bytes;
    for (const std::string *text : {&question, &answer}) {
      const auto size = static_cast<uint32_t>(text->size());
      bytes.append(reinterpret_cast<const char *>(&size), sizeof size);
      bytes += *text;
    }
    return bytes;
  };
  auto count = [](uint32_t number) {
    return std::string(reinterpret_cast<const char *>(&number), sizeof number);
  };
  // The answers end the file, in the order of their questions.
  const std::string inOrder = entry("a", "1") + entry("b", "2") + entry("c", "3");
  ASSERT_GT(whole.size(), inOrder.size() + 4);
  const std::string head = whole.substr(0, whole.size() - inOrder.size() - 4);
  ASSERT_EQ(whole, head + count(3) + inOrder);

  writeFile(file_, head + count(4) + entry("c", "3") + entry("a", "0") + entry("b", "2") +
                       entry("a", "1"));
  StoredFontAnswers &store = reopened();
  EXPECT_EQ(store.find("a"), "1");
  EXPECT_EQ(store.find("b"), "2");
  EXPECT_EQ(store.find("c"), "3");
  EXPECT_FALSE(store.find("d"));
  ASSERT_TRUE(store.save());
  EXPECT_EQ(readFile(file_), whole);
}

// Answers made under another environment, or before a configuration file
// fontconfig would read came into being, are no answers now.
TEST_F(StoredFontAnswersTest, AnswersHoldOnlyWhileTheirStampHolds) {
  ardix::testing::TemporaryDirectory home;
  ardix::testing::ScopedEnvironmentVariable homeVariable("HOME", home.path().c_str());
  ardix::testing::ScopedEnvironmentVariable configVariable("XDG_CONFIG_HOME", nullptr);
  reopened().record("question", "answer");
  ASSERT_TRUE(StoredFontAnswers::shared().save());
  ASSERT_EQ(reopened().find("question"), "answer");
  {
    ardix::testing::ScopedEnvironmentVariable language("LC_ALL", "de_DE.UTF-8");
    EXPECT_FALSE(reopened().find("question"));
  }
  ASSERT_EQ(reopened().find("question"), "answer");
  writeFile(home.path() / ".fonts.conf", "<fontconfig/>\n");
  EXPECT_FALSE(reopened().find("question"));
}

// The answers are those of the fontconfig library they were made with: the
// stamp holds its file, and one of another identity (another version
// installed) takes the answers away.
TEST_F(StoredFontAnswersTest, AnswersHoldOnlyForTheLibraryThatMadeThem) {
  const std::optional<std::string> library = FontconfigLibraryFile();
  ASSERT_TRUE(library);
  reopened().record("question", "answer");
  ASSERT_TRUE(StoredFontAnswers::shared().save());
  ASSERT_EQ(reopened().find("question"), "answer");
  std::string bytes = readFile(file_);
  const size_t named = bytes.find(*library);
  ASSERT_NE(named, std::string::npos);
  // After the name: whether it exists, its device, then its inode.
  const size_t inode = named + library->size() + 1 + sizeof(uint64_t);
  ASSERT_LT(inode, bytes.size());
  bytes[inode] = static_cast<char>(bytes[inode] ^ 1);
  writeFile(file_, bytes);
  EXPECT_FALSE(reopened().find("question"));
}

// A damaged or foreign file is no store: nothing is found, and the next
// answers replace it.
TEST_F(StoredFontAnswersTest, DamagedFilesAreIgnored) {
  reopened().record("question", "answer");
  ASSERT_TRUE(StoredFontAnswers::shared().save());
  const std::string whole = readFile(file_);
  ASSERT_GT(whole.size(), 16u);
  for (size_t length = 0; length < whole.size(); length += 7) {
    writeFile(file_, whole.substr(0, length));
    EXPECT_FALSE(reopened().find("question")) << "cut at " << length;
  }
  std::string flipped = whole;
  flipped[9] = static_cast<char>(flipped[9] ^ 0x40);
  writeFile(file_, flipped);
  EXPECT_FALSE(reopened().find("question"));
  writeFile(file_, whole + "x");
  EXPECT_FALSE(reopened().find("question"));

  StoredFontAnswers &store = reopened();
  store.record("question", "again");
  ASSERT_TRUE(store.save());
  EXPECT_EQ(reopened().find("question"), "again");
}

// The lookups give the same answers from the store as from fontconfig.
TEST_F(StoredFontAnswersTest, LookupsAnswerAlikeFromTheStore) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  auto ask = [] {
    std::string answers;
    auto add = [&](const std::optional<FontDescriptor> &font) {
      answers += font ? font->path + "|" + font->postScriptName + "|" + font->familyName + "|" +
                            font->styleName + "|" + std::to_string(font->weight) + ";"
                      : std::string("none;");
    };
    add(InstalledFontWithPostScriptName("DejaVuSans-Bold"));
    add(InstalledFontWithPostScriptName("NoSuchFont-Regular"));
    add(SubstituteFontForFamily("sans-serif", true, false));
    add(InstalledFontForName("DejaVu Sans Bold"));
    // A face that has the character, and a character no face has.
    add(InstalledFontForCharacter("DejaVu Sans", false, false, U'A'));
    add(InstalledFontForCharacter("", true, false, U'\u00E9'));
    add(InstalledFontForCharacter("DejaVu Sans", false, false, U'\U0010FFFD'));
    for (const FontDescriptor &member : InstalledFontFamilyMembers("DejaVu Sans")) add(member);
    for (const FontDescriptor &face : InstalledFacesOfFile(ardix::testing::kTrueTypeFontFile))
      add(face);
    const FontFolderPaths folders = ConfiguredFontFolders();
    answers +=
        folders.user.value_or("-") + folders.local.value_or("-") + folders.system.value_or("-");
    return answers;
  };
  const std::string fromFontconfig = ask();
  reopened();
  EXPECT_EQ(ask(), fromFontconfig);
  ASSERT_TRUE(StoredFontAnswers::shared().save());
  StoredFontAnswers &store = reopened();
  EXPECT_TRUE(store.find("PDejaVuSans-Bold"));
  EXPECT_TRUE(store.find(std::string("CDejaVu Sans\0--65", 17)));
  EXPECT_EQ(ask(), fromFontconfig);
}

// A font's table names come back from the store while the file is as it
// was, and are read again once it changed.
TEST_F(StoredFontAnswersTest, TableNamesFollowTheFile) {
  ARDIX_REQUIRE_FONT_FILE(ardix::testing::kTrueTypeFontFile);
  const std::filesystem::path font = folder_.path() / "font.ttf";
  std::filesystem::copy_file(ardix::testing::kTrueTypeFontFile, font);
  const std::string path = font.string();
  constexpr FontNameID kIDs[] = {FontNameID::version, FontNameID::uniqueName, FontNameID::copyright,
                                 FontNameID::trademark, FontNameID::manufacturer};
  std::optional<FontNameTable> table = FontNameTable::Read(path, 0);
  ASSERT_TRUE(table);
  std::vector<std::optional<std::string>> expected;
  for (FontNameID id : kIDs) expected.push_back(table->name(id));
  ASSERT_TRUE(expected[0]);

  reopened();
  EXPECT_EQ(FontTableNames(path, 0, kIDs), expected);
  // Another face of a file that has one, and other ids, are other questions.
  EXPECT_FALSE(FontTableNames(path, 1, kIDs));
  EXPECT_EQ(FontTableNames(path, 0, std::span(kIDs).first(1)),
            std::vector<std::optional<std::string>>{expected[0]});
  ASSERT_TRUE(StoredFontAnswers::shared().save());

  // The same bytes count overwritten in place with the times put back: the
  // file's identity holds, so the next run answers from the store.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  writeFile(font, std::string(static_cast<size_t>(before.st_size), '\0'));
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  reopened();
  EXPECT_EQ(FontTableNames(path, 0, kIDs), expected);
  // A look taken by the caller names the same answer.
  const ItemLook look = LookAtItem(path);
  EXPECT_EQ(FontTableNames(path, 0, kIDs, look), expected);

  // Once its time says it changed, the file is read again; a look taken
  // before the change still names the file as it was.
  const struct timespec later[2] = {before.st_atim,
                                    {before.st_mtim.tv_sec + 5, before.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_FALSE(FontTableNames(path, 0, kIDs));
  EXPECT_FALSE(FontTableNames(path, 0, kIDs, LookAtItem(path)));
  EXPECT_EQ(FontTableNames(path, 0, kIDs, look), expected);
  EXPECT_FALSE(FontTableNames(path, 0, kIDs, LookAtItem(folder_.path().string())));
  std::filesystem::remove(font);
  EXPECT_FALSE(FontTableNames(path, 0, kIDs));
}

}  // namespace
}  // namespace ardix::platform
