#pragma once

// Writes transparency settings (blending and the effects) of page items,
// object styles and the document, and the transparency preference of
// Preferences.xml. Touches the shared context and the name of the setting
// element still waiting to be opened.

#include <cstdint>

#include "engine/idml_writer/output/IDMLPartWriter.h"

class IDMLSwatchWriter;

struct VKTransparencyGroup;
struct VKTransparencySettings;

class IDMLTransparencyWriter : public IDMLPartWriter {
 public:
  IDMLTransparencyWriter(IDMLWriterContext &context, IDMLSwatchWriter &swatches)
      : IDMLPartWriter(context), swatchWriter(swatches) {}

  // The four transparency setting elements, each only with what differs
  // from defaults (everything without defaults).
  int32_t writeTransparencySettings(const VKTransparencySettings *settings,
                                    const VKTransparencySettings *defaults, int32_t ownerID);
  int32_t writeBlendingSetting(const VKTransparencyGroup *group,
                               const VKTransparencyGroup *defaults, int32_t kind);
  int32_t writeDropShadowSetting(const VKTransparencyGroup *group,
                                 const VKTransparencyGroup *defaults, int32_t kind);
  int32_t writeFeatherSetting(const VKTransparencyGroup *group, const VKTransparencyGroup *defaults,
                              int32_t kind);
  int32_t writeInnerShadowSetting(const VKTransparencyGroup *group,
                                  const VKTransparencyGroup *defaults, int32_t kind);
  int32_t writeOuterGlowSetting(const VKTransparencyGroup *group,
                                const VKTransparencyGroup *defaults, int32_t kind);
  int32_t writeInnerGlowSetting(const VKTransparencyGroup *group,
                                const VKTransparencyGroup *defaults, int32_t kind);
  int32_t writeBevelAndEmbossSetting(const VKTransparencyGroup *group,
                                     const VKTransparencyGroup *defaults, int32_t kind);
  int32_t writeSatinSetting(const VKTransparencyGroup *group, const VKTransparencyGroup *defaults,
                            int32_t kind);
  int32_t writeDirectionalFeatherSetting(const VKTransparencyGroup *group,
                                         const VKTransparencyGroup *defaults, int32_t kind);
  int32_t writeGradientFeatherSetting(const VKTransparencyGroup *group,
                                      const VKTransparencyGroup *defaults, int32_t kind,
                                      int32_t ownerID);
  // Opens the setting element still waiting to be opened (if any), then
  // starts the effect element effectName (unless null or empty).
  int32_t openPendingEffectElement(const char *effectName);
  int32_t writeTransparencyPreference();
  int32_t writeTransparencyDefaultContainerObject();
  // @@MEMBERS@@

  // The parts it writes through.
  IDMLSwatchWriter &swatchWriter;

 private:
  // The setting element opened with the first effect written; null once open
  // (the writer's transparencyElementName).
  const char *pendingSettingName = nullptr;
};
