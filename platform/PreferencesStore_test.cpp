/*
 * Exercises the preference store through its public functions and checks the results both through
 * its readers and by looking at the files on disk. The tests shown set up a temporary
 * configuration home before touching the store, because the file path is derived from the
 * environment. Files written directly stand for content the store did not produce, and forked
 * children stand for other processes, whose writes cannot reach this process's in-memory copy.
 * Parsing the document separately, or comparing inode numbers, shows what was really written where
 * a read through the store could be answered from that copy.
 */
#include "platform/PreferencesStore.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "testing/ScopedEnvironment.h"

namespace ardix::platform {
namespace {

using ardix::testing::ScopedConfigurationHome;

// Two path expectations below spell this name out as a literal file name, so a change here has to
// be made there too.
constexpr const char *kDomain = "PRODUCT_BUNDLE_IDENTIFIER";

// Puts raw text in place of the document, going past the store's lock and rename. The
// configuration home must already be redirected, or the text would land in the user's own
// settings.
void writeStoreFile(const std::string &text) {
  std::string path = PreferencesFilePath(kDomain);
  // The folder may not exist yet, since some tests call this before the store has written
  // anything, and ofstream does not create folders.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream is closed at the end of this statement, so the text has been handed to
  // the file before the caller goes on to read it.
  std::ofstream(path) << text;
}

// Runs `work` in child processes, all at once, and waits for them; each child
// exits with 0 when its work returned true.
void runInChildProcesses(int count, const std::function<bool(int)> &work) {
  // The ASSERT macros return from the enclosing function, which must therefore return void; a
  // failure here ends this helper but not the calling test.
  std::vector<pid_t> children;
  for (int index = 0; index < count; ++index) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running destructors or exit handlers and without flushing
    // inherited stdio buffers. A plain return would let the child carry on with the rest of the
    // test as a second copy of it.
    if (child == 0) _exit(work(index) ? 0 : 1);
    children.push_back(child);
  }
  // Waiting starts after the last fork, so that the children can overlap; waiting inside the first
  // loop would run them one after another.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal is caught
    // by WIFEXITED first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(PreferencesStore, StoresStringsInOneJSONFilePerDomain) {
  ScopedConfigurationHome home;
  EXPECT_EQ(PreferencesFilePath(kDomain),
            (home.path() / "ardix" / "PRODUCT_BUNDLE_IDENTIFIER.json").string());
  // Nothing has been written yet, so this covers a read with no store file at all.
  EXPECT_FALSE(CopyPreferenceValue("previewType", kDomain).has_value());

  ASSERT_TRUE(SetPreferenceValue("previewType", "-4", kDomain));
  // The non-ASCII letter checks the conversion from UTF-8 on the way in to UTF-16 on the way out.
  ASSERT_TRUE(SetPreferenceValue("otherFolder", "~/Documents/Färg", kDomain));
  EXPECT_EQ(CopyPreferenceValue("previewType", kDomain), std::u16string(u"-4"));
  EXPECT_EQ(CopyPreferenceValue("otherFolder", kDomain), std::u16string(u"~/Documents/Färg"));
  EXPECT_FALSE(CopyPreferenceValue("previewType", "another.domain").has_value());

