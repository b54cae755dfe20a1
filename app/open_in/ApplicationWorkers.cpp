/*
 * Turns the name and short version of an installed copy into a case of its application's version
 * enumeration, and builds the workers that use those rules. Each constructor gives the base
 * class's scan the bundle identifiers to look for and a lambda that maps an application's url to a
 * version. The lambdas only fetch the name or short version and leave the decision to the pure
 * functions in InstallationVersion. The functions at the end turn a kind into a display name or a
 * new worker, and an identifier into a target key.
 */
#include "app/open_in/ApplicationWorkers.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace {

// The workers' bundle identifiers and target keys, for the lookup by
// identifier; only the first identifier of a worker names its target.
struct Target {
  const char *bundleIdentifier;
  const char *targetKey;
};
// Nothing ties these rows to the classes at compile time: each must repeat the first entry of its
// worker's bundleIdentifiers() and its targetKey(). The row order is also the order
// applicationTargetKeys() returns.
constexpr Target kTargets[] = {
    {"com.adobe.InDesign", "indesign"},       {"com.quark.QuarkXPress", "quarkxpress"},
    {"com.adobe.Acrobat.Pro", "acrobat"},     {"com.seriflabs.affinitypublisher2", "publisher"},
    {"com.adobe.illustrator", "illustrator"}, {"com.adobe.photoshop", "photoshop"},
};

