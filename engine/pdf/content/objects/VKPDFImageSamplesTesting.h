#pragma once

// Test support for the image sample conversion: converting an image
// XObject record, or an image object of a PDF file in memory, into the
// rows of an output colour mode. Used by the tests only.

#include <cstdint>
#include <string>

#include "engine/pdf/content/objects/VKPDFImageInversion.h"
#include "engine/pdf/content/objects/VKPDFImageLookup.h"
#include "engine/pdf/content/objects/VKPDFImageRows.h"
#include "engine/pdf/content/objects/VKPDFImageSamples.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/content/objects/VKPDFXObjectCodecs.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"
#include "engine/pdf/file/syntax/VKPDFStreamStack.h"

namespace ardix::testing {

// What a conversion asks for and gives.
struct ImageConversion {
  int32_t colorMode = 2;
  int32_t bitsPerSample = 8;
  bool alpha = false;
  int32_t status = 0;
  std::string rows;
};

inline void AppendToString(void *target, const uint8_t *bytes, int64_t count) {
  static_cast<std::string *>(target)->append(reinterpret_cast<const char *>(bytes),
                                             static_cast<size_t>(count));
}

// Converts the record's samples (a sample buffer, or the open stream) into
// the conversion's mode.
inline void ConvertImageSamples(VKPDFContext *context, VKPDFXObject *xobject,
                                ImageConversion *conversion) {
  VKPDFResetImageWindow(context, xobject);
  VKPDFImageOutput &output = xobject->output;
  output.colorMode = conversion->colorMode;
  output.bitsPerSample = conversion->bitsPerSample;
  output.flags = conversion->alpha ? kVKPDFImageOutputAlpha : 0;
  VKPDFResolveImageInversion(xobject);
  VKPDFBuildImageLookup(xobject);
  VKPDFImageSink sink;
  sink.target = &conversion->rows;
  sink.putBytes = AppendToString;
  conversion->rows.clear();
  conversion->status = VKPDFWriteImageSamples(context, xobject, &sink);
}

// Reads image object number of the file and converts it as the image
// extraction does: its stream opened, JPX and JBIG2 data decoded first.
// Also gives the record's size, kind and bits through the pointers.
inline void ConvertImageObject(const std::string &bytes, int32_t number,
                               ImageConversion *conversion, VKPDFXObject *read = nullptr) {
  OpenedContext opened(bytes);
  if (opened.status != 0) {
    conversion->status = opened.status;
    return;
  }
  VKPDFXObject xobject;
  VKPDFObjectRef ref;
  ref.number = number;
  VKPDFReadXObject(&opened.context, &ref, &xobject);
  VKPDFStream stream;
  VKPDFXObjectPrepareStream(&xobject, &stream);
  VKPDFOpenStream(&opened.context, &stream, xobject.streamLength, xobject.streamOffset, 1);
  xobject.streamParameters.adobeTransform = stream.parameters.adobeTransform;
  const uint8_t first = xobject.streamParameters.filterKinds[0];
  if (first == kVKPDFFilterJPX) VKPDFDecodeJPXImage(&opened.context, &xobject);
  if (first == kVKPDFFilterJBIG2) VKPDFDecodeJBIG2Image(&opened.context, &xobject);
  ConvertImageSamples(&opened.context, &xobject, conversion);
  VKPDFCloseStream(&opened.context, &stream);
  if (read != nullptr) {
    *read = VKPDFXObject();
    read->width = xobject.width;
    read->height = xobject.height;
    read->bitsPerComponent = xobject.bitsPerComponent;
    read->imageKind = xobject.imageKind;
    read->components = xobject.components;
    read->colorSpace.family = xobject.colorSpace.family;
  }
  VKPDFXObjectRelease(&xobject);
}

}  // namespace ardix::testing
