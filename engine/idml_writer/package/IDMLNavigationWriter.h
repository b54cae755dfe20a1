#pragma once

// Writes the navigation elements of the designmap: hyperlink destinations,
// sources and hyperlinks, bookmarks and PDF comments, and finds the
// destinations other parts refer to. Touches the shared context only.

#include <cstdint>

#include "engine/idml_writer/output/IDMLPartWriter.h"

class IDMLFrameSettingWriter;

class VKBookmark;
class VKHyperlinkDestination;
class VKHyperlinkSource;
struct VKHyperlinkAppearanceRec;
struct VKHyperlinkDestinationRec;

// The IDML element kind of a hyperlink destination: page, text (paragraph
// when flagged), URL, or external page for any other kind.
const char *VKIDMLDestinationKindName(const VKHyperlinkDestinationRec &record);

class IDMLNavigationWriter : public IDMLPartWriter {
 public:
  IDMLNavigationWriter(IDMLWriterContext &context, IDMLFrameSettingWriter &frames)
      : IDMLPartWriter(context), frameWriter(frames) {}

  // Hyperlinks, bookmarks and PDF comments. These element writers give the
  // entry's write status.
  // Page destinations (urlPass 0) or URL destinations (urlPass 1).
  int32_t writeHyperlinkDestinations(int32_t urlPass);
  int32_t writeExternalPageDestinations();
  int32_t writeHyperlinkPageItemSources();
  int32_t writeHyperlinks();
  int32_t writeHyperlink(const VKHyperlinkSource *source,
                         const VKHyperlinkAppearanceRec *appearance);
  // Copies the first hyperlink whose id or destination key is key; false
  // when none.
  bool findHyperlinkByKey(int32_t key, VKHyperlinkAppearanceRec *found);
  // The first destination whose unique key (byUniqueKey 1) or id (0) is
  // key; null for key 0 or none.
  const VKHyperlinkDestination *findDestinationByKey(int32_t key, int32_t byUniqueKey);
  // A bookmark at the current depth with its nested bookmarks.
  int32_t writeBookmark(const VKBookmark *bookmark);
  int32_t writePDFCommentPageDestinations();
  int32_t writePDFCommentPageItemDestinations();
  int32_t writePDFCommentTextDestinations();
  int32_t writePDFComments();
  // The hyperlink destination with the id (also known as
  // findHyperlinkDestination); null for 0 or none.
  VKHyperlinkDestination *findHyperlinkDestinationByID(int32_t destinationID);
  // @@MEMBERS@@

  // The parts it writes through.
  IDMLFrameSettingWriter &frameWriter;
};
