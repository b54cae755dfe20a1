#pragma once

// The page loop: each page of the read range has its state and resources
// prepared, its content streams opened and interpreted, its annotations read
// and is handed to page reconstruction; every page record is released after
// its turn. Also the content-stream opener, which joins the streams of a
// /Contents array into one input.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;
struct VKPDFPage;

// 0 when the loop ran (also when it stopped through cancellation or a
// memory error), -2 when the document is encrypted and locked.
int32_t VKPDFPageLoop(VKPDFContext *context);
// Reads one page: state, resources, start record, content streams,
// annotations, end record. The page keeps its object list for page
// reconstruction.
void VKPDFReadPage(VKPDFContext *context, VKPDFPage *page);
// 1 when the content stream the cursor names is open as the current stream.
int32_t VKPDFOpenContentStream(VKPDFContext *context);
// Moves on to the page's next content stream when the current one, the
// page's content stream, has ended and others remain; 1 when it did.
int32_t VKPDFContinueContentStreams(VKPDFContext *context);
// The cancel flag.
int32_t VKPDFCancelRequested(VKPDFContext *context);
// Clears the cancel flag at the start of the page loop.
void VKPDFResetProgress(VKPDFContext *context);
// For codes two bytes wide, turns byte pairs into 16-bit codes in place;
// nothing for narrower codes or a length of 1 or an odd length.
void VKPDFFontCombineTwoByteCodes(int32_t codeWidth, VKUniStr1024 *text);
