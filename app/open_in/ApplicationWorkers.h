#pragma once

// The workers of the six named target applications: InDesign, QuarkXPress,
// Acrobat, Affinity Publisher, Illustrator and Photoshop. Each is the base
// worker with its constants (display name, bundle identifiers, target key,
// version enumeration) and its rule for the version of an installed copy,
// which the rules below give as pure functions of the copy's name and
// short version.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/open_in/OpenInWorker.h"

namespace InstallationVersion {

// By the name ("Adobe InDesign 2024"); else by the short version: major
// plus minor / 10 (a minor of 10 or more adds nothing, so 19.12 stays 19),
// 7.5 to 8 giving CS5_5 and others the case of the whole part; UNKNOWN
// without either.
VersionEnum inDesign(const std::optional<std::string> &name,
                     const std::optional<std::string> &shortVersion);
// By the name; else the case of the short version's major.
VersionEnum quarkXPress(const std::optional<std::string> &name,
                        const std::optional<std::string> &shortVersion);
// By the name alone.
VersionEnum acrobat(const std::optional<std::string> &name);
VersionEnum illustrator(const std::optional<std::string> &name);
// By the name; "Adobe Photoshop (Beta)" is the newest case.
VersionEnum photoshop(const std::optional<std::string> &name);
// By the short version: 1.7 and later 1.x give AFPublisher1_7, every other
// major and minor AFPublisher2; UNKNOWN without a version of two decimal
// pieces.
VersionEnum affinityPublisher(const std::optional<std::string> &shortVersion);

}  // namespace InstallationVersion

enum class ApplicationWorkerKind {
  inDesign,
  quarkXPress,
  affinityPublisher,
  acrobat,
  illustrator,
  photoshop
};

// The display name of the target of that kind, as its worker gives it.
std::string applicationWorkerName(ApplicationWorkerKind kind);

class OpenInInDesignWorker : public OpenInWorker {
 public:
  explicit OpenInInDesignWorker(std::shared_ptr<const OpenInEnvironment> environment = nullptr);
  std::string appName() const override {
    return applicationWorkerName(ApplicationWorkerKind::inDesign);
  }
  std::vector<std::string> bundleIdentifiers() const override { return {"com.adobe.InDesign"}; }
  std::string targetKey() const override { return "indesign"; }
  std::optional<VersionEnum> versionOfApplication(const std::string &url) const override;
};

class OpenInQuarkXPressWorker : public OpenInWorker {
 public:
  explicit OpenInQuarkXPressWorker(std::shared_ptr<const OpenInEnvironment> environment = nullptr);
  std::string appName() const override {
    return applicationWorkerName(ApplicationWorkerKind::quarkXPress);
  }
  std::vector<std::string> bundleIdentifiers() const override { return {"com.quark.QuarkXPress"}; }
  std::string targetKey() const override { return "quarkxpress"; }
  std::optional<VersionEnum> versionOfApplication(const std::string &url) const override;
};

class OpenInAcrobatWorker : public OpenInWorker {
 public:
  explicit OpenInAcrobatWorker(std::shared_ptr<const OpenInEnvironment> environment = nullptr);
  std::string appName() const override {
    return applicationWorkerName(ApplicationWorkerKind::acrobat);
  }
  std::vector<std::string> bundleIdentifiers() const override { return {"com.adobe.Acrobat.Pro"}; }
  std::string targetKey() const override { return "acrobat"; }
  std::optional<VersionEnum> versionOfApplication(const std::string &url) const override;
  // Whether any version is installed, whatever the one asked for.
  bool hasVersionAtLeast(const VersionEnum &requested) const override;
};

class OpenInPublisherWorker : public OpenInWorker {
 public:
  explicit OpenInPublisherWorker(std::shared_ptr<const OpenInEnvironment> environment = nullptr);
  std::string appName() const override {
    return applicationWorkerName(ApplicationWorkerKind::affinityPublisher);
  }
  std::vector<std::string> bundleIdentifiers() const override {
    return {"com.seriflabs.affinitypublisher2", "com.seriflabs.affinitypublisher",
            "com.seriflabs.affinitypublisher.beta"};
  }
  std::string targetKey() const override { return "publisher"; }
  std::optional<VersionEnum> versionOfApplication(const std::string &url) const override;
};

class OpenInIllustratorWorker : public OpenInWorker {
 public:
  explicit OpenInIllustratorWorker(std::shared_ptr<const OpenInEnvironment> environment = nullptr);
  std::string appName() const override {
    return applicationWorkerName(ApplicationWorkerKind::illustrator);
  }
  std::vector<std::string> bundleIdentifiers() const override { return {"com.adobe.illustrator"}; }
  std::string targetKey() const override { return "illustrator"; }
};

class OpenInPhotoshopWorker : public OpenInWorker {
 public:
  explicit OpenInPhotoshopWorker(std::shared_ptr<const OpenInEnvironment> environment = nullptr);
  std::string appName() const override {
    return applicationWorkerName(ApplicationWorkerKind::photoshop);
  }
  std::vector<std::string> bundleIdentifiers() const override { return {"com.adobe.photoshop"}; }
  std::string targetKey() const override { return "photoshop"; }
};

// The workers asked, in this order, whether they recognise an application
// (Photoshop never is).
inline constexpr std::array<ApplicationWorkerKind, 5> kRecognisingWorkerKinds = {
    ApplicationWorkerKind::inDesign, ApplicationWorkerKind::quarkXPress,
    ApplicationWorkerKind::affinityPublisher, ApplicationWorkerKind::acrobat,
    ApplicationWorkerKind::illustrator};

// A new worker of that kind (its installation scan done).
std::shared_ptr<OpenInWorker> makeApplicationWorker(
    ApplicationWorkerKind kind, std::shared_ptr<const OpenInEnvironment> environment = nullptr);

// The target key of the worker whose first bundle identifier this is
// ("com.adobe.InDesign" gives "indesign"); none for any other identifier.
std::optional<std::string> targetKeyForBundleIdentifier(const std::string &bundleIdentifier);
// The six workers' target keys.
std::vector<std::string> applicationTargetKeys();
