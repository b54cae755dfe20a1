// Cloud-library manifests, their lookups and the library manager.

#include "platform/cloud_library/CCLibrary.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/cloud_library/CCLibraryManager.h"

namespace {

using ardix::platform::CCLibraryManager;
using ardix::platform::CCLibraryStruct;
using ardix::platform::CCUUID;
using Json = nlohmann::json;

// These ids tie the sample manifest together: the library holds the group, the group holds the
// element, the element has the component, and the component's id is the key to the stored file
// name.
constexpr const char *kLibrary = "0b6f1ad2-0b9c-4f3e-9e40-5a2d1c3b4e5f";
constexpr const char *kGroup = "11111111-2222-3333-4444-555555555555";
constexpr const char *kElement = "a1b2c3d4-e5f6-4711-8899-aabbccddeeff";
constexpr const char *kComponent = "c0c0c0c0-1234-5678-9abc-def012345678";

// Dereferences the result unchecked, so it is meant for texts known to parse; malformed ones go to
// CCUUID::parse directly.
CCUUID uuid(const char *text) { return *CCUUID::parse(text); }

// A null name or componentName leaves the key out rather than writing a JSON null. The object also
// serves as a complete "image" value in the strictness test.
Json element(const char *id, const char *name, const char *componentName) {
  Json component = {{"id", kComponent}, {"path", "renditions/1"}};
  if (componentName != nullptr) component["name"] = componentName;
  Json object = {{"id", id},
                 {"library#created", 631152000.5},
                 {"library#modified", 631152001},
                 {"type", "application/vnd.adobe.element.image+dcx"},
                 {"components", Json::array({component})}};
  if (name != nullptr) object["name"] = name;
  return object;
}

// The valid starting point, built afresh on each call so that a test can alter it freely. Its one
// element resolves to "4f2a.png" through kComponent and is shown as "Logo.png", from its own name
// and the extension of "logo.png".
Json manifest() {
  return {{"id", kLibrary},
          {"library#version", 3},
          {"name", "Brand"},
          {"library#created", 631152000},
          {"library#modified", 631152001},
          {"manifest-format-version", 6},
          {"type", "application/vnd.adobe.library+dcx"},
          {"state", "unmodified"},
          {"children",
           Json::array({{{"id", kGroup},
                         {"name", "images"},
                         {"children", Json::array({element(kElement, "Logo", "logo.png")})}}})},
          {"local", {{"version", 1}, {"copyOnWrite#storageIds", {{kComponent, "4f2a.png"}}}}}};
}

// Both helpers return references into the given manifest, so assignments and erasures change it in
// place. They go by position: once a group is inserted at the front, they no longer reach the
// element of the original one.
Json &firstElement(Json &m) { return m["children"][0]["children"][0]; }
Json &firstComponent(Json &m) { return firstElement(m)["components"][0]; }

// Each row makes one change to a fresh manifest, so a wrong outcome points to that change alone.
// The rows separate optional keys, which may be missing or null, from required ones, and whole
// numbers such as 2.0 from fractions such as 1.5.
TEST(CCLibraryRecords, DecodingIsStrict) {
  struct Case {
    // Printed when the row fails; the rows have no other label.
    const char *what;
    std::function<void(Json &)> change;
    bool decodes;
  } cases[] = {
      {"as written", [](Json &) {}, true},
      {"element without type", [](Json &m) { firstElement(m).erase("type"); }, false},
      {"element without created", [](Json &m) { firstElement(m).erase("library#created"); }, false},
      {"element without modified", [](Json &m) { firstElement(m).erase("library#modified"); },
       false},
      {"element without name", [](Json &m) { firstElement(m).erase("name"); }, true},
      {"element name null", [](Json &m) { firstElement(m)["name"] = nullptr; }, true},
      {"created as a string", [](Json &m) { firstElement(m)["library#created"] = "2020-01-01"; },
       false},
      {"created in milliseconds", [](Json &m) { m["library#created"] = 1589368871000000LL; }, true},
      {"group without name", [](Json &m) { m["children"][0].erase("name"); }, false},
      {"group without children", [](Json &m) { m["children"][0].erase("children"); }, true},
      {"group children null", [](Json &m) { m["children"][0]["children"] = nullptr; }, true},
      {"group children empty", [](Json &m) { m["children"][0]["children"] = Json::array(); }, true},
      {"group child not an object",
       [](Json &m) { m["children"][0]["children"] = Json::array({1}); }, false},
      {"component path a number", [](Json &m) { firstComponent(m)["path"] = 5; }, false},
      {"component without name and path",
       [](Json &m) {
         // Both keys are optional in a component, unlike its id, so the record must decode without
         // them.
         firstComponent(m).erase("name");
         firstComponent(m).erase("path");
       },
       true},
      {"component image null", [](Json &m) { firstComponent(m)["image"] = nullptr; }, true},
      {"component image empty", [](Json &m) { firstComponent(m)["image"] = Json::object(); },
       false},
      {"component image complete",
       [](Json &m) { firstComponent(m)["image"] = element(kElement, "x", "y.png"); }, true},
      {"id in capitals",
       [](Json &m) { firstElement(m)["id"] = "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF"; }, true},
      {"id not a UUID",
       [](Json &m) { firstElement(m)["id"] = "a1b2c3d4e5f6-4711-8899-aabbccddeeff0"; }, false},
      {"id a number", [](Json &m) { firstElement(m)["id"] = 7; }, false},
      {"key in other case",
       [](Json &m) {
         // The value is copied under the capitalised key before the proper one goes. The data is
         // thus still present, and only the case of the key can make decoding fail.
         firstElement(m)["Type"] = firstElement(m)["type"];
         firstElement(m).erase("type");
       },
       false},
      {"version 1.5", [](Json &m) { m["local"]["version"] = 1.5; }, false},
      {"version a string", [](Json &m) { m["local"]["version"] = "1"; }, false},
      {"version missing", [](Json &m) { m["local"].erase("version"); }, false},
      {"storage key not a UUID",
       [](Json &m) { m["local"]["copyOnWrite#storageIds"]["junk"] = "x"; }, true},
      {"storage value a number", [](Json &m) { m["local"]["copyOnWrite#storageIds"]["junk"] = 3; },
       false},
      {"storage empty", [](Json &m) { m["local"]["copyOnWrite#storageIds"] = Json::object(); },
       true},
      {"storage missing", [](Json &m) { m["local"].erase("copyOnWrite#storageIds"); }, false},
      {"storage null", [](Json &m) { m["local"]["copyOnWrite#storageIds"] = nullptr; }, false},
      {"without local", [](Json &m) { m.erase("local"); }, false},
      {"without children", [](Json &m) { m.erase("children"); }, false},
      {"library version fractional", [](Json &m) { m["library#version"] = 2.5; }, false},
      {"version above the signed range",
       [](Json &m) { m["local"]["version"] = 18446744073709551615ull; }, false},
      {"version at the top of the signed range",
       [](Json &m) { m["library#version"] = 9223372036854775807ll; }, true},
      {"version 2.0", [](Json &m) { m["local"]["version"] = 2.0; }, true},
  };
  for (const Case &test : cases) {
    Json m = manifest();
    test.change(m);
    std::string error;
    const auto library = CCLibraryStruct::decode(m.dump(), &error);
    EXPECT_EQ(library != nullptr, test.decodes) << test.what << ": " << error;
    // The error text is checked only for rows that must fail; no promise about it is tested after
    // a success.
    if (!test.decodes) {
      EXPECT_FALSE(error.empty()) << test.what;
    }
  }
  std::string error;
  // Two ways to be no manifest: text that is cut off, and valid JSON whose top level is an array
  // instead of an object.
  EXPECT_EQ(CCLibraryStruct::decode("{", &error), nullptr);
  EXPECT_EQ(CCLibraryStruct::decode("[]", &error), nullptr);

  // "image" nested beyond 32 levels is an error, not a deep recursion.
  auto nested = [](int levels) {
    // Builds from the inside out: each pass wraps the previous element as the "image" of a new
    // one, and the result then becomes the image of the manifest's component. nested(30) therefore
    // holds 31 images, within the limit of 32, and nested(40) holds 41, beyond it.
    Json m = manifest();
    Json inner = element(kElement, "x", "y.png");
    for (int i = 0; i < levels; ++i) {
      Json outer = element(kElement, "x", "y.png");
      outer["components"][0]["image"] = inner;
      inner = outer;
    }
    firstComponent(m)["image"] = inner;
    return m.dump();
  };
  EXPECT_NE(CCLibraryStruct::decode(nested(30), &error), nullptr);
  EXPECT_EQ(CCLibraryStruct::decode(nested(40), &error), nullptr);
}

TEST(CCLibraryRecords, UUIDsMatchWhateverTheirCase) {
  // Equality compares the 16 parsed bytes, so the case of the text is already gone; text() writes
  // lower case again.
  EXPECT_EQ(uuid("A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF"), uuid(kElement));
  EXPECT_EQ(uuid("A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF").text(), kElement);
  // In order: empty text, 35 characters, an underscore in place of a hyphen, a letter that is no
  // hexadecimal digit, and 37 characters.
  for (const char *bad :
       {"", "a1b2c3d4-e5f6-4711-8899-aabbccddeef", "a1b2c3d4_e5f6-4711-8899-aabbccddeeff",
        "g1b2c3d4-e5f6-4711-8899-aabbccddeeff", "a1b2c3d4-e5f6-4711-8899-aabbccddeeff0"})
    EXPECT_FALSE(CCUUID::parse(bad)) << bad;
  Json m = manifest();
  // Replaces the whole table with one key in capitals, while the component's id stays in lower
  // case. The lookup succeeds only if both are compared as parsed ids.
  m["local"]["copyOnWrite#storageIds"] = {{"C0C0C0C0-1234-5678-9ABC-DEF012345678", "upper.png"}};
  auto library = CCLibraryStruct::decode(m.dump(), nullptr);
  ASSERT_TRUE(library);
  // decode leaves the folder absent, and a file path cannot be formed without it, so the test sets
  // one. It need not exist, because the lookup does not touch the disk.
  library->directoryURL = "/lib";
  EXPECT_EQ(library->imageURLForImageId(uuid(kElement)),
            std::filesystem::path("/lib/components/upper.png"));
}

TEST(CCLibraryStruct, Lookups) {
  const char *other = "99999999-8888-7777-6666-555555555555";
  Json m = manifest();
  // The element sits in the second group as well; the first group has another.
  m["children"].push_back({{"id", kGroup},
                           {"name", "more"},
                           {"children", Json::array({element(other, "Second", "b.jpg")})}});
  // This group has no "children" key and now comes first, so the lookups have to step over an
  // absent list before they reach either element.
  m["children"].insert(m["children"].begin(), Json{{"id", kGroup}, {"name", "empty"}});
  m["local"]["copyOnWrite#storageIds"]["junk"] = "ignored";
  auto library = CCLibraryStruct::decode(m.dump(), nullptr);
  ASSERT_TRUE(library);
  EXPECT_FALSE(library->imageURLForImageId(uuid(kElement)));  // no folder yet
  // The name comes from the manifest alone, so unlike the file it is available before a folder is
  // set.
  EXPECT_EQ(library->imageNameForImageId(uuid(kElement)), "Logo.png");
  library->directoryURL = "/libs/dcx/x";
  EXPECT_EQ(library->imageURLForImageId(uuid(kElement)),
            std::filesystem::path("/libs/dcx/x/components/4f2a.png"));
  // This element is in the last group, so finding it shows that the search goes on past groups
  // that do not hold it.
  EXPECT_EQ(library->imageNameForImageId(uuid(other)), "Second.jpg");
  // kLibrary is a valid id that belongs to no element, so the lookup runs to the end and gives
  // none.
  EXPECT_FALSE(library->imageURLForImageId(uuid(kLibrary)));
  EXPECT_FALSE(library->imageNameForImageId(uuid(kLibrary)));

  // The extension is what follows the last dot: "a.b.png" gives "png". A component name without a
  // dot is taken whole, so "rendition" gives "Logo.rendition". An empty name, one of dots only, or
  // none at all leaves the element's name bare.
  struct NameCase {
    const char *component;
    const char *name;
  } names[] = {{"photo.jpeg", "Logo.jpeg"},
               {"a.b.png", "Logo.png"},
               {"rendition", "Logo.rendition"},
               {"", "Logo"},
               {"...", "Logo"},
               {nullptr, "Logo"}};
  for (const NameCase &test : names) {
    Json n = manifest();
    firstElement(n) = element(kElement, "Logo", test.component);
    auto named = CCLibraryStruct::decode(n.dump(), nullptr);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->imageNameForImageId(uuid(kElement)), test.name)
        << (test.component ? test.component : "none");
  }

