#pragma once

// Document layers made from the layers a PDF names: the first name takes
// over the default layer, later names reuse a layer of that name or get a
// new one, full-page scans under recognised text get a layer of their own,
// and at the end the layers are put in the order the PDF named them.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"

struct VKPDFContext;
struct VKPDFProperties;

// Bit of a layer record's flags.
constexpr uint32_t kVKPDFLayerVisible = 1u << 0;

// A layer the content names: its name (empty outside named layers), the id
// of its document layer (0 until matched) and its flags.
struct VKPDFLayerRecord {
  VKUniStr1024 name = {};
  int32_t layerId = 0;
  uint32_t flags = 0;
};

// Gives the record its document layer; nothing for a record without a name
// or with a layer already.
void VKPDFMatchLayer(VKPDFContext *context, VKPDFLayerRecord *record);
// The document layer of an optional-content property list, matched by the
// group's name, into the list's layer id (0, the current layer, without a
// name).
void VKPDFLayerForProperties(VKPDFContext *context, VKPDFProperties *properties);
// The OCR layer's making (VKPDFCreateOCRLayer).
// Makes the "OCR Images" layer (in the interface language) once per
// document and keeps its id in the context: a plain new layer when onTop is
// set, else a layer with a spread layer on every spread made so far.
void VKPDFMakeOCRLayer(VKPDFContext *context, bool onTop);
// Puts the layers in the order the PDF named them, the OCR layer first,
// each with a fresh layer colour; layers without a name and layers never
// named are dropped. Nothing with fewer than two layers.
void VKPDFOrderLayers(VKPDFContext *context);
