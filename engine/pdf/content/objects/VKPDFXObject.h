#pragma once

// One XObject of a content holder (form, image or PostScript fragment) in one
// flat record: what its stream dictionary says, its mask, and what drawing and
// image extraction add to it. Records are copied whole; the lists and buffers
// they point to belong to the cached record and are freed once, by
// VKPDFXObjectRelease.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/io/VKFileRef.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/objects/VKPDFImageOutput.h"
#include "engine/pdf/content/objects/VKPDFOPI.h"
#include "engine/pdf/content/objects/VKPDFResourceRecord.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

struct VKPDFContext;

// Image kinds (the kind of samples) and the components they have.
constexpr int32_t kVKPDFImageBitmap = 1;
constexpr int32_t kVKPDFImageGray = 2;
constexpr int32_t kVKPDFImageRGB = 3;
constexpr int32_t kVKPDFImageCMYK = 4;
constexpr int32_t kVKPDFImageIndexed = 255;
constexpr int32_t kVKPDFImageLab = 311;

// Bits of the flag word.
constexpr uint32_t kVKPDFXObjectLinked = 1u << 0;
constexpr uint32_t kVKPDFXObjectPlacedArt = 1u << 1;
constexpr int32_t kVKPDFXObjectTypeShift = 2;      // bits 2 ... 4: /Type
constexpr int32_t kVKPDFXObjectSubtypeShift = 5;   // bits 5 ... 7: /Subtype
constexpr int32_t kVKPDFXObjectFormTypeShift = 8;  // bits 8 ... 10: /FormType or /Image key
constexpr uint32_t kVKPDFXObjectGroupOpen = 1u << 11;
constexpr uint32_t kVKPDFXObjectClip = 1u << 13;  // an inline image's /Clip
constexpr uint32_t kVKPDFXObjectTintTransformed = 1u << 14;
// Drawn while the graphics state's soft mask was on; softMaskState holds it.
constexpr uint32_t kVKPDFXObjectSoftMasked = 1u << 15;
constexpr uint32_t kVKPDFXObjectFormImage = 1u << 16;
constexpr uint32_t kVKPDFXObjectInterpolate = 1u << 17;
constexpr uint32_t kVKPDFXObjectExternalFile = 1u << 18;
constexpr uint32_t kVKPDFXObjectImageStrip = 1u << 19;
// The colour space's lists belong to this record (an inline image's own
// space), not to the resource cache.
constexpr uint32_t kVKPDFXObjectOwnsColorSpace = 1u << 20;
constexpr uint32_t kVKPDFXObjectImageMask = 1u << 21;
constexpr uint32_t kVKPDFXObjectInverted = 1u << 22;
constexpr uint32_t kVKPDFXObjectIsMask = 1u << 23;
constexpr uint32_t kVKPDFXObjectPaletteMask = 1u << 24;
constexpr uint32_t kVKPDFXObjectGroup = 1u << 25;
constexpr uint32_t kVKPDFXObjectKnockout = 1u << 26;
constexpr uint32_t kVKPDFXObjectIsolated = 1u << 27;
constexpr uint32_t kVKPDFXObjectDCT = 1u << 28;
constexpr uint32_t kVKPDFXObjectSpotPainted = 1u << 29;
constexpr uint32_t kVKPDFXObjectHasMatrix = 1u << 30;

// Values of the three-bit fields.
constexpr uint32_t kVKPDFXObjectTypeForm = 1;     // /Type /Form followed by /FormType
constexpr uint32_t kVKPDFXObjectTypeXObject = 3;  // /Type /XObject
constexpr uint32_t kVKPDFXObjectSubtypeForm = 1;
constexpr uint32_t kVKPDFXObjectSubtypePS = 2;
constexpr uint32_t kVKPDFXObjectSubtypeImage = 3;
constexpr uint32_t kVKPDFXObjectFormTypeForm = 1;
constexpr uint32_t kVKPDFXObjectFormTypeImage = 3;

// The /Decode values kept.
constexpr int32_t kVKPDFMaxDecodeValues = 8;

// The graphics state's soft mask an image was drawn under: its kind (a
// kVKPDFSoftMask value, or unset), its group form and the size of that
// form's box (0 when the mask names no form or the form has no box).
struct VKPDFSoftMaskState {
  int32_t subtype = 0;
  VKPDFObjectRef group;  // its stream is never set
  double width = 0;
  double height = 0;
};

struct VKPDFXObject {
  // The resource name (or /Name when that is empty), the object, and a
  // form's /Resources.
  VKPDFResourceRecordHeader header = {};