  std::ifstream file(PreferencesFilePath(kDomain));
  nlohmann::json document = nlohmann::json::parse(file);
  // The value must still be the JSON string "-4" and not the number -4, although the text looks
  // numeric.
  EXPECT_EQ(document["previewType"], "-4");
  EXPECT_EQ(document["otherFolder"], "~/Documents/Färg");
}

TEST(PreferencesStore, ValuesOfOtherTypesReadAsDecimalTextOrNothing) {
  ScopedConfigurationHome home;
  writeStoreFile(R"({"integer": 42, "negative": -7, "real": 2.5, "yes": true, "no": false,
                     "list": [1], "object": {}, "nothing": null})");
  EXPECT_EQ(CopyPreferenceValue("integer", kDomain), std::u16string(u"42"));
  EXPECT_EQ(CopyPreferenceValue("negative", kDomain), std::u16string(u"-7"));
  EXPECT_EQ(CopyPreferenceValue("real", kDomain), std::u16string(u"2.5"));
  EXPECT_EQ(CopyPreferenceValue("yes", kDomain), std::u16string(u"1"));
  EXPECT_EQ(CopyPreferenceValue("no", kDomain), std::u16string(u"0"));
  for (const char *key : {"list", "object", "nothing"}) {
    EXPECT_FALSE(CopyPreferenceValue(key, kDomain).has_value()) << key;
  }
}

TEST(PreferencesStore, MalformedFileReadsAsEmptyAndIsReplacedByTheNextWrite) {
  ScopedConfigurationHome home;
  // A cut-off object, a valid document whose top level is a list, bytes that are not UTF-8, and an
  // empty file. Each replaces the one before, and the empty file is what the write after the loop
  // meets.
  for (const char *text : {"{\"broken\": ", "[1, 2]", "\xFF\xFE", ""}) {
    writeStoreFile(text);
    EXPECT_FALSE(CopyPreferenceValue("broken", kDomain).has_value()) << text;
  }
  ASSERT_TRUE(SetPreferenceValue("replace", "1", kDomain));
  EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"1"));
}

TEST(PreferencesStore, UnreadableFileIsRenamedAsideBeforeTheNextWrite) {
  ScopedConfigurationHome home;
  const std::string path = PreferencesFilePath(kDomain);
  writeStoreFile("{\"kept\": ");
  ASSERT_TRUE(SetPreferenceValue("first", "1", kDomain));
  // This overwrites the good document holding "first", which is why that key is gone at the end
  // while "second" remains.
  writeStoreFile("[\"second\"]");
  ASSERT_TRUE(SetPreferenceTypedValue("second", PreferenceValue(int64_t{2}), kDomain));
  std::ifstream first(path + ".unreadable");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "{\"kept\": ");
  // The plain name was taken by the first rename, so the second file gets the suffix "-1" and the
  // earlier one keeps its content.
  std::ifstream second(path + ".unreadable-1");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "[\"second\"]");
  EXPECT_FALSE(CopyPreferenceValue("first", kDomain).has_value());
  EXPECT_EQ(CopyPreferenceTypedValue("second", kDomain), PreferenceValue(int64_t{2}));
}

TEST(PreferencesStore, TypedValuesKeepTheirTypeAndKeysAndDomainsCanBeRemoved) {
  ScopedConfigurationHome home;
  // The integer is -(2^53 + 1), which a double cannot hold: a detour through double would give
  // -9007199254740992 and fail the comparison.
  const std::vector<std::pair<std::string, PreferenceValue>> values = {
      {"bool", PreferenceValue(true)},
      {"integer", PreferenceValue(int64_t{-9007199254740993})},
      {"real", PreferenceValue(0.8)},
      {"text", PreferenceValue(std::string("#FFFFFFFF"))},
  };
  for (const auto &[key, value] : values) ASSERT_TRUE(SetPreferenceTypedValue(key, value, kDomain));
  // JSON has no notation for NaN, so the write must fail and leave no key behind; the count of
  // keys further down relies on that.
  EXPECT_FALSE(SetPreferenceTypedValue("nan", PreferenceValue(std::nan("")), kDomain));
  for (const auto &[key, value] : values)
    EXPECT_EQ(CopyPreferenceTypedValue(key, kDomain), value) << key;
  EXPECT_EQ(CopyPreferenceValue("bool", kDomain), std::u16string(u"1"));

  ASSERT_TRUE(RemovePreferenceValue("bool", kDomain));
  // Removing a key that was never there succeeds, because the result tells whether the key is
  // absent afterwards and not whether something was deleted.
  ASSERT_TRUE(RemovePreferenceValue("absent", kDomain));
  EXPECT_FALSE(CopyPreferenceTypedValue("bool", kDomain).has_value());
  std::ifstream file(PreferencesFilePath(kDomain));
  nlohmann::json document = nlohmann::json::parse(file);
  // Four values were stored and "bool" was removed, which leaves three; a stored "nan" or a trace
  // of "absent" would raise the count.
  EXPECT_EQ(document.size(), 3u);
  EXPECT_TRUE(document["integer"].is_number_integer());

  ASSERT_TRUE(RemovePreferenceDomain(kDomain));
  EXPECT_FALSE(std::filesystem::exists(PreferencesFilePath(kDomain)));
  EXPECT_FALSE(CopyPreferenceTypedValue("text", kDomain).has_value());
  writeStoreFile(R"({"huge": 18446744073709551615, "list": [1]})");
  // The stored number is 2^64 - 1, above the int64_t maximum of 2^63 - 1, so it comes back as a
  // double. The literal here rounds to the same double, 2^64.
  EXPECT_EQ(CopyPreferenceTypedValue("huge", kDomain), PreferenceValue(18446744073709551615.0));
  EXPECT_FALSE(CopyPreferenceTypedValue("list", kDomain).has_value());
}

