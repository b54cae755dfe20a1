#pragma once

// Generated character and paragraph styles: each attribute record that is
// used gets a style whose name says what it carries.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

struct VKDocumentDataRec;
struct VKPDFContext;
struct VKCharAttribs;
struct VKParaAttribs;

// listedAs: -1, or the index of the listed record whose values record
// holds but perhaps for its tracking (which no style reads), so that the
// style found for those values is remembered.
int32_t VKPDFFindMatchingCharStyle(VKPDFContext *context, const VKPDFCharAttributes *record,
                                   int32_t listedAs = -1);
int32_t VKPDFMakeCharStyle(VKPDFContext *context, VKPDFCharAttributes *record,
                           int32_t listedAs = -1);
void VKPDFCharStyleName(VKPDFContext *context, const VKPDFCharAttributes *record,
                        VKUniStr1024 *name);
int32_t VKPDFFindMatchingParaStyle(VKPDFContext *context, const VKPDFParaAttributes *record);
int32_t VKPDFMakeParaStyle(VKPDFContext *context, VKPDFParaAttributes *record);
void VKPDFParaStyleName(VKPDFContext *context, const VKPDFParaAttributes *record,
                        VKUniStr1024 *name);
// A paragraph with a list label becomes a bullet-list paragraph with a new
// bullet definition and a hanging first line. The model's paragraph and
// bullet records keep no list spacing, list-present byte or bullet scale:
// no package attribute carries them, the list kind marks a listed paragraph
// and the label's offset lives in the indents.
void VKPDFApplyListLabel(VKPDFContext *context, const VKPDFParaAttributes *record,
                         VKParaAttribs *paragraph);
// The story range record of a character record. Story runs share the
// dictionary written from it while the fields read here stay the same
// (CharacterInputs in VKPDFFrameStory.cpp): a field read here joins them.
void VKPDFCharAttribsFromRecord(VKDocumentDataRec *document, VKCharAttribs *character,
                                const VKPDFCharAttributes *record);
