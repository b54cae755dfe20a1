#pragma once

// Converting an image's samples into the pixel layout of an image file's
// colour mode: bitmap (1 bit, 1 = black), gray, RGB or CMYK (8 bits, with
// an alpha sample when the output asks for one) or palette (one 8-bit index
// per pixel), with Indexed, Lab, CMYK and DeviceN samples converted and
// one-ink images painted in their ink.

#include <cstdint>
#include <memory>

#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

struct VKPDFContext;
struct VKPDFImageOutput;
struct VKPDFXObject;

// Where converted rows go: the image area of the file being made.
struct VKPDFImageSink {
  void *target = nullptr;
  void (*putBytes)(void *target, const uint8_t *bytes, int64_t count) = nullptr;
  // Where the next count bytes may be converted in place (taken as put),
  // or null when they must go through putBytes. Optional.
  uint8_t *(*takeArea)(void *target, int64_t count) = nullptr;
};

// Bytes of one converted row for the output's width, mode, bits per sample
// and alpha flag (bitmap and 1-bit gray rows carry no alpha).
int64_t VKPDFImageOutputRowBytes(const VKPDFImageOutput *output);

// An image's open stream, whose rows may be left to a job that decodes them
// from the stream's raw bytes on another thread.
struct VKPDFImageRowsDeferral {
  // The stream, open for the image, and its parameters as they were before
  // it was opened (its decoders set some).
  const VKPDFStream *stream = nullptr;
  VKPDFDecodeParameters parameters;
  // Set by a caller that merges the image's soft mask into the rows once
  // they are decoded (by wrapping the job): an image with a soft mask may
  // then have its rows left to the job too.
  bool softMaskMergedAfter = false;
  // Set when the rows were left to it: until it has run, the sink's area
  // holds no rows, and nothing may read it.
  std::unique_ptr<VKImageBytesFill> job;
};

// Converts the rows of the output's window, the stream open or a sample
// buffer present, and hands each to the sink. 0; -2 when reading was
// cancelled; kVKStatusMemoryFull when the rows cannot be read (invalid or
// too large sizes). With a deferral, rows that can be read away from the
// context with the same result are left to its job, in an area the sink
// gives for all of them.
int32_t VKPDFWriteImageSamples(VKPDFContext *context, VKPDFXObject *xobject,
                               const VKPDFImageSink *sink,
                               VKPDFImageRowsDeferral *deferral = nullptr);
