#pragma once

// Making a new hyperlink: its source, its appearance (the Hyperlink itself)
// and its destination, each appended to the document's list, which is made
// on first use.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKDocumentDataRec;
class VKHyperlinkSource;

// The new source (borrowed: the source list holds it). kind and
// destinationKind are destination kinds (0 page, 2 URL); a targetNumber or
// number below 1 becomes the new count of sources; textSourceID 0 means a
// hyperlink without a separate text source. The source's value field
// receives number.
VKHyperlinkSource *VKAddHyperlink(VKDocumentDataRec *rec, int32_t kind, int32_t targetNumber,
                                  int32_t destinationKind, int32_t number,
                                  const VKUniStr1024 *sourceName,
                                  const VKUniStr1024 *destinationText, int32_t textSourceID,
                                  int32_t index);

// A new hyperlink made with the values of a template source, its index
// included; null for a null template. The QuarkXPress reader's copies of a
// hyperlink used again in text are numbered by their use instead ("name #2",
// "#3" ...), so it calls VKAddHyperlink with the use count as the index
// rather than this.
VKHyperlinkSource *VKAddHyperlinkFromRecord(VKDocumentDataRec *rec,
                                            const VKHyperlinkSource *templateSource);
