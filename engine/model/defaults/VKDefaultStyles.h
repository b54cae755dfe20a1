#pragma once

// The built-in style groups of a new document: character, paragraph, table,
// cell and object styles with their root styles and style-group objects.
//
// Each creator runs once per document (its documentFlags once-bit) and does
// nothing for InDesign, IDML and QuarkXPress documents when skipNativeSources
// is not 0. A group is stored in the document only when it was built whole.

#include <cstdint>

struct VKDocumentDataRec;
struct VKStyleRec;

void VKCreateDefaultCharacterStyles(VKDocumentDataRec *rec, int32_t skipNativeSources);
void VKCreateDefaultParagraphStyles(VKDocumentDataRec *rec, int32_t skipNativeSources,
                                    int32_t createNormalStyle);
void VKCreateDefaultTableStyles(VKDocumentDataRec *rec, int32_t skipNativeSources);
void VKCreateDefaultCellStyles(VKDocumentDataRec *rec, int32_t skipNativeSources);
void VKCreateDefaultObjectStyles(VKDocumentDataRec *rec, int32_t skipNativeSources);

// The common start of every style record made in the model: a copy of the
// document's default transparency (holding its own references) and the
// export flags.
void VKInitStyleRecord(VKDocumentDataRec *rec, VKStyleRec *style);

// The export flags and Enable... switches of a built-in object style, chosen
// by its Self.
void VKSetObjectStyleEnableFlags(VKDocumentDataRec *rec, VKStyleRec *style);

// True for the native sources (InDesign, IDML, QuarkXPress) when skipping
// them is asked for.
bool VKSkipsNativeSource(const VKDocumentDataRec *rec, int32_t skipNativeSources);
