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
// The table's row, which the hand-off to a sibling edition walks.
std::vector<uint32_t> documentTypes(App app);

// The edition this process runs as: ardix until start-up sets another.
App currentApp();
// Makes `app` this process's edition and its raw value the main bundle's
// name, which the product name, scheme, application id and stores follow.
// Called once at start-up.
void setCurrentApp(App app);

}  // namespace VelkAppTool

// The document types this edition opens when files are handed to it: PDF
// alone for ardix; the edition's row for the others, with IDML (3) added for
// belvo, and IDML, Affinity Publisher (5) and Publisher (24) after evrith's
// row, so that every format converts from one install.
std::vector<uint32_t> openableDocumentTypes();