  Json bare = manifest();
  // Without components there is no id to look up a stored file by, but the element still has a
  // name, shown without an extension.
  firstElement(bare).erase("components");
  auto withoutComponents = CCLibraryStruct::decode(bare.dump(), nullptr);
  withoutComponents->directoryURL = "/l";
  EXPECT_FALSE(withoutComponents->imageURLForImageId(uuid(kElement)));
  EXPECT_EQ(withoutComponents->imageNameForImageId(uuid(kElement)), "Logo");

  Json nameless = manifest();
  // An extension alone makes no display name, so an element without a name gives none even though
  // its component has one.
  firstElement(nameless).erase("name");
  EXPECT_FALSE(
      CCLibraryStruct::decode(nameless.dump(), nullptr)->imageNameForImageId(uuid(kElement)));

  // Storage names that would leave the components folder give none.
  for (const std::string &storage : std::vector<std::string>{
           "", ".", "..", "../manifest", "a/b.png", "a\\b.png", std::string("a\0b", 3)}) {
    // Only the stored name differs, and decoding must still succeed: the refusal belongs to the
    // lookup. The explicit length of 3 in the last value keeps its zero byte, which would
    // otherwise end the string after "a".
    Json s = manifest();
    s["local"]["copyOnWrite#storageIds"][kComponent] = storage;
    auto library2 = CCLibraryStruct::decode(s.dump(), nullptr);
    ASSERT_TRUE(library2);
    library2->directoryURL = "/l";
    EXPECT_FALSE(library2->imageURLForImageId(uuid(kElement))) << storage;
  }
  Json empty = manifest();
  // An empty array is a valid library without elements, unlike a missing "children" key, which the
  // strictness test rejects.
  empty["children"] = Json::array();
  auto none = CCLibraryStruct::decode(empty.dump(), nullptr);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->imageNameForImageId(uuid(kElement)));
}

