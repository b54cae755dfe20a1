#pragma once

// The clickable part of a hyperlink: the Hyperlink element together with its
// text or page-item source. Kept in the document's hyperlinkSources list.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/classes/VKModelObject.h"

// Bits of VKHyperlinkSourceRec::flags.
enum VKHyperlinkSourceFlag : uint32_t {
  kVKHyperlinkHidden = 0x1,
  kVKHyperlinkDataMergePlaceholder = 0x2,  // a data-merge image placeholder
};

// kindValue of a hyperlink read from IDML.
constexpr int32_t kVKHyperlinkReadFromIDML = 1;

struct VKHyperlinkSourceRec {
  int32_t values[2] = {};
  int32_t Source = 0;  // id of the source element; a text source matches by it
  // 1 for a hyperlink read from IDML; the hyperlink kind code (0 page, 2 URL)
  // for made hyperlinks.
  int32_t kindValue = 0;
  int32_t Self = 0;          // the hyperlink id
  int32_t targetNumber = 0;  // the target number, or a new object id
  int32_t values2[2] = {};
  int32_t storyValue = 0;  // taken from the source story when the text source is read
  uint32_t flags = 0;      // VKHyperlinkSourceFlag bits
  VKRef<VKString> Name;
  int32_t value = 0;
  int32_t sourceStory = 0;  // Self of the story that holds a text source
  int32_t start = 0;        // text positions in that story
  int32_t length = 0;       // end - start
  int32_t end = 0;
  // How many story ranges use the source as their hyperlink.
  int32_t useCount = 0;
  int32_t appliedCharacterStyle = 0;  // character style id; 0 for "n"
  // Id of the cross-reference format of a cross-reference text source; 0
  // for a plain hyperlink text source.
  int32_t AppliedFormat = 0;
  int32_t values3[2] = {};
  // The view of an InDesign source (its zoom and rectangle: top, left,
  // bottom, right), as a destination's view.
  double viewPercentage = 0;
  double viewBounds[4] = {};
  int32_t textSourceValue = 0;
  int32_t indexValue = 0;
  int32_t destinationKind = 0;
  int32_t destinationKey = 0;
  VKUniStr1024 sourceName;       // the name text of the source
  VKUniStr1024 destinationText;  // the URL or page name
  // Made from PDF: 1 for an address found in text, else the target page
  // number of the link (0 none).
  int32_t origin = 0;
  // A HyperlinkPageItemSource's page item (sourceStory is then 0).
  int32_t sourcePageItem = 0;
  // A data-merge image placeholder: its field and its page item.
  VKRef<VKString> dataMergeField;
  int32_t placeholderPageItem = 0;
};

class VKHyperlinkSource : public VKModelObject<VKHyperlinkSourceRec> {
 protected:
  ~VKHyperlinkSource() override = default;
};