TEST(PreferencesStore, TextThatIsNotUTF8IsStoredWithReplacementCharacters) {
  ScopedConfigurationHome home;
  // The literal is split because "b" is a hexadecimal digit: written in one piece, the escape
  // would be read as \xFFb instead of the byte FF followed by a letter.
  ASSERT_TRUE(SetPreferenceValue("soundfile",
                                 "a\xFF"
                                 "b",
                                 kDomain));
  EXPECT_EQ(CopyPreferenceValue("soundfile", kDomain), std::u16string(u"a\uFFFDb"));
}

// The inode of the store file: every write replaces the file with a new one.
ino_t storeFileInode() {
  struct stat status {};
  // With no file the result is 0, so two calls without a file compare equal. Across one write the
  // numbers are sure to differ when the file is replaced, since the old file still exists while
  // the new one is created.
  if (stat(PreferencesFilePath(kDomain).c_str(), &status) != 0) return 0;
  return status.st_ino;
}

TEST(PreferencesStore, StoringTheValueTheFileHoldsLeavesTheFileAlone) {
  ScopedConfigurationHome home;
  struct Case {
    const char *name;
    PreferenceValue first;
    PreferenceValue second;
    bool rewritten;
  };
  // The last three rows change the type but keep a look-alike value. 3 and 3.0 are equal as
  // numbers, yet are written differently, so a purely numeric comparison would wrongly skip that
  // write.
  const std::vector<Case> cases = {
      {"same text", PreferenceValue(std::string("3")), PreferenceValue(std::string("3")), false},
      {"same integer", PreferenceValue(int64_t{3}), PreferenceValue(int64_t{3}), false},
      {"same real", PreferenceValue(0.5), PreferenceValue(0.5), false},
      {"same boolean", PreferenceValue(false), PreferenceValue(false), false},
      {"other value", PreferenceValue(int64_t{3}), PreferenceValue(int64_t{4}), true},
      {"integer to real", PreferenceValue(int64_t{3}), PreferenceValue(3.0), true},
      {"text to integer", PreferenceValue(std::string("3")), PreferenceValue(int64_t{3}), true},
      {"integer to boolean", PreferenceValue(int64_t{1}), PreferenceValue(true), true},
  };
  for (const Case &item : cases) {
    ASSERT_TRUE(SetPreferenceTypedValue("value", item.first, kDomain)) << item.name;
    // Taken between the two writes, so that the comparison covers the second one alone; the first
    // may or may not replace what the previous case left.
    const ino_t before = storeFileInode();
    ASSERT_TRUE(SetPreferenceTypedValue("value", item.second, kDomain)) << item.name;
    EXPECT_EQ(storeFileInode() != before, item.rewritten) << item.name;
    // Variants are equal only when they hold the same alternative, so this also tells 3 from 3.0
    // and 1 from true.
    EXPECT_EQ(CopyPreferenceTypedValue("value", kDomain), item.second) << item.name;
  }

  // The text setter likewise.
  ASSERT_TRUE(SetPreferenceValue("previewType", "7", kDomain));
  ino_t before = storeFileInode();
  ASSERT_TRUE(SetPreferenceValue("previewType", "7", kDomain));
  EXPECT_EQ(storeFileInode(), before);

  // Another process's change is seen even where reads take a kept copy: the
  // value this process read before is written again.
  const PreferencesReadTogether together;
  // Fixes the kept copy at "7" before the child stores "8". Comparing the next write with that
  // copy would find "7" unchanged and leave the child's "8" in the file.
  EXPECT_EQ(CopyPreferenceValue("previewType", kDomain), std::u16string(u"7"));
  runInChildProcesses(1, [](int) { return SetPreferenceValue("previewType", "8", kDomain); });
  ASSERT_TRUE(SetPreferenceValue("previewType", "7", kDomain));
  // The file is parsed directly because a read inside the scope could be answered from the kept
  // copy, which would show "7" either way.
  std::ifstream file(PreferencesFilePath(kDomain));
  EXPECT_EQ(nlohmann::json::parse(file)["previewType"], "7");
}

