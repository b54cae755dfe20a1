#pragma once

// The fonts installed for the user and the system, and the folders they live
// in, as fontconfig knows them. The lookups keep their answers for as long as
// the font configuration stays the current one.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/text/Font.h"
#include "platform/text/FontDescriptor.h"

namespace ardix::platform {

// The installed font whose PostScript name is exactly the name; nothing when
// no installed face has it (a nearest match does not count).
std::optional<FontDescriptor> InstalledFontWithPostScriptName(const std::string &postScriptName);

// The installed faces of a family (family name compared without ASCII case),
// in the order the font services list them.
std::vector<FontDescriptor> InstalledFontFamilyMembers(const std::string &familyName);

// The installed face of the family that best fits the traits; nothing when
// the family is not installed.
std::optional<FontDescriptor> InstalledFontWithFamily(const std::string &familyName, bool bold,
                                                      bool italic);

// The face the font services choose for the generic family "sans-serif" with
// the traits; nothing only when no font is installed at all.
std::optional<FontDescriptor> DefaultSansFont(bool bold, bool italic);

// The face fontconfig substitutes for a family with the traits, whatever its
// own family (URW's Standard Symbols PS for Symbol, say); nothing only when
// no font is installed at all.
std::optional<FontDescriptor> SubstituteFontForFamily(const std::string &familyName, bool bold,
                                                      bool italic);

// The first face in fontconfig's order for the family (empty: "sans-serif")
// with the traits that has the character; nothing when no installed face has
// it.
std::optional<FontDescriptor> InstalledFontForCharacter(const std::string &familyName, bool bold,
                                                        bool italic, char32_t character);

// The installed face a font name stands for: the exact PostScript name, or
// a family name followed by style words ("Arial Bold Italic", "Helvetica
// BoldOblique") whose face is installed under that family or under a
// metric-compatible alias that the font configuration declares for it
// (Arial for Liberation Sans). Nothing when neither is installed: the
// nearest face fontconfig would otherwise offer does not count.
std::optional<FontDescriptor> InstalledFontForName(const std::string &name);

// The faces of an installed font file as fontconfig's cache lists them, in
// the order a scan of the file gives them (faces, then each face's named
// instances); empty when the file is not among the installed fonts. The file
// itself is not opened.
std::vector<FontDescriptor> InstalledFacesOfFile(const std::string &path);

// The strings the name table of the face at the path gives for the ids, in
// their order, as FontNameTable reads and chooses them; nothing when the
// table cannot be read so. Kept with the lookups' answers under the file's
// identity (device, inode, size and modification time): a later run opens
// the file again only when it changed.
std::optional<std::vector<std::optional<std::string>>> FontTableNames(
    const std::string &path, int64_t faceIndex, std::span<const FontNameID> ids);
// As FontTableNames, with the file as a look at it taken before found it
// (LookAtItem): the file is not looked at again.
std::optional<std::vector<std::optional<std::string>>> FontTableNames(
    const std::string &path, int64_t faceIndex, std::span<const FontNameID> ids,
    const ItemLook &look);

// The configured font folders: the user's own, the computer's local one and
// the system's. A folder the configuration does not name stays empty.
struct FontFolderPaths {
  std::optional<std::string> user;
  std::optional<std::string> local;
  std::optional<std::string> system;
};
FontFolderPaths ConfiguredFontFolders();

// Keeps the lookups' answers in the file from one run to the next (see
// StoredFontAnswers): a run that asks only questions asked before does not
// load the font configuration at all.
void KeepInstalledFontAnswersIn(const std::string &file);
// The file the program keeps them in: "ardix/installed-fonts" in the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache); nothing without a
// home.
std::optional<std::string> DefaultInstalledFontAnswersFile();

}  // namespace ardix::platform
