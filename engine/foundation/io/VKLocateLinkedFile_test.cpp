#include "engine/foundation/io/VKLocateLinkedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKCString.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

// A tree standing for /New (the folder above the document) with the document
// in /New/Job.
class VKLocateLinkedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path() / "New";
    fs::create_directories(root_ / "Job" / "Links" / "Deeper");
    fs::create_directories(root_ / "Job" / "Art");
    document_ =
        VKRef<VKFilePath>::adopt(new VKFilePath((root_ / "Job" / "doc.qxp").c_str(), false, false));
  }

  static void place(const fs::path &path) { std::ofstream(path) << "x"; }

  // Locates the link and gives the result's text, "<not found>" when false.
  std::string locate(const std::u16string &linkText) {
    VKUniStr1024 link;
    VKUniStrSetChars(&link, linkText.data(), static_cast<int64_t>(linkText.size()));
    if (!VKLocateLinkedFile(document_.get(), &link)) {
      EXPECT_EQ(std::u16string(link.units, link.count), linkText)
          << "a link not found stays as it was";
      return "<not found>";
    }
    char text[kVKCStringBufferSize];
    VKUniStrToUTF8(&link, text);
    return text;
  }

  ardix::testing::TemporaryDirectory folder_;
  fs::path root_;
  VKRef<VKFilePath> document_;
};

TEST_F(VKLocateLinkedFileTest, SearchesInOrder) {
  const std::u16string link = u"file:/Old/Place/pic.tif";
  EXPECT_EQ(locate(link), "<not found>");

  place(root_ / "Job" / "Links" / "Deeper" / "pic.tif");
  EXPECT_EQ(locate(link), "<not found>") << "only direct sub-folders are searched";

  place(root_ / "Job" / "Links" / "pic.tif");
  EXPECT_EQ(locate(link), "file:" + (root_ / "Job" / "Links" / "pic.tif").string());
  place(root_ / "Job" / "Art" / "pic.tif");
  EXPECT_EQ(locate(link), "file:" + (root_ / "Job" / "Art" / "pic.tif").string())
      << "sub-folders in name order";

  place(root_ / "pic.tif");
  EXPECT_EQ(locate(link), "file:" + (root_ / "pic.tif").string());
  place(root_ / "Job" / "pic.tif");
  EXPECT_EQ(locate(link), "file:" + (root_ / "Job" / "pic.tif").string());

  // The prefix comes back in lower case; a link without one gets none.
  EXPECT_EQ(locate(u"FILE:/Old/pic.tif"), "file:" + (root_ / "Job" / "pic.tif").string());
  EXPECT_EQ(locate(u"/Old/pic.tif"), (root_ / "Job" / "pic.tif").string());
}

TEST_F(VKLocateLinkedFileTest, KeepsLinksThatExistAndSkipsLinksAndFinderFiles) {
  place(root_ / "Job" / "Art" / "here.tif");
  const std::string existing = (root_ / "Job" / "Art" / "here.tif").string();
  EXPECT_EQ(locate(std::u16string(existing.begin(), existing.end())), existing);
  EXPECT_EQ(locate(u""), "<not found>");

  // Symbolic links to folders and an entry named .DS_Store are not searched.
  fs::create_directories(folder_.path() / "Elsewhere");
  place(folder_.path() / "Elsewhere" / "linked.tif");
  fs::create_directory_symlink(folder_.path() / "Elsewhere", root_ / "Job" / "Alias");
  fs::create_directories(root_ / "Job" / ".DS_Store");
  place(root_ / "Job" / ".DS_Store" / "linked.tif");
  EXPECT_EQ(locate(u"/Old/linked.tif"), "<not found>");
}

// A relative link is the document's: a file of that path in the working
// directory (a decoy here) is not its file; the link is looked for as it
// stands from the document's folder, then by its name as any link is.
TEST_F(VKLocateLinkedFileTest, RelativeLinksAreTheDocumentsNotTheWorkingDirectorys) {
  const fs::path work = folder_.path() / "Work";
  fs::create_directories(work / "Art");
  place(work / "pic.tif");
  place(work / "Art" / "pic.tif");
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  EXPECT_EQ(locate(u"pic.tif"), "<not found>");
  EXPECT_EQ(locate(u"Art/pic.tif"), "<not found>");
  EXPECT_EQ(locate(u"file:pic.tif"), "<not found>");

  place(root_ / "Job" / "pic.tif");
  place(root_ / "Job" / "Art" / "pic.tif");
  EXPECT_EQ(locate(u"pic.tif"), (root_ / "Job" / "pic.tif").string());
  EXPECT_EQ(locate(u"file:pic.tif"), "file:" + (root_ / "Job" / "pic.tif").string());
  EXPECT_EQ(locate(u"Art/pic.tif"), (root_ / "Job" / "Art" / "pic.tif").string())
      << "the path as it stands comes before the name search";
  fs::current_path(previous);
}

}  // namespace
