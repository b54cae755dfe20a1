/*
 * Reads the objects that piece information points to: one function describes an image XObject, the
 * other collects a stream's decoded bytes. Both work on a copy of the reference, because the
 * readers they call take it by non-const pointer.
 */
#include "engine/pdf/content/objects/VKPDFPieceData.h"

#include <string>

#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFWalkStreamObject.h"

void VKPDFReadPieceImage(VKPDFContext *context, const VKPDFObjectRef *ref, VKPDFXObject *image) {
  if (context == nullptr || ref == nullptr || ref->number == 0 || image == nullptr) return;
  VKPDFObjectRef object = *ref;
  VKPDFReadXObject(context, &object, image);
  // No stream was found, so the kind and components stay as VKPDFReadXObject left them.
  if (image->streamOffset == 0) return;
  image->bitsPerComponent = 8;
  switch (image->streamParameters.colors) {
    case 1:
      image->imageKind = kVKPDFImageGray;
      image->components = 1;
      break;
    case 4:
      image->imageKind = kVKPDFImageCMYK;
      image->components = 4;
      break;
    default:
      image->imageKind = kVKPDFImageRGB;
      image->components = 3;
      break;
  }
}

VKRef<VKData> VKPDFReadPieceStream(VKPDFContext *context, const VKPDFObjectRef *ref) {
  VKRef<VKData> buffer;
  if (context == nullptr || ref == nullptr || ref->number == 0) return buffer;
  VKPDFObjectRef object = *ref;
  // The buffer is set only in the second callback, so it stays null if that is not reached.
  VKPDFWalkStreamObject(
      context, &object, [](VKPDFContext *) { return false; },
      [&buffer](VKPDFContext *reading) {
        // The stream stops at the decoded-bytes limit the context sets.
        std::string bytes;
        while (!VKPDFInputExhausted(reading) && VKPDFReadStopped(reading) == 0) {
          bytes.push_back(static_cast<char>(VKPDFNextChar(reading)));
        }
        // An empty stream gives an object of zero bytes, not null.
        buffer = VKRef<VKData>::adopt(new VKData(bytes.data(), static_cast<int64_t>(bytes.size())));
      });
  return buffer;
}
