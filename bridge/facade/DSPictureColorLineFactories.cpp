// The makers of the image box, colour and line facades, and the names the
// document facade looks image boxes and fonts up by.

#include "bridge/facade/DSColorObject.h"
#include "bridge/facade/DSElementFactories.h"
#include "bridge/facade/DSFontObject.h"
#include "bridge/facade/DSImageBoxObject.h"
#include "bridge/facade/DSLineObject.h"

VKRef<DSObject> DSMakeImageBoxObject(uint32_t id, DSDocumentObject *document) {
  return VKRef<DSObject>::retain(DSImageBoxObject::create(id, document).get());
}

VKRef<DSObject> DSMakeColorObject(uint32_t id, DSDocumentObject *document) {
  return VKRef<DSObject>::retain(DSColorObject::create(id, document).get());
}

VKRef<DSObject> DSMakeLineObject(uint32_t id, DSDocumentObject *document) {
  return VKRef<DSObject>::retain(DSLineObject::create(id, document).get());
}

std::optional<std::string> DSElementName(const DSObject *element) {
  if (const auto *font = dynamic_cast<const DSFontObject *>(element)) return font->name();
  const auto *box = dynamic_cast<const DSImageBoxObject *>(element);
  return box != nullptr ? box->name() : std::nullopt;
}

std::optional<std::string> DSElementFileName(const DSObject *element) {
  const auto *box = dynamic_cast<const DSImageBoxObject *>(element);
  return box != nullptr ? box->fileName() : std::nullopt;
}
