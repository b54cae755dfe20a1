#pragma once

// The makers of the element facades that the document facade caches but
// whose own classes are built elsewhere (image boxes, fonts, colours,
// stories, text frames, lines), and the few answers of theirs the document
// facade needs. Each maker returns a new wrapper (count 1) carrying the id
// and the type code of its kind.

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/facade/DSObject.h"

class DSDocumentObject;

VKRef<DSObject> DSMakeImageBoxObject(uint32_t id, DSDocumentObject *document);
// A font of a family: the family id and the index of the style in it.
VKRef<DSObject> DSMakeFontObject(uint32_t familyId, int32_t styleIndex, DSDocumentObject *document);
VKRef<DSObject> DSMakeColorObject(uint32_t id, DSDocumentObject *document);
VKRef<DSObject> DSMakeStoryObject(uint32_t id, DSDocumentObject *document);
VKRef<DSObject> DSMakeTextBoxObject(uint32_t id, DSDocumentObject *document);
VKRef<DSObject> DSMakeLineObject(uint32_t id, DSDocumentObject *document);

// The name an image box or font facade shows, and the file name of an image
// box; none when the wrapper has none.
std::optional<std::string> DSElementName(const DSObject *element);
std::optional<std::string> DSElementFileName(const DSObject *element);
