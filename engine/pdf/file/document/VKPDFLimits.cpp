/*
 * Keeps the process-wide default limits behind one mutex, handing them out and replacing them as
 * whole copies, and turns a passed limit into a document warning.
 */
#include "engine/pdf/file/document/VKPDFLimits.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

std::mutex &defaultsMutex() {
  static std::mutex mutex;
  return mutex;
}

VKPDFResourceLimits &defaults() {
  static VKPDFResourceLimits limits;
  return limits;
}

}  // namespace

VKPDFResourceLimits VKPDFDefaultResourceLimits() {
  std::lock_guard<std::mutex> lock(defaultsMutex());
  return defaults();
}

void VKPDFSetDefaultResourceLimits(const VKPDFResourceLimits &limits) {
  std::lock_guard<std::mutex> lock(defaultsMutex());
  defaults() = limits;
}

void VKPDFReportLimitReached(VKPDFContext *context, const char *limitName) {
  if (context == nullptr || context->owner == nullptr) return;
  vkReader::VKDocument *owner = context->owner;
  // Copied into the closure so that the change does not depend on the caller's text, whenever it
  // runs. A null name stays null and is not made an empty string.
  std::optional<std::string> name;
  if (limitName != nullptr) name = limitName;
  VKPDFChangeModel(context, [owner, name = std::move(name)] {
    VKAddDocumentError(owner, vkReader::kVKDocumentErrorRead, vkReader::kVKDocumentErrorWarn,
                       kVKPDFErrorCorruptData, name ? name->c_str() : nullptr);
  });
}
