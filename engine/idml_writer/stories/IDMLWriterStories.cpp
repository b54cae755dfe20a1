/*
 * Writes the stories of a document, each as its own entry of the package. writeStories walks the
 * story dictionary, finishes a story and then opens an entry for it, passing a member function as
 * the callback that fills the entry. That callback takes no argument, so the story travels through
 * the member storyInWriting, which must be set before writePackageEntry is called. writeStory then
 * emits the XML in a fixed order: attributes, story preference, optional metadata, export option,
 * contents.
 */
#include <string>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/model/VKDocument.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"

namespace {

// The major version sits above the low eight bits: 11 * 256 = 2816 and 13 * 256 = 3328.
constexpr int32_t kVersion11 = 2816;
constexpr int32_t kVersion13 = 3328;

}  // namespace

int32_t IDMLWriter::writeStories() {
  const VKBinaryDict *stories = documentData ? documentData->stories : nullptr;
  if (stories == nullptr || stories->count() == 0) return 0;
  // Checked after the empty case, so a document without stories succeeds even when there is no
  // output folder.
  if (!outputFolder) return kIDMLStatusNoOutput;
  int32_t status = 0;
  // The first status other than 0 ends the loop and is returned; the stories after it are not
  // written.
  for (int64_t index = 0; index < stories->count() && status == 0; ++index) {
    if (document && document->isCancelled()) return kIDMLStatusCancelled;
    VKStory *story = dynamic_cast<VKStory *>(stories->objectAtIndex(index));
    // Skipped stories leave the status at 0. Self must not be 0 because the part's file name is
    // built from it.
    if (story == nullptr || story->record.Self == 0 ||
        (story->record.storyFlags & kVKStoryNotWritten)) {
      continue;
    }
    VKFinishStory(documentData, story);
    storyInWriting = story;
    // A part that cannot be made fails the package: its story would be
    // missing while the designmap lists it.
    status = writePackageEntry("Stories", partFileName("Story", story->record.Self).c_str(), true,
                               &IDMLWriter::writeStoryInWriting);
    storyInWriting = nullptr;
  }
  return status;
}

int32_t IDMLWriter::writeStoryInWriting() { return writeStory(storyInWriting); }

int32_t IDMLWriter::writeStory(VKStory *story) {
  if (story == nullptr) return 0;
  VKStoryRec &record = story->record;
  writeXMLDeclaration();
  beginPackageElement("Story");
  indent(1);
  beginElement("Story");
  writeObjectRefAttribute("Self", record.Self);
  writeAttribute("AppliedTOCStyle", writeTOCStyleReference(record.appliedTOCStyle));
  if (targetVersion >= kVersion11) {
    // The record holds the negative flag, so the value is inverted: a story without the flag is
    // written as true.
    writeBoolAttribute("UserText", !(record.storyFlags & kVKStoryNotUserText));
  }
  if (targetVersion >= kVersion13) {
    writeBoolAttribute("IsEndnoteStory", record.storyFlags & kVKStoryIsEndnoteStory);
  }
  if (const int32_t resource = linkResourceIdForItem(record.Self); resource != 0) {
    writeIntAttribute("LinkResourceId", resource);
  }
  const uint32_t preferenceFlags = record.storyPreference.flags;
  // The value bit counts only together with the bit that says it was given; the value bit alone is
  // written as false.
  writeBoolAttribute("TrackChanges", (preferenceFlags & kVKStoryTrackChangesGiven) &&
                                         (preferenceFlags & kVKStoryTrackChanges));
  VKString *title = record.StoryTitle.get();
  writeAttribute("StoryTitle", title && title->length() > 0
                                   ? VKEscapeIDMLString(title, kVKEscapeSet11)
                                   : std::string("$ID/"));
  writeAttribute("AppliedNamedGrid", "n");
  closeTag(false);
  // The child writers share the member depth, so it is set again before each of them and does not
  // depend on what the previous one left there.
  depth = 2;
  // A story whose options were never read (no optical margin size, which is
  // never below 0.1) takes the document's.
  const bool preferenceRead = record.storyPreference.OpticalMarginSize > 0;
  writeStoryPreference(preferenceRead ? &record.storyPreference : nullptr);
  if (record.metadata) {
    depth = 2;
    writeMetadataPacketPreference(record.metadata.get());
  }
  indent(2);
  writeString("<InCopyExportOption IncludeGraphicProxies=\"true\" IncludeAllResources=\"false\" />\n");
  depth = 2;
  writeStoryContents(story, record.segments.get());
  indent(1);
  endElement("Story");
  endPackageElement("Story");
  writeChar('\n');
  return 0;
}
