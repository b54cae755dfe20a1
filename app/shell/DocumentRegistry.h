#pragma once

// The front of the document controller: it takes a file as a desktop's
// name-based document types do, refusing a name without one of the
// edition's extensions (so that the extension repair applies), and opens
// the others in document windows (DocumentController).

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DocumentRegistry {

// The file name extensions of the edition's openable document types, in
// lower case.
std::vector<std::string> editionExtensions();
// Whether the path's extension is one of them (any case).
bool hasEditionExtension(const std::string &path);

// Opens and shows the document; the completion gets the error text of a
// refusal, or none.
void openDocument(const std::string &path,
                  const std::function<void(const std::optional<std::string> &error)> &completion);

}  // namespace DocumentRegistry