// A temporary libraries folder that lives as long as the object. Managers in these tests take its
// root, so it has to outlast their reads from disk.
class LibraryFolder {
 public:
  LibraryFolder() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/ardix-cclib-XXXXXX";
    root_ = ::mkdtemp(name);
  }
  ~LibraryFolder() { std::filesystem::remove_all(root_); }
  const std::filesystem::path &root() const { return root_; }
  // Writes a manifest into account/place and gives its library folder.
  std::filesystem::path put(const std::string &account, const char *place, const std::string &text,
                            const char *library = kLibrary) {
    const std::filesystem::path folder = root_ / account / place / "dcx" / library;
    // Creates all the parents as well and accepts folders that exist, so put may be called again
    // for the same account.
    std::filesystem::create_directories(folder / "components");
    // Opening truncates, so a second put replaces the manifest. The stream is a temporary: it is
    // closed at the end of this statement, and the text is written out before a manager looks for
    // it.
    std::ofstream(folder / "manifest") << text;
    return folder;
  }

 private:
  std::filesystem::path root_;
};

// Supplies both parts that isCCPath asks for, so a test varies only the last piece of the link.
std::string link(const std::string &asset) {
  return "cclibraries:cloud-asset://cc-api-storage.adobe.io/assets/adobe-libraries/" + asset;
}

