#pragma once

// One family of styles (character, paragraph, table, cell or object) with
// all of its styles and style-group objects, kept by the document data
// record.
//
// The fields carry the names the model and its writers use for every
// format. An InDesign style list fills them as: rootGroupID the style that
// carries the group's default packet (279, 10434 or a nested list), noStyleID
// the root style ("[No paragraph style]", "[None]" ...), normalStyleID the
// first basic style (a style's isNormal marks the basic names), defaultStyleID
// the applied style that follows the list, and the object styles' two
// further applied ids defaultTextFrameStyleID and defaultGridStyleID.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

struct VKStylesGroupRec {
  int32_t kind = 0;         // a VKStyleKind
  int32_t rootGroupID = 0;  // the family's root style-group object
  int32_t noStyleID = 0;    // the style without formatting
  int32_t normalStyleID = 0;
  int32_t defaultStyleID = 0;  // the style new items take; of object styles, new graphic frames
  // Object styles only: the styles new text frames and new frame grids
  // take; 0 for the document's normal ones.
  int32_t defaultTextFrameStyleID = 0;
  int32_t defaultGridStyleID = 0;
  int32_t values[2] = {};
  VKRef<VKBinaryDict> styles;  // VKStyles and style-group objects by id
  VKRef<VKString> Name;
};

class VKStylesGroup : public VKModelObject<VKStylesGroupRec> {
 protected:
  ~VKStylesGroup() override = default;
};
