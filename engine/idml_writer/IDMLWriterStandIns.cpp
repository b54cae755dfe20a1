/*
 * Answers each of these calls with a fixed result, without reading the arguments or producing
 * output. The part and element writers return 0, the status for success.
 */
#include "engine/idml_writer/IDMLWriter.h"

// Parts whose writers are not part of this library yet: their entries are
// made and left empty.

int32_t IDMLWriter::writeBackingStoryAndMapping() { return 0; }

int32_t IDMLWriter::writeStories() { return 0; }

int32_t IDMLWriter::writeDesignmap() { return 0; }

int32_t IDMLWriter::writeGraphicXML() { return 0; }

int32_t IDMLWriter::writePreferences() { return 0; }

int32_t IDMLWriter::mojikumiSetCode(int32_t) { return 0; }

int32_t IDMLWriter::kinsokuSetCode(int32_t) { return 0; }

std::string IDMLWriter::numberingListName(int32_t) { return {}; }

// The one numeric answer here that is not 0.
int32_t IDMLWriter::applicationRegionCode() { return -1; }

int32_t IDMLWriter::writeGridDataInformation(const VKGridDataInformationRec *) { return 0; }

int32_t IDMLWriter::writeFootnoteOptionsObject(const VKTextFramePreferenceRec *,
                                               const VKTextFramePreferenceRec *) {
  return 0;
}

int32_t IDMLWriter::writeFormField(VKPageItem *) { return 0; }

int32_t IDMLWriter::writeGraphicClipAndProfile(VKPageItemRec *) { return 0; }

int32_t IDMLWriter::writeLink(VKLinkFileInfo *, VKObject *, VKObject *, VKString *) { return 0; }

// writeGroup passes the group's export options without testing them, so the pointer can be null
// and must be checked before it is read. It also ignores the status returned.
int32_t IDMLWriter::writeObjectExportOption(const VKObjectExportOptions *) { return 0; }