TEST(CCLibraryManager, LinksAndAccountFolders) {
  EXPECT_TRUE(CCLibraryManager::isCCPath(link("x")));
  EXPECT_FALSE(CCLibraryManager::isCCPath("cclibraries:cloud-asset://host/other/x"));
  EXPECT_FALSE(
      CCLibraryManager::isCCPath("CCLIBRARIES:CLOUD-ASSET://host/assets/adobe-libraries/x"));
  EXPECT_FALSE(CCLibraryManager::isCCPath("file:/a.png"));

  LibraryFolder folder;
  std::vector<std::string> lines;
  ardix::platform::CCSetLibraryLogSink(
      [&lines](const std::string &line) { lines.push_back(line); });
  Json collaborated = manifest();
  // Both places of one account get the same library, and the differing element names reveal which
  // was read: "Logo.png" below means that "creative_cloud" went first.
  firstElement(collaborated)["name"] = "Collaborated";
  folder.put("a_AdobeID", "collaborated", collaborated.dump());
  const std::filesystem::path library =
      folder.put("a_AdobeID", "creative_cloud", manifest().dump());
  // Neither entry is a usable account: the folder lacks the suffix, and the plain file has it but
  // can hold no manifest. The unsuccessful lookups at the end walk the whole listing and so meet
  // both.
  std::filesystem::create_directories(folder.root() / "notes");
  std::ofstream(folder.root() / "b_AdobeID") << "a file named like an account";

  CCLibraryManager manager(folder.root());
  const std::string plain = link(std::string(kLibrary) + ";node=" + kElement);
  EXPECT_EQ(manager.imageURLFromPath(plain), library / "components" / "4f2a.png");
  EXPECT_EQ(manager.imageNameFromPath(plain), "Logo.png");
  // The slash at the end leaves an empty last piece, which is dropped, so the ids are still found.
  EXPECT_EQ(manager.imageURLFromPath(plain + "/"), library / "components" / "4f2a.png");
  std::string upper =
      link("0B6F1AD2-0B9C-4F3E-9E40-5A2D1C3B4E5F;node=A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF");
  // The ids equal those already read, so this is answered from the manager's map.
  EXPECT_EQ(manager.imageNameFromPath(upper), "Logo.png");
  // The element id is taken after the last '='; here that is "value", which is no UUID.
  EXPECT_FALSE(manager.imageNameFromPath(plain + ";other=value"));
  EXPECT_FALSE(manager.imageNameFromPath(link("not-a-uuid;node=" + std::string(kElement))));
  EXPECT_FALSE(manager.imageNameFromPath("file:/x.png"));
  // A bare UUID is both ids: the library has no element with its own id.
  EXPECT_FALSE(manager.imageNameFromPath(link(kLibrary)));

  // Once read, the library is never read again.
  std::filesystem::remove_all(folder.root() / "a_AdobeID");
  EXPECT_EQ(manager.imageNameFromPath(plain), "Logo.png");
  // A library that is merely absent is no problem to report; only a manifest that cannot be read
  // or decoded is logged.
  EXPECT_TRUE(lines.empty());
  // A library that exists nowhere gives none every time.
  EXPECT_FALSE(manager.libraryWithId(uuid(kGroup)));
  EXPECT_FALSE(manager.libraryWithId(uuid(kGroup)));
  // The sink refers to the local lines and the setting is shared by the process, so it has to be
  // removed before the test returns.
  ardix::platform::CCSetLibraryLogSink({});
}

