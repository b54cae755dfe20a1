#pragma once

// Writes an engine document as an IDML package. One writer serves one
// package and conducts it: it owns the shared context (IDMLWriterContext) and
// calls the part writers in the fixed order of the package. Every byte of
// every part goes through the output primitives of IDMLPartWriter, which hand
// it to the context's IDMLOutput; that buffers the open entry's output in
// blocks of 4096 bytes.
//
// Write errors are sticky: the first failing stream write of an entry is kept
// in the output's writeStatus, and the entry's final flush reports it, so a
// part that lost bytes never counts as written.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/idml_writer/IDMLWriterContext.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/IDMLPartWriter.h"
#include "engine/model/text/VKAnchoredItems.h"

class IDMLDesignmapWriter;
class IDMLFontWriter;
class IDMLFrameSettingWriter;
class IDMLGraphicWriter;
class IDMLNavigationWriter;
class IDMLPreferenceWriter;
class IDMLSpreadWriter;
class IDMLStoryWriter;
class IDMLStyleWriter;
class IDMLSwatchWriter;
class IDMLTransparencyWriter;
class IDMLValueWriter;
class VKAppPreferences;
class VKData;
struct VKDocumentDataRec;
class VKFilePath;
struct VKHyperlinkDestinationRec;
class VKOutputStream;
class VKString;
class VKXMLTag;
class VKSpread;
class VKZipArchive;

namespace vkReader {
class VKDocument;
}

// Statuses of the writer: kIDMLStatusNoOutput and kIDMLStatusCancelled
// (output/IDMLPackageEntries.h), kIDMLStatusCannotCreate (output/IDMLOutput.h).

// Room for an XMP packet id: 31 characters and a 0.
constexpr int kIDMLPacketIdSize = 32;
// The XMP begin marker that a writer uses when it has none: U+FEFF in UTF-8.
constexpr uint32_t kIDMLDefaultContentMarker = 0xEFBBBF;

// Owns the context its part writers share; a base, so that the context is
// made before them.
struct IDMLWriterContextOwner {
  IDMLWriterContext sharedContext;
};

