#pragma once

// The five applications that URL commands and the open-in settings can
// name, and the worker of each.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/open_in/OpenInEnvironment.h"

class OpenInWorker;

enum class OpenInApp { inDesign, quarkXPress, affinityPub, acrobat, illustrator };

inline constexpr std::array<OpenInApp, 5> kAllOpenInApps = {
    OpenInApp::inDesign, OpenInApp::quarkXPress, OpenInApp::affinityPub, OpenInApp::acrobat,
    OpenInApp::illustrator};

// "Adobe InDesign", "QuarkXPress", "Affinity Publisher", "Adobe Acrobat",
// "Adobe Illustrator".
const char *rawValue(OpenInApp app);
// Exactly one of the five texts (case-sensitive); none for any other.
std::optional<OpenInApp> openInAppFromRawValue(const std::string &text);
// A raw value, else the first of "indesign", "quarkxpress", "publisher",
// "acrobat", "illustrator" that the lower-cased name contains.
std::optional<OpenInApp> openInAppFromAppName(const std::string &name);
// A new worker for the application (its installation scan done).
std::shared_ptr<OpenInWorker> makeWorker(
    OpenInApp app, std::shared_ptr<const OpenInEnvironment> environment = nullptr);