TEST(CCLibraryManager, BrokenManifestIsLoggedAndPassedOver) {
  LibraryFolder folder;
  folder.put("one_AdobeID", "creative_cloud", "{ \"id\": 5 % broken");
  folder.put("two_AdobeID", "creative_cloud", "{ \"id\": 5 % broken");
  // Whichever account the listing gives first gets the broken manifest.
  std::vector<std::string> accounts;
  // The order of a directory listing is unspecified, so it is taken from the folder itself. Both
  // accounts exist by now, and replacing one manifest adds no entry to this level.
  for (const auto &entry : std::filesystem::directory_iterator(folder.root()))
    accounts.push_back(entry.path().filename());
  ASSERT_EQ(accounts.size(), 2u);
  Json good = manifest();
  firstElement(good)["name"] = "Caf\xC3\xA9 \xE6\xBC\xA2";
  // The account listed second gets the readable manifest, so the search must pass the broken one
  // to reach it.
  folder.put(accounts[1], "creative_cloud", good.dump());

  std::vector<std::string> lines;
  ardix::platform::CCSetLibraryLogSink(
      [&lines](const std::string &line) { lines.push_back(line); });
  CCLibraryManager manager(folder.root());
  EXPECT_EQ(manager.imageNameFromPath(link(std::string(kLibrary) + ";node=" + kElement)),
            "Caf\xC3\xA9 \xE6\xBC\xA2.png");
  // One line for one broken manifest; the readable one adds none.
  ASSERT_EQ(lines.size(), 1u);
  const std::string expected =
      "Problem reading CC Library " +
      (folder.root() / accounts[0] / "creative_cloud/dcx" / kLibrary / "manifest").string() + ": ";
  // rfind from position 0 tests for a prefix. What follows it is the decoder's own wording, which
  // the test leaves open.
  EXPECT_EQ(lines[0].rfind(expected, 0), 0u) << lines[0];
  ardix::platform::CCSetLibraryLogSink({});
}

