#pragma once

// Where a hyperlink or bookmark leads: a page, a URL, a page of another
// document or a text anchor in a story. Kept in the document's
// hyperlinkDestinations list.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// Destination kinds; other values are kept as given.
enum VKHyperlinkDestinationKind : int32_t {
  kVKDestinationPage = 0,
  kVKDestinationText = 1,
  kVKDestinationURL = 2,
  kVKDestinationExternalPage = 3,
};

// A view coordinate that is not given.
constexpr double kVKUnsetViewCoordinate = 1e256;

struct VKHyperlinkDestinationRec {
  int32_t kind = 0;    // a VKHyperlinkDestinationKind
  int32_t ownID = 0;   // the destination's id, which bookmarks refer to
  int32_t source = 0;  // the hyperlink's Source for made destinations
  int32_t Hidden = 0;
  int32_t DestinationUniqueKey = 0;  // for PDF bookmarks: the page index + 1
  int32_t anchorKey = 0;             // a text destination's anchor id
  VKRef<VKString> Name;
  VKRef<VKString> DestinationURL;
  // A text destination's paragraph flag (non-zero: a ParagraphDestination).
  // Only readers that know a destination is a paragraph set it.
  int32_t paragraphFlag = 0;
  // The first is a value the source file stores with the destination, the
  // second the number a made destination gets.
  int32_t values[2] = {};
  int32_t DestinationPage = 0;  // page id
  double ViewPercentage = 0;    // 1.0 = 100 %
  int32_t viewValue = 0;
  double viewBounds[4] = {};  // kVKUnsetViewCoordinate when not given
  int32_t ViewSetting = 0;
  int32_t values2[2] = {};
  // 1 when the name was not set by hand (IDML NameManually other than "true").
  int32_t NameManually = 0;
};

class VKHyperlinkDestination : public VKModelObject<VKHyperlinkDestinationRec> {
 protected:
  ~VKHyperlinkDestination() override = default;
};
