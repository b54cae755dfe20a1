#pragma once

// The editions of the application family and the document types each opens,
// and the types this edition accepts when files are handed to it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VelkAppTool {

enum class App { belvo, cantry, ardix, dorlen, evrith };

inline constexpr std::array<App, 5> kAllApps = {App::belvo, App::cantry, App::ardix, App::dorlen,
                                                App::evrith};

const char *rawValue(App app);
// The edition whose raw value equals text exactly; none for any other text.
std::optional<App> appFromRawValue(const std::string &text);
std::vector<uint32_t> documentTypes(App app);

}  // namespace VelkAppTool

// The document types this edition opens: PDF.
const std::vector<uint32_t> &openableDocumentTypes();