TEST(PreferencesStore, SeesWritesOfOtherProcesses) {
  ScopedConfigurationHome home;
  ASSERT_TRUE(SetPreferenceValue("replace", "1", kDomain));
  // This read fills the in-process copy, so the later one has to notice that it is stale. Both
  // documents have the same length, so the file size alone would not reveal the change.
  EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"1"));
  runInChildProcesses(1, [](int) { return SetPreferenceValue("replace", "0", kDomain); });
  EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"0"));
}

TEST(PreferencesStore, ValuesReadTogetherComeFromOneVersionOfTheFile) {
  ScopedConfigurationHome home;
  ASSERT_TRUE(SetPreferenceValue("replace", "1", kDomain));
  {
    const PreferencesReadTogether together;
    EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"1"));
    runInChildProcesses(1, [](int) { return SetPreferenceValue("replace", "0", kDomain); });
    {
      // Neither opening nor closing an inner scope may cause a fresh look at the file; the read
      // after this block checks the closing.
      const PreferencesReadTogether nested;
      EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"1"));
    }
    EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"1"));
    // This process's own writes and a dropped copy are seen at once.
    ASSERT_TRUE(SetPreferenceValue("own", "2", kDomain));
    EXPECT_EQ(CopyPreferenceValue("own", kDomain), std::u16string(u"2"));
    // Writing "own" re-read the document, so the refreshed copy also brings in the child's "0" for
    // a key this process did not touch.
    EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"0"));
    runInChildProcesses(1, [](int) { return SetPreferenceValue("replace", "3", kDomain); });
    // Dropping the copy takes effect even inside a scope: the next read loads the file and finds
    // "3".
    ASSERT_TRUE(SynchronizePreferences(kDomain));
    EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"3"));
  }
  runInChildProcesses(1, [](int) { return SetPreferenceValue("replace", "4", kDomain); });
  // With the outermost scope gone, reads look at the file again without any explicit
  // synchronisation.
  EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"4"));
}

