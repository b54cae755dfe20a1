#pragma once

// The reader of IDML packages (document type 3). It reads the package's parts
// in a fixed order (mimetype, designmap.xml, the resources, the stories, the
// XML parts, the metadata, the master spreads and the spreads) into the
// document's data record: it opens each part in the package file manager and
// hands it to the part's reader (IDMLDesignmapReader, IDMLFontsReader,
// IDMLGraphicReader, IDMLPreferencesReader, IDMLStylesReader,
// IDMLStoriesReader, IDMLSpreadsReader), which reads through the element layer
// (IDMLElementReader) over the pull tokenizer (IDMLTokenReader). It keeps the
// part lists of designmap.xml and the default object style names until the
// styles are read.
//
// A missing part ends the read with the part's code (256 mimetype, 512
// designmap.xml, 769 to 772 the resources, 1024 a master spread, 1280 a
// spread, 1536 a story), except XML/Tags.xml, XML/BackingStory.xml and
// META-INF/metadata.xml: packages written by other programs often leave them
// out, and nothing of the layout lives in them, so such a package still reads
// and the missing part is named in a warning of the document's error list
// (codes 1793, 1794 and 2050 are not returned).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/VKDocument.h"
#include "engine/readers/idml/IDMLDesignmapReader.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLFileMgr.h"
#include "engine/readers/idml/IDMLReadErrors.h"

class VKFilePath;
class VKInputStream;

// The first line of the mimetype entry.
inline constexpr const char *kVKIDMLMimeType = "application/vnd.adobe.indesign-idml-package";

namespace vkReader {

class IDMLReader : public VKDocument, public IDMLElementReader {
 public:
  // The reader of the package at path (either argument may be null), with
  // reference count 1.
  static IDMLReader *create(VKFilePath *path, VKAppPreferences *preferences);

  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override;
  void adjustDefaults() override;
  int32_t read() override;
  int64_t prepareToRead() override;

  IDMLFileMgr *packageFileManager() const { return fileMgr_; }
  // The story, spread and master spread parts designmap.xml named.
  const std::vector<std::string> &storyParts() const { return designmap_.storyParts(); }
  const std::vector<std::string> &spreadParts() const { return designmap_.spreadParts(); }
  const std::vector<std::string> &masterSpreadParts() const {
    return designmap_.masterSpreadParts();
  }

  // Part readers; each finds its part open in the file manager.
  int32_t readMimetype();
  int32_t checkMimetype();
  // designmap.xml, through IDMLDesignmapReader.
  int32_t readDesignmap();
  int32_t readResources();
  int32_t readStories();
  int32_t readXMLParts();
  int32_t readMetadata();
  int32_t readMetadataText();
  int32_t readMasterSpreads();
  int32_t readSpreads();
  int32_t readSpreadParts(const std::vector<std::string> &names, bool master);
  // Reads one part held in memory with the reader its name selects (one of
  // the part names of a package); the fuzz target's entry. -3 for an
  // unknown name.
  int32_t readPartFromBytes(const char *partName, const uint8_t *bytes, size_t count);
  // Makes bytes held by the caller the open part (they must outlive it), as
  // if an entry of that name had been opened; the tokenizer starts afresh.
  void startMemoryPart(const char *partName, const uint8_t *bytes, size_t count);

  // The names of the Language elements read, in document order.
  const std::vector<std::string> &designmapLanguages() const { return designmap_.languages(); }

  // Resources/Fonts.xml, through IDMLFontsReader.
  int32_t readFontsPart();

  // Resources/Graphic.xml, through IDMLGraphicReader.
  int32_t readGraphicPart();

  // Resources/Preferences.xml, through IDMLPreferencesReader.
  int32_t readPreferencesPart();
  // PageItemDefault's applied object style of kind (0 graphic, 1 text,
  // 2 grid) as read; it is resolved once Styles.xml is read.
  void setDefaultObjectStyleName(int32_t kind, const std::string &name) {
    defaultObjectStyleNames_[kind] = name;
  }
  // Resources/Styles.xml, through IDMLStylesReader; then the default
  // object styles above are resolved.
  int32_t readStylesPart();
  void resolveDefaultObjectStyles();

  // The story parts, XML/Tags.xml and XML/BackingStory.xml, through
  // IDMLStoriesReader.
  int32_t readStoryPart();
  int32_t readTagsPart();
  int32_t readBackingStory();

  // The master spread and spread parts designmap.xml named, in order; each
  // part through IDMLSpreadsReader.
  int32_t readSpreadPart();
  int32_t readMasterSpreadPart();

 protected:
  IDMLReader(VKFilePath *path, VKAppPreferences *preferences);
  ~IDMLReader() override;

 private:
  using PartReader = int32_t (IDMLReader::*)();
  // Opens name (missing: missingCode, or a warning and 0 when optional),
  // runs reader, closes the part and turns damaged data into -3.
  int32_t readPart(const char *name, int32_t missingCode, PartReader reader, bool optional = false);
  int32_t finishPart(int32_t result);

  VKFilePath *sourcePath_ = nullptr;  // borrowed; the base retains it
  IDMLFileMgr *fileMgr_ = nullptr;    // owned
  IDMLDesignmapReader designmap_{*this};
  // PageItemDefault's applied object styles (graphic, text, grid) as read.
  std::string defaultObjectStyleNames_[3];
};

}  // namespace vkReader
