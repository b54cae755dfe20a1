#pragma once

// The document catalog: references to the other document-level
// dictionaries, the page labels, the viewing flags and the document
// language. Nothing is kept as an object; unknown keys are skipped.

#include <cstdint>

struct VKPDFContext;
struct VKPDFObjectRef;

// Bits of the document flag word written by the catalog.
constexpr uint32_t kVKPDFDocumentCertifiedWorkflow = 1u << 7;
constexpr uint32_t kVKPDFDocumentStructureTree = 1u << 9;
constexpr uint32_t kVKPDFDocumentNeedsRendering = 1u << 13;
constexpr uint32_t kVKPDFDocumentUnicodeFontDictionary = 1u << 15;

// Reads the catalog the reference names.
void VKPDFReadCatalog(VKPDFContext *context, VKPDFObjectRef *ref);
// Reads the catalog of the trailer's /Root, then the page-tree root of the
// catalog's /Pages (a second time when an object stream extends another)
// and the optional-content configuration.
void VKPDFReadCatalogAndPageTree(VKPDFContext *context);