TEST(CCLibraryManager, LookupsFromManyThreads) {
  LibraryFolder folder;
  folder.put("x_AdobeID", "creative_cloud", manifest().dump());
  // Nothing is read before the threads start, so their first lookups may miss together and read
  // the same manifest side by side; later ones are served from the map.
  CCLibraryManager manager(folder.root());
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  const std::string plain = link(std::string(kLibrary) + ";node=" + kElement);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        if (manager.imageNameFromPath(plain) == "Logo.png") ++found;
      }
    });
  }
  // The threads use the manager, the link and the counter by reference, so they must all end
  // before the count is read and those locals go.
  for (std::thread &thread : threads) thread.join();
  // Eight threads with 1000 lookups each make 8000, so a single lost or wrong answer shows.
  EXPECT_EQ(found.load(), 8000);
  EXPECT_EQ(&CCLibraryManager::shared(), &CCLibraryManager::shared());
}

// Run in a child process with HOME set: the shared manager's default folder
// follows it.
TEST(CCLibraryManager, SharedManagerUsesTheHomeFolder) {
  // The variable marks the child, which runs this same test again. It leaves here with 0 for the
  // expected name or 3 for a wrong or missing one, before it could start a child of its own.
  if (const char *expected = std::getenv("ARDIX_CCLIB_CHILD_EXPECTS")) {
    const auto name = CCLibraryManager::shared().imageNameFromPath(
        link(std::string(kLibrary) + ";node=" + kElement));
    std::exit(name && *name == expected ? 0 : 3);
  }
  LibraryFolder home;
  const std::filesystem::path libs =
      home.root() / "Library/Application Support/Adobe/Creative Cloud Libraries/LIBS";
  std::filesystem::create_directories(libs);
  const std::filesystem::path account = libs / "me_AdobeID" / "creative_cloud" / "dcx" / kLibrary;
  std::filesystem::create_directories(account);
  // No "components" folder is made: the name is worked out from the manifest alone.
  std::ofstream(account / "manifest") << manifest().dump();
  // A new process is needed because the shared manager and the default folder last for the whole
  // process, and earlier tests may have settled them already. After the exec both start unset and
  // see the new HOME.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("HOME", home.root().c_str(), 1);
    ::setenv("ARDIX_CCLIB_CHILD_EXPECTS", "Logo.png", 1);
    ::execl("/proc/self/exe", "cclib-child",
            "--gtest_filter=CCLibraryManager.SharedManagerUsesTheHomeFolder",
            static_cast<char *>(nullptr));
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status, so this is ruled out before the status is read.
  // Status 4 would mean that the exec itself failed.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
