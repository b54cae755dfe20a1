/*
 * Reads a form's /Group dictionary into the form's XObject record. VKPDFReadTransparencyGroup is
 * called back with the reference or for the inline dictionary, walks the keys and sets flag bits
 * on the record; /CS goes to readGroupColorSpace, which keeps nothing but a colour model. A branch
 * has to use up its key's value, so that the walk comes to the next key.
 */
#include "engine/pdf/content/objects/VKPDFTransparencyGroup.h"

#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// /CS: only a space given by name says the group's colour model.
void readGroupColorSpace(VKPDFContext *context, VKPDFXObject *xobject) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    // The reference is read to get past it; the group's colour model stays as it was.
    VKPDFObjectRef dropped;
    VKPDFReadObjectRef(context, &dropped);
  } else if (VKPDFTokenIs(context, "[")) {
    VKPDFSkipArray(context, 0);
  } else if (VKPDFTokenIs(context, "(")) {
    VKPDFReadTextString(context, 1, 0);
  } else if (context->token.count > 0 && context->token.units[0] == '/') {
    VKPDFColorSpace space;
    VKPDFColorSpaceReset(&space);
    VKPDFReadColorSpaceFamily(context, &space);
    xobject->groupColorModel = space.color.model;
    // The space is a temporary: its model has been copied, and what the reader attached to it is
    // freed here.
    VKPDFColorSpaceFree(&space);
  }
}

}  // namespace

void VKPDFReadTransparencyGroup(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  auto *xobject = static_cast<VKPDFXObject *>(data);
  VKPDFWalkDictionary(context, ref, [xobject](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Type") || VKPDFTokenIs(walking, "/Subtype")) {
      VKPDFReadValueToken(walking);
    } else if (VKPDFTokenIs(walking, "/S")) {
      VKPDFNextToken(walking);
      // Another value leaves the flag as it is; it is not cleared.
      if (VKPDFTokenIs(walking, "/Transparency")) xobject->flags |= kVKPDFXObjectGroup;
    } else if (VKPDFTokenIs(walking, "/I")) {
      VKPDFXObjectSetFlag(xobject, kVKPDFXObjectIsolated, VKPDFReadBoolean(walking) != 0);
    } else if (VKPDFTokenIs(walking, "/K")) {
      VKPDFXObjectSetFlag(xobject, kVKPDFXObjectKnockout, VKPDFReadBoolean(walking) != 0);
    } else if (VKPDFTokenIs(walking, "/CS")) {
      readGroupColorSpace(walking, xobject);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}