class IDMLWriter : public VKObject,
                   private IDMLWriterContextOwner,
                   public IDMLPartWriter,
                   public IDMLPackageEntries {
 public:
  // document is borrowed and its data record read from it; preferences is
  // retained, or made when null. A target version of 0 means
  // kIDMLVersionDefault; lower codes are raised to kIDMLVersionLowest.
  IDMLWriter(vkReader::VKDocument *document, int32_t targetVersion, VKAppPreferences *preferences);

  // Writes the package for the document read from sourcePath. A destination
  // ending in ".idml" (any case) stands for its folder; a missing folder is
  // made. suffix (a layout name, or null) is appended to the package name.
  // 0, kIDMLStatusCancelled, kIDMLStatusCannotCreate or a part's status.
  int32_t write(VKFilePath *sourcePath, VKFilePath *destination, VKString *suffix);
  // For a document read for this package alone, which nobody uses once it
  // is written: each spread's items are let go as soon as its part is
  // written, so that writing does not add to the memory reading took.
  void releaseSpreadsOnceWritten() { sharedContext.releaseWrittenSpreads = true; }
  // Sets the output folder and packagePath as write does, without making
  // the folder or writing. 0 or kIDMLStatusCannotCreate.
  int32_t preparePackagePath(VKFilePath *sourcePath, VKFilePath *destination, VKString *suffix);
  // For a document read for this package alone (releaseSpreadsOnceWritten)
  // whose reader hands over each spread once nothing read later changes it:
  // makes the spread's part now, with the state the package would give it,
  // holds it compressed until its turn in the package and lets the
  // spread's items go. The parts before the spreads must not change what
  // the spread's part names: false (nothing made) when they would, and the
  // caller hands over no later spread, which the package then writes as
  // usual. Needs preparePackagePath.
  bool writeSpreadAhead(VKSpread *spread);
  // As writeSpreadAhead, for a spread whose own part must wait for the
  // package (its pages' sections are made once the document is read): makes
  // the parts of its stories alone and keeps its items.
  bool writeStoriesAhead(VKSpread *spread);
  // Whether writeSpreadAhead made a part (the package then goes on from the
  // image files, Self values and session those parts began).
  bool wroteSpreadsAhead() const { return spreadsAheadBegun; }
  // For a package that will not be written (its document was not read to
  // the end): drops the parts written ahead and removes the files their
  // pictures were extracted to.
  void discardSpreadsAhead();
  // Sets packagePath: the source's name without its extension, the suffix
  // with path separators and control characters made "_", and ".idml".
  int32_t makePackageFileName(VKFilePath *sourcePath, VKString *suffix);
  // Writes every part in the fixed order into a temporary file beside
  // packagePath and gives it that name once all is written, or when an
  // item has the name the next free "name_1.idml", ... (packagePath then
  // names it): nothing is replaced, and a failure leaves no package.
  int32_t writePackage();
  // Adds the producer's name and Base64 version to the record's key-value
  // list, unless the list holds the producer's name already.
  void stampDocumentVersion(VKDocumentDataRec *record);
  int32_t writeCreatorStamp();
  int32_t writeCreatorStampContent();

  // Package entries.
  int32_t writeMimetype();
  int32_t writeMimetypeContent();
  int32_t writeMetaInf();
  int32_t writeMetadataXML();
  // The content of "metadata.xml" for a document XMP packet (null for none):
  // the packet up to the line after "</x:xmpmeta>", with a read-only end.
  // Reads the begin marker and packet id into xmpMarker and xmpPacketID.
  int32_t writeMetadataContent(const VKData *packet);
  // A stored packet: 10 header bytes, then the packet text.
  int32_t writeMetadataPacketPreference(const VKData *storedPacket) override;
  // The marker bytes, most significant first, leading zero bytes left out,
  // and a terminating 0; the buffer holds at least 5 bytes.
  void xmpBeginMarker(char *buffer) override;
  int32_t writeResources();
  int32_t writeTags();
  int32_t writeTagsXML();
  int32_t writeXMLTagElements();
  int32_t writeContainerXML();

  // The part writers, made with the shared context and handed the parts
  // each writes through, which are made before it: no part calls one made
  // after it.
  std::unique_ptr<IDMLFontWriter> fontWriter;
  std::unique_ptr<IDMLSwatchWriter> swatchWriter;
  std::unique_ptr<IDMLValueWriter> valueWriter;
  std::unique_ptr<IDMLTransparencyWriter> transparencyWriter;
  std::unique_ptr<IDMLFrameSettingWriter> frameWriter;
  std::unique_ptr<IDMLNavigationWriter> navigationWriter;
  std::unique_ptr<IDMLGraphicWriter> graphicWriter;
  std::unique_ptr<IDMLStyleWriter> styleWriter;
  std::unique_ptr<IDMLPreferenceWriter> preferenceWriter;
  std::unique_ptr<IDMLSpreadWriter> spreadWriter;
  std::unique_ptr<IDMLStoryWriter> storyWriter;
  std::unique_ptr<IDMLDesignmapWriter> designmapWriter;

  // The package being written.
  VKRef<VKFilePath> packagePath;
  // The error number of a package that could not be written or put in
  // place (ENOSPC for a full disk); 0: none known.
  int writeError() const { return writeError_; }
  VKRef<VKOutputStream> packageStream;
  VKRef<VKZipArchive> archive;
  // Adds a part made while the document was read to the package in its
  // turn; 0, or the status that fails the package.
  int32_t addHeldPart(IDMLWriterContext::HeldPart *part) override;
  // Written as the text of Content markers and as the XMP begin value.
  uint32_t xmpMarker = kIDMLDefaultContentMarker;
  char xmpPacketID[kIDMLPacketIdSize] = {};

  // Opens the entry folder/fileName (no folder for null), runs content and
  // flushes; the entry's status.
  int32_t writePackageEntry(const char *folder, const char *fileName, bool deflated,
                            const std::function<int32_t()> &content) override;

 protected:
  ~IDMLWriter() override;

 private:
  // The Self values the spreads written ahead wrote, set aside while the
  // parts before the spreads are written.
  IDMLSelfSet aheadSelves;
  bool spreadsAheadBegun = false;
  bool spreadsAheadStopped = false;
  bool madeOutputFolderAhead = false;
  // The swatches the colour references of the spreads written ahead were
  // made for.
  int64_t aheadSwatchCount = -1;
  // Gives the Self values of the spreads written ahead back to the package
  // before its spreads, as if written there.
  void restoreAheadSelves();
  // Makes the entry name's part with content into a held stream and holds
  // it compressed; false when it failed (the package then fails with it).
  bool holdPartAhead(const std::string &name, const std::function<int32_t()> &content,
                     IDMLWriterContext::HeldPart *part);
  // Whether parts may still be made ahead for the spread.
  bool canWriteAhead(const VKSpread *spread) const;
  // What making the first part ahead needs (the output folder, the image
  // file session); false, stopping the parts ahead, where the parts before
  // the spreads would rename a colour the parts made so far name.
  bool beginWritingAhead();
  // Writes ahead the parts of the stories whose only frame stands on the
  // spread (not in a group) and lets their text and runs go.
  void writeSpreadStoriesAhead(VKSpread *spread);
  // Lets the held parts go once their compression is over.
  void dropHeldParts();
  void writeXMLTag(const std::string &self, const std::string &name, int32_t colorID);
  void addDocumentError(int32_t type, int32_t level, int32_t errorID);

  int writeError_ = 0;  // see writeError
};