// Where a domain's file lies is found once for values read together: a
// configuration home changed meanwhile is followed from the end of the
// outermost scope on.
TEST(PreferencesStore, ValuesReadTogetherComeFromOneStoreFile) {
  ScopedConfigurationHome first;
  ASSERT_TRUE(SetPreferenceValue("replace", "1", kDomain));
  // Held in an optional so that the scope can be ended by reset while the second configuration
  // home is still in force.
  std::optional<PreferencesReadTogether> together;
  together.emplace();
  EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"1"));
  ScopedConfigurationHome second;
  // The write follows the changed environment into the second home, while reads in the scope stay
  // with the first home's file and still give "1". The read after the reset finds this "2".
  ASSERT_TRUE(SetPreferenceValue("replace", "2", kDomain));
  EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"1"));
  EXPECT_FALSE(CopyPreferenceValue("replace", "another.domain").has_value());
  together.reset();
  EXPECT_EQ(CopyPreferenceValue("replace", kDomain), std::u16string(u"2"));
}

TEST(PreferencesStore, ConcurrentWritersInSeveralProcessesKeepEveryKey) {
  ScopedConfigurationHome home;
  constexpr int kWriters = 4;
  constexpr int kKeysEach = 20;
  // Each child writes its own keys, such as "key2-13", so none overwrites another's. A missing one
  // of the 80 means that a writer replaced the document with a version that lacked it.
  runInChildProcesses(kWriters, [](int writer) {
    for (int index = 0; index < kKeysEach; ++index) {
      std::string key = "key" + std::to_string(writer) + "-" + std::to_string(index);
      if (!SetPreferenceValue(key, std::to_string(index), kDomain)) return false;
    }
    return true;
  });
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int index = 0; index < kKeysEach; ++index) {
      std::string key = "key" + std::to_string(writer) + "-" + std::to_string(index);
      std::optional<std::u16string> value = CopyPreferenceValue(key, kDomain);
      ASSERT_TRUE(value.has_value()) << key;
      EXPECT_EQ(value->size(), std::to_string(index).size());
    }
  }
  // No temporary file is left behind.
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(home.path() / "ardix")) {
    (void)entry;
    ++files;
  }
  // A leftover temporary file, or a document renamed aside as unreadable during the race, would
  // raise this count.
  EXPECT_EQ(files, 2);  // the document and its lock file
}

TEST(PreferencesStore, DomainsThatCannotBeFileNamesAreRefused) {
  ScopedConfigurationHome home;
  // "../escape" and "a/b" would otherwise name files outside the store's own folder or in a
  // subfolder of it.
  for (const char *domain : {"", ".", "..", "../escape", "a/b"}) {
    EXPECT_EQ(PreferencesFilePath(domain), "") << domain;
    EXPECT_FALSE(SetPreferenceValue("key", "value", domain)) << domain;
    EXPECT_FALSE(CopyPreferenceValue("key", domain).has_value()) << domain;
  }
  // The refusal has to come before any folder is created.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "ardix"));
}

// Reads the document from disk, past the in-process copy. Parsing throws when the file is missing
// or malformed, which fails the test.
nlohmann::json documentOf(const std::string &domain) {
  std::ifstream file(PreferencesFilePath(domain));
  return nlohmann::json::parse(file);
}