// A decimal integer with an optional sign, nothing else.
std::optional<int64_t> decimalInteger(const std::string &text) {
  const char *begin = text.data();
  const char *end = text.data() + text.size();
  // std::from_chars reads a leading minus but refuses a plus, so the plus is stepped over here:
  // "+7" gives 7.
  if (begin != end && *begin == '+') ++begin;
  int64_t value = 0;
  const auto result = std::from_chars(begin, end, value);
  // Refuses an empty text or a lone "+", a number outside int64_t, and trailing characters: for
  // "12b" the parse stops at the b, short of the end.
  if (begin == end || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

// The first two pieces of a short version split at "." ("1.10" gives 1 and
// 10); none when it has fewer or either is no decimal integer.
std::optional<std::pair<int64_t, int64_t>> majorAndMinor(
    const std::optional<std::string> &shortVersion) {
  if (!shortVersion) return std::nullopt;
  std::vector<std::string> pieces;
  size_t start = 0;
  // Stops after two pieces, so whatever follows them is never parsed: "1.10.beta" still gives 1
  // and 10.
  while (pieces.size() < 2) {
    const size_t dot = shortVersion->find('.', start);
    std::string piece =
        shortVersion->substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Empty pieces are dropped, not counted: "1..10" gives 1 and 10, while "1." has a single piece
    // and gives none.
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (dot == std::string::npos) break;
    // After a trailing dot this equals the text's length, where substr still returns an empty
    // piece instead of throwing.
    start = dot + 1;
  }
  if (pieces.size() < 2) return std::nullopt;
  const std::optional<int64_t> major = decimalInteger(pieces[0]);
  const std::optional<int64_t> minor = decimalInteger(pieces[1]);
  if (!major || !minor) return std::nullopt;
  return std::make_pair(*major, *minor);
}

}  // namespace

namespace InstallationVersion {

VersionEnum inDesign(const std::optional<std::string> &name,
                     const std::optional<std::string> &shortVersion) {
  // Both lookups are dereferenced unchecked, so the family must have an unknown case and
  // fromDisplayName must return a value even for a missing or unfamiliar name.
  const VersionEnum unknown = *VersionEnum::unknown(VersionFamily::inDesign);
  const VersionEnum byName = *VersionEnum::fromDisplayName(VersionFamily::inDesign, name);
  if (!(byName == unknown)) return byName;
  const std::optional<BundleVersion> bundle =
      OpenInWorker::bundleVersionFromShortVersion(shortVersion);
  if (!bundle) return unknown;
  // A minor of 10 or more is no tenth: 19.12 is a 19, not a 20.2.
  const double minorPart = bundle->minor >= 10 ? 0.0 : static_cast<double>(bundle->minor) / 10.0;
  const double number = static_cast<double>(bundle->major) + minorPart;
  // Has to come before the rounding down below, which would turn 7.5 into 7. Short version 7.5
  // gives 7 + 0.5 and is caught here; 7.4 gives 7.4 and goes on to become 7.
  if (number >= 7.5 && number < 8) return *VersionEnum::fromRawValue(VersionFamily::inDesign, 7.5);
  // 19.2 is rounded down to 19; a whole part the family has no case for ends as unknown.
  return VersionEnum::fromRawValue(VersionFamily::inDesign, std::floor(number)).value_or(unknown);
}

VersionEnum quarkXPress(const std::optional<std::string> &name,
                        const std::optional<std::string> &shortVersion) {
  const VersionEnum unknown = *VersionEnum::unknown(VersionFamily::quarkXPress);
  const VersionEnum byName = *VersionEnum::fromDisplayName(VersionFamily::quarkXPress, name);
  if (!(byName == unknown)) return byName;
  const std::optional<BundleVersion> bundle =
      OpenInWorker::bundleVersionFromShortVersion(shortVersion);
  if (!bundle) return unknown;
  // The minor plays no part: 18.1 and 18.9 both look up 18.
  return VersionEnum::fromRawValue(VersionFamily::quarkXPress, static_cast<double>(bundle->major))
      .value_or(unknown);
}

VersionEnum acrobat(const std::optional<std::string> &name) {
  // There is no short version to fall back on, so the name lookup's answer is final, and it must
  // hold a value even when the name is missing.
  return *VersionEnum::fromDisplayName(VersionFamily::acrobat, name);
}

VersionEnum illustrator(const std::optional<std::string> &name) {
  return *VersionEnum::fromDisplayName(VersionFamily::illustrator, name);
}

VersionEnum photoshop(const std::optional<std::string> &name) {
  // An exact, case-sensitive match, tried before the general lookup. Taking the last case relies
  // on the family listing its newest version last.
  if (name && *name == "Adobe Photoshop (Beta)") {
    return VersionEnum::allCases(VersionFamily::photoshop).back();
  }
  return *VersionEnum::fromDisplayName(VersionFamily::photoshop, name);
}

VersionEnum affinityPublisher(const std::optional<std::string> &shortVersion) {
  const std::optional<std::pair<int64_t, int64_t>> parts = majorAndMinor(shortVersion);
  if (!parts) return *VersionEnum::unknown(VersionFamily::afPublisher);
  const auto [major, minor] = *parts;
  // The parts are compared as integers, so 1.10 counts as later than 1.7, although as a decimal it
  // would be smaller. 1.10 gives 1.7 and 2.4 gives 2.0.
  const double raw = major == 1 && minor >= 7 ? 1.7 : 2.0;
  // Dereferenced without a fallback, so the family must keep cases with exactly the raw values 1.7
  // and 2.0.
  return *VersionEnum::fromRawValue(VersionFamily::afPublisher, raw);
}

}  // namespace InstallationVersion

OpenInInDesignWorker::OpenInInDesignWorker(std::shared_ptr<const OpenInEnvironment> environment)
    : OpenInWorker(std::move(environment)) {
  // The scan runs in this constructor because bundleIdentifiers() is virtual: during the base's
  // constructor the call would not reach this class's override. The lambda says
  // this->environment() because the plain name is the constructor's parameter, which has already
  // been moved from.
  scanInstallations({bundleIdentifiers().front()}, [this](const std::string &url) {
    return InstallationVersion::inDesign(this->environment().bundleName(url),
                                         bundleShortVersionString(url));
  });
}

std::optional<VersionEnum> OpenInInDesignWorker::versionOfApplication(
    const std::string &url) const {
  // The family must be the one the constructor's rule yields cases of.
  return recordedVersion(VersionFamily::inDesign, url);
}

OpenInQuarkXPressWorker::OpenInQuarkXPressWorker(
    std::shared_ptr<const OpenInEnvironment> environment)
    : OpenInWorker(std::move(environment)) {
  scanInstallations({bundleIdentifiers().front()}, [this](const std::string &url) {
    return InstallationVersion::quarkXPress(this->environment().bundleName(url),
                                            bundleShortVersionString(url));
  });
}

std::optional<VersionEnum> OpenInQuarkXPressWorker::versionOfApplication(
    const std::string &url) const {
  return recordedVersion(VersionFamily::quarkXPress, url);
}

OpenInAcrobatWorker::OpenInAcrobatWorker(std::shared_ptr<const OpenInEnvironment> environment)
    : OpenInWorker(std::move(environment)) {
  scanInstallations({bundleIdentifiers().front()}, [this](const std::string &url) {
    // Only the name is passed on; a copy's short version has no say for this application.
    return InstallationVersion::acrobat(this->environment().bundleName(url));
  });
}

std::optional<VersionEnum> OpenInAcrobatWorker::versionOfApplication(const std::string &url) const {
  return recordedVersion(VersionFamily::acrobat, url);
}

// The parameter is unnamed because the requested version does not affect the answer.
bool OpenInAcrobatWorker::hasVersionAtLeast(const VersionEnum &) const {
  return version.has_value();
}

OpenInPublisherWorker::OpenInPublisherWorker(std::shared_ptr<const OpenInEnvironment> environment)
    : OpenInWorker(std::move(environment)) {
  // Passes the whole identifier list, so that the first edition and the beta are found as well as
  // version 2. The short version alone then tells the copies apart.
  scanInstallations(bundleIdentifiers(), [this](const std::string &url) {
    return InstallationVersion::affinityPublisher(bundleShortVersionString(url));
  });
}

std::optional<VersionEnum> OpenInPublisherWorker::versionOfApplication(
    const std::string &url) const {
  return recordedVersion(VersionFamily::afPublisher, url);
}

// This worker and the Photoshop one have no versionOfApplication override, so the base class's
// answer stands for them.
OpenInIllustratorWorker::OpenInIllustratorWorker(
    std::shared_ptr<const OpenInEnvironment> environment)
    : OpenInWorker(std::move(environment)) {
  scanInstallations({bundleIdentifiers().front()}, [this](const std::string &url) {
    return InstallationVersion::illustrator(this->environment().bundleName(url));
  });
}

OpenInPhotoshopWorker::OpenInPhotoshopWorker(std::shared_ptr<const OpenInEnvironment> environment)
    : OpenInWorker(std::move(environment)) {
  scanInstallations({bundleIdentifiers().front()}, [this](const std::string &url) {
    return InstallationVersion::photoshop(this->environment().bundleName(url));
  });
}

// The workers' appName() returns these texts. All but Photoshop's also appear in
// rawValue(OpenInApp), so a change here has to be made there too.
std::string applicationWorkerName(ApplicationWorkerKind kind) {
  switch (kind) {
    case ApplicationWorkerKind::inDesign:
      return "Adobe InDesign";
    case ApplicationWorkerKind::quarkXPress:
      return "QuarkXPress";
    case ApplicationWorkerKind::affinityPublisher:
      return "Affinity Publisher";
    case ApplicationWorkerKind::acrobat:
      return "Adobe Acrobat";
    case ApplicationWorkerKind::illustrator:
      return "Adobe Illustrator";
    case ApplicationWorkerKind::photoshop:
      return "Adobe Photoshop";
  }
  // Reached only by a value outside the enumeration. With no default label in the switch,
  // compilers can warn when a new kind is not handled.
  return "";
}

std::shared_ptr<OpenInWorker> makeApplicationWorker(
    ApplicationWorkerKind kind, std::shared_ptr<const OpenInEnvironment> environment) {
  switch (kind) {
    case ApplicationWorkerKind::inDesign:
      return std::make_shared<OpenInInDesignWorker>(std::move(environment));
    case ApplicationWorkerKind::quarkXPress:
      return std::make_shared<OpenInQuarkXPressWorker>(std::move(environment));
    case ApplicationWorkerKind::affinityPublisher:
      return std::make_shared<OpenInPublisherWorker>(std::move(environment));
    case ApplicationWorkerKind::acrobat:
      return std::make_shared<OpenInAcrobatWorker>(std::move(environment));
    case ApplicationWorkerKind::illustrator:
      return std::make_shared<OpenInIllustratorWorker>(std::move(environment));
    case ApplicationWorkerKind::photoshop:
      return std::make_shared<OpenInPhotoshopWorker>(std::move(environment));
  }
  // A value outside the enumeration gets a Photoshop worker, so callers never receive a null
  // pointer from here.
  return std::make_shared<OpenInPhotoshopWorker>(std::move(environment));
}

// Compares exactly, case included. Publisher's older and beta identifiers are not in the table and
// give none, although its worker scans for them.
std::optional<std::string> targetKeyForBundleIdentifier(const std::string &bundleIdentifier) {
  for (const Target &target : kTargets) {
    if (bundleIdentifier == target.bundleIdentifier) return std::string(target.targetKey);
  }
  return std::nullopt;
}

// Acrobat comes before Publisher here but after it in ApplicationWorkerKind, so the result must
// not be indexed by kind.
std::vector<std::string> applicationTargetKeys() {
  std::vector<std::string> keys;
  for (const Target &target : kTargets) keys.push_back(target.targetKey);
  return keys;
}
