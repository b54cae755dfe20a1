#pragma once

// Cross-reference streams: their dictionary, their rows of big-endian fields
// and the /Prev chain of such streams.

#include <cstdint>
#include <vector>

#include "engine/pdf/file/document/VKPDFCrossReference.h"

struct VKPDFContext;

// With the lexer just after the header ("number generation obj") of a
// cross-reference stream: reads its dictionary and data into a new section
// and follows its /Prev. Failures leave the error code.
void VKPDFReadXRefStream(VKPDFContext *context);

// Undoes the PNG row filters (None, Sub, Up, Average, Paeth) of rows of
// rowWidth bytes, each led by its filter-type byte, in place.
void VKPDFUndoPNGRowFilters(std::vector<uint8_t> *data, int64_t rowWidth);

// Fills section->objects from decoded rows (each rowWidth bytes plus the
// filter-type byte when withFilterByte), numbering them by the /Index pairs
// (first, count) or 0, 1, 2 ... without them.
void VKPDFDecodeXRefStreamRows(VKPDFXRefStreamSection *section, const std::vector<uint8_t> &data,
                               bool withFilterByte, const std::vector<int64_t> &indexPairs);