TEST(PreferencesStore, ImportTakesOverAFormerStoreOnceAndKeepsIt) {
  ScopedConfigurationHome home;
  constexpr const char *kNew = "com.norvane.ardix";
  // "previews" exists only here, "otherFolder" is also set in the new store, and "inklimit" is a
  // real number that must not turn into text when copied.
  writeStoreFile(R"({"previews": "2", "otherFolder": "/srv/out", "inklimit": 280.5})");
  ASSERT_TRUE(SetPreferenceValue("otherFolder", "/srv/mine", kNew));
  ASSERT_TRUE(SetPreferenceValue("appKey", "kept", kNew));
  const std::string former = PreferencesFilePath(kDomain);
  std::ifstream formerFile(former);
  // Kept from before the import so that the former file can be compared byte for byte afterwards.
  const std::string formerText(std::istreambuf_iterator<char>(formerFile), {});

  EXPECT_TRUE(ImportPreferenceDomain(kDomain, kNew));
  // What the new store held wins; what it lacked comes from the former one.
  EXPECT_EQ(documentOf(kNew), nlohmann::json::parse(R"({"previews": "2", "otherFolder": "/srv/mine",
                                                        "appKey": "kept", "inklimit": 280.5})"));
  EXPECT_EQ(CopyPreferenceValue("previews", kNew), std::u16string(u"2"));
  std::ifstream formerAfter(former);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(formerAfter), {}), formerText);
  EXPECT_TRUE(std::filesystem::exists(former + ".copied-to-com.norvane.ardix"));

  // Once only: a key removed afterwards, or a reset store, stays so.
  ASSERT_TRUE(RemovePreferenceValue("previews", kNew));
  // The call succeeds because there is nothing left to do, and the removed key stays away.
  EXPECT_TRUE(ImportPreferenceDomain(kDomain, kNew));
  EXPECT_FALSE(CopyPreferenceValue("previews", kNew).has_value());
  // Deletes the new store's file, but the marker lies beside the former file and survives, so the
  // next import does not recreate the store.
  ASSERT_TRUE(RemovePreferenceDomain(kNew));
  EXPECT_TRUE(ImportPreferenceDomain(kDomain, kNew));
  EXPECT_FALSE(std::filesystem::exists(PreferencesFilePath(kNew)));

  // Each domain takes the former values over for itself.
  EXPECT_TRUE(ImportPreferenceDomain(kDomain, "com.norvane.belvo"));
  EXPECT_EQ(CopyPreferenceValue("otherFolder", "com.norvane.belvo"), std::u16string(u"/srv/out"));
}

TEST(PreferencesStore, ImportWithoutAReadableFormerStoreChangesNothing) {
  ScopedConfigurationHome home;
  constexpr const char *kNew = "com.norvane.ardix";
  // No former store: nothing is written, nothing is marked.
  EXPECT_TRUE(ImportPreferenceDomain(kDomain, kNew));
  EXPECT_FALSE(std::filesystem::exists(PreferencesFilePath(kNew)));

  // A former store that is not a document is left as it is and tried again later.
  writeStoreFile("{\"previews\": ");
  ASSERT_TRUE(SetPreferenceValue("appKey", "kept", kNew));
  EXPECT_FALSE(ImportPreferenceDomain(kDomain, kNew));
  EXPECT_EQ(documentOf(kNew), nlohmann::json::parse(R"({"appKey": "kept"})"));
  // A marker left after the failed attempt would make the later import, once the former file is
  // readable, copy nothing.
  EXPECT_FALSE(std::filesystem::exists(PreferencesFilePath(kDomain) + ".copied-to-" + kNew));
  // Only a write to a store renames its unreadable file; an import reads the former store and must
  // leave it under its own name.
  EXPECT_FALSE(std::filesystem::exists(PreferencesFilePath(kDomain) + ".unreadable"));
  writeStoreFile(R"({"previews": "-1"})");
  EXPECT_TRUE(ImportPreferenceDomain(kDomain, kNew));
  EXPECT_EQ(CopyPreferenceValue("previews", kNew), std::u16string(u"-1"));

  // Importing a domain into itself counts as done, whereas a target that cannot name a file is a
  // failure.
  EXPECT_TRUE(ImportPreferenceDomain(kDomain, kDomain));
  EXPECT_FALSE(ImportPreferenceDomain(kDomain, "a/b"));
}

TEST(PreferencesStore, RelativeConfigurationHomeFallsBackToHome) {
  ardix::testing::TemporaryDirectory home;
  ardix::testing::ScopedEnvironmentVariable homeVariable("HOME", home.path().c_str());
  // A relative folder would depend on the working directory, so the path is expected to come from
  // HOME as if this variable were not set.
  ardix::testing::ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(PreferencesFilePath(kDomain),
            (home.path() / ".config" / "ardix" / "PRODUCT_BUNDLE_IDENTIFIER.json").string());
}

}  // namespace
}  // namespace ardix::platform
