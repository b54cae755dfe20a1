#pragma once

// Test helper: builds styles and style groups in a family's dictionary the
// way the readers leave them, linked into their container's child list.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace ardix::testing {

// Adds a style (or a style group when isGroup) with the id and name under the
// container; a container that is a group lists the new id among its children.
inline VKStyle *addStyle(VKObject *family, int32_t id, const char *name, int32_t container,
                         bool isGroup = false) {
  auto *group = static_cast<VKStylesGroup *>(family);
  auto style = VKRef<VKStyle>::adopt(new VKStyle());
  style->record.kind = group->record.kind;
  style->record.Self = id;
  if (name) style->record.Name = VKRef<VKString>::adopt(new VKString(name));
  style->record.parentLink.ownerID = container;
  if (isGroup) {
    style->record.objectTypeCode = kVKStyleGroupObjectType;
    style->record.childList.ids = VKRef<VKData>::adopt(new VKData(sizeof(int32_t), 0, 0, 4, true));
  }
  group->record.styles->setObjectForKey(style.get(), id, 0, 0);
  if (const VKStyle *owner = VKStyleByID(group->record.styles.get(), container);
      owner && owner->record.childList.ids) {
    *static_cast<int32_t *>(owner->record.childList.ids->appendElements(1, true)) = id;
  }
  return style.get();
}

// A package InDesign wrote, from the shared corpus: its name, the target
// version code of its DOMVersion and its Resources/Styles.xml.
struct InDesignStylesPackage {
  std::string name;
  int32_t target = 0;
  std::string styles;
};

// The corpus packages of InDesign 8.0, 10.0, 15.1, 16.0 and 20.4; none when
// the corpus is absent.
inline std::vector<InDesignStylesPackage> inDesignStylesPackages() {
  std::vector<InDesignStylesPackage> packages;
  if (!std::filesystem::exists(corpusFile("idml"))) return packages;
  for (const char *name : {"jorisros-IDMLlib-example", "simpleidml-2articles-1photo",
                           "simpleidml-interview", "idml-to-pdf-4pages", "idmllib-example"}) {
    const std::string quoted =
        "'" + corpusFile(std::string("idml/") + name + ".idml").string() + "'";
    const std::string designmap = toolOutput("unzip -p " + quoted + " designmap.xml");
    const size_t at = designmap.find("DOMVersion=\"");
    if (at == std::string::npos) continue;
    const std::string version = designmap.substr(at + 12, designmap.find('"', at + 12) - at - 12);
    const int32_t target =
        std::stoi(version) * 256 + std::stoi(version.substr(version.find('.') + 1)) * 16;
    packages.push_back({name, target, toolOutput("unzip -p " + quoted + " Resources/Styles.xml")});
  }
  return packages;
}

// Whether `written` is `wanted` with names left out, in wanted's order: the
// first written name out of order or not wanted ("" when there is none);
// the names left out go to *missing, each after a blank.
inline std::string firstNameOutOfOrder(const std::vector<std::string> &written,
                                       const std::vector<std::string> &wanted,
                                       std::string *missing) {
  size_t next = 0;
  for (const std::string &name : wanted) {
    if (next < written.size() && written[next] == name) {
      ++next;
    } else {
      *missing += " " + name;
    }
  }
  return next < written.size() ? written[next] : "";
}

}  // namespace ardix::testing
