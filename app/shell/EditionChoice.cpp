/*
 * Works out the edition from the command line and describes the running one as JSON. chooseEdition
 * hands back its result without making it current, while editionInfoJSON reads
 * VelkAppTool::currentApp, so the edition has to be set before that call. Both ways of naming an
 * edition go through editionNamed.
 */
#include "app/shell/EditionChoice.h"

#include "app/values/AppIdentity.h"
#include "app/values/JSONText.h"
#include "platform/UTF8.h"

namespace {

std::string numberList(const std::vector<uint32_t> &numbers) {
  std::string text = "[";
  for (size_t index = 0; index < numbers.size(); ++index) {
    if (index > 0) text += ", ";
    text += std::to_string(numbers[index]);
  }
  return text + "]";
}

}  // namespace

// Only the stored name is lower-cased, so "Belvo" matches nothing while "belvo" does.
std::optional<VelkAppTool::App> editionNamed(const std::string &name) {
  for (VelkAppTool::App app : VelkAppTool::kAllApps) {
    if (name == ardix::platform::ASCIILowerCase(VelkAppTool::rawValue(app))) return app;
  }
  return std::nullopt;
}

EditionChoice chooseEdition(const std::string &programPath,
                            const std::vector<std::string> &arguments) {
  EditionChoice choice;
  // The option counts in first place only; further back it stays among the arguments.
  if (!arguments.empty() && arguments.front() == "--edition") {
    if (arguments.size() < 2) {
      choice.error =
          "--edition needs the name of an edition (ardix, belvo, cantry, dorlen, evrith)";
      return choice;
    }
    choice.app = editionNamed(arguments[1]);
    if (!choice.app) {
      choice.error = "unknown edition \"" + arguments[1] +
                     "\" (ardix, belvo, cantry, dorlen, evrith, in lower case)";
      return choice;
    }
    // The size check above keeps begin() + 2 in range. "--edition belvo a.indd" leaves just
    // "a.indd".
    choice.arguments.assign(arguments.begin() + 2, arguments.end());
    return choice;
  }
  const size_t slash = programPath.rfind('/');
  const std::string baseName =
      slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  // A failed match is no error here, unlike above: "/usr/bin/belvo" runs as belvo,
  // "/usr/bin/ardix-dev" as ardix.
  choice.app = editionNamed(baseName).value_or(VelkAppTool::App::ardix);
  choice.arguments = arguments;
  return choice;
}

std::string editionInfoJSON() {
  const VelkAppTool::App app = VelkAppTool::currentApp();
  std::string text = "{\n";
  text += "  \"edition\": " + jsonQuoted(VelkAppTool::rawValue(app)) + ",\n";
  text += "  \"productName\": " + jsonQuoted(AppIdentity::productName()) + ",\n";
  text += "  \"scheme\": " + jsonQuoted(AppIdentity::urlScheme()) + ",\n";
  text += "  \"applicationId\": " + jsonQuoted(AppIdentity::applicationIdentifier()) + ",\n";
  text += "  \"openableDocumentTypes\": " + numberList(openableDocumentTypes()) + ",\n";
  // The last row has no comma; a row added after it needs one here.
  text += "  \"documentTypes\": " + numberList(VelkAppTool::documentTypes(app)) + "\n";
  return text + "}\n";
}