  // /ImageName, decoded as a file name (or a placed image's file name): held
  // by the context (VKPDFXObjectSetImageName), null when none.
  const std::u16string *imageName = nullptr;
  int32_t imageNumber = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerComponent = 0;
  int32_t imageKind = 0;
  int32_t components = 0;
  // Set when the image is emitted: the graphics state's flatness, group
  // opacity and blend mode.
  double flatness = 0;
  double opacity = 0;
  int32_t blendMode = 0;
  uint32_t flags = 0;
  // Bits 0 ... 2 the spot-colour kind; bits 3 and 4 /SMaskInData + 1.
  uint8_t groupFlags = 0;
  VKPDFColorSpace colorSpace = {};
  // The two grey levels of a palette mask (kVKPDFXObjectPaletteMask), set
  // after the record is read; reset with the colour space.
  uint16_t paletteGrays[2] = {};
  VKPDFObjectRef metadataRef;  // the /Metadata stream
  int32_t renderingIntent = 0;
  VKPDFOPIInfo opi;
  int32_t decodeCount = 0;
  int32_t decode[kVKPDFMaxDecodeValues] = {};
  int32_t streamLength = 0;
  int64_t streamOffset = 0;  // just after "stream"; 0 without a stream
  // The stream's filters and decode parameters, and the numbers it is
  // decrypted with.
  VKPDFDecodeParameters streamParameters;
  int32_t decryptionNumber = 0;
  int32_t decryptionGeneration = 0;
  VKData *softMask = nullptr;        // owned: one VKPDFXObject, the /SMask or /Mask stream
  VKPDFSoftMaskState softMaskState;  // with kVKPDFXObjectSoftMasked
  // Owned sample buffers: an inline image's samples, samples decoded in
  // advance, JPX and JBIG2 output; and the length of the one in use.
  VKData *inlineSamples = nullptr;
  VKData *decodedSamples = nullptr;
  VKData *jpxSamples = nullptr;
  VKData *jbig2Samples = nullptr;
  int32_t decodedLength = 0;
  int32_t groupColorModel = 0;  // the /Group's /CS model, given by name
  VKFileRef linkedFile = {};
  int32_t outputType = 0;
  VKRect bbox;
  VKMatrix matrix;
  VKRect transformedBox;  // a form's box on the page
  // For a form standing for an external image: two opposite corners of its
  // box on the page and the image's resolution (0 until known).
  VKPoint transformedCorners[2] = {};
  double imageResolution[2] = {};
  VKRect placementRect;            // an annotation's rectangle, before its appearance is drawn
  int32_t linkedObjectNumber = 0;  // the reference after /Off
  // The spot colour of a one-ink image, given by page reconstruction.
  VKPDFColorEntry spotColor = {};
  // The image file made of the image and the state of making it.
  VKPDFImageOutput output;
};

// Points the record at a copy of name that the context holds until it ends
// (records are copied whole and share it); an empty name clears it.
void VKPDFXObjectSetImageName(VKPDFContext *context, VKPDFXObject *xobject,
                              const VKUniStr1024 *name);
// The record's image name; empty when none.
std::u16string_view VKPDFXObjectImageName(const VKPDFXObject *xobject);

// Sets or clears bits of the flag word.
void VKPDFXObjectSetFlag(VKPDFXObject *xobject, uint32_t flag, bool on);
// The three-bit fields of the flag word.
uint32_t VKPDFXObjectType(const VKPDFXObject *xobject);
uint32_t VKPDFXObjectSubtype(const VKPDFXObject *xobject);
uint32_t VKPDFXObjectFormType(const VKPDFXObject *xobject);
// /SMaskInData + 1 (0 when absent).
uint32_t VKPDFXObjectSoftMaskInData(const VKPDFXObject *xobject);
// The mask record of a soft mask or stencil mask, or null.
VKPDFXObject *VKPDFXObjectSoftMask(const VKPDFXObject *xobject);

// The image kind and components that follow from the colour space just
// read into the record.
void VKPDFClassifyImageColorSpace(VKPDFXObject *xobject);
// A /Decode array: at most kVKPDFMaxDecodeValues values, truncated.
void VKPDFReadXObjectDecode(VKPDFContext *context, VKPDFXObject *xobject);
// Resets the record's colour space (VKPDFColorSpaceReset) and its two palette
// grey levels to 0.
void VKPDFXObjectColorReset(VKPDFXObject *xobject);
// Reads the XObject stream dictionary that ref names into the zeroed record.
void VKPDFReadXObject(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFXObject *xobject);
// Frees what the record owns (its resources, mask and buffers) and zeroes it.
void VKPDFXObjectRelease(VKPDFXObject *xobject);
// Makes the record anew in place, as assigning VKPDFXObject() would, without
// zeroing a temporary and copying it over: the record is some 10 KB, and
// images and forms clear one each time they are drawn. Frees nothing.
inline void VKPDFXObjectClear(VKPDFXObject *xobject) {
  static_assert(std::is_trivially_destructible_v<VKPDFXObject>);
  std::destroy_at(xobject);
  std::construct_at(xobject);
}
// Sets up a stream record with the XObject's filters, parameters and
// decryption numbers, ready to be opened at its offset.
void VKPDFXObjectPrepareStream(const VKPDFXObject *xobject, VKPDFStream *stream);
