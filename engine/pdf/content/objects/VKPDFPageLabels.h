#pragma once

// Page labels from the catalog's /PageLabels number tree, in the order of
// the tree, one record per labelled range.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;
struct VKPDFObjectRef;

enum VKPDFPageLabelStyle : int32_t {
  kVKPDFLabelNone = 0,
  kVKPDFLabelDecimal = 1,
  kVKPDFLabelUpperRoman = 2,
  kVKPDFLabelLowerRoman = 3,
  kVKPDFLabelUpperLetters = 4,
  kVKPDFLabelLowerLetters = 5
};

// One page-label range (VKPDFPageLabelRange).
struct VKPDFPageLabel {
  int32_t firstPage;  // 1-based
  int32_t style;
  VKUniStr1024 prefix;
  int32_t start;  // /St; 0 when absent
};

// Reads the /PageLabels value that follows the key (ref null), or the
// number-tree node ref names; the labels of its /Kids are read too.
void VKPDFReadPageLabels(VKPDFContext *context, VKPDFObjectRef *ref, void *data);
// Reads one label dictionary into the label.
void VKPDFReadPageLabel(VKPDFContext *context, VKPDFObjectRef *ref, void *label);
