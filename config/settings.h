// The configuration records read from VELK.CFG: Settings, ColorScheme and
// MonthNames.  Plain data, filled once by the configuration reader and
// changed afterwards only by the command-line options.  Paths end with a
// backslash and are used as prefixes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pstring.h"
#include "config/text_modes.h"

namespace velk {

/// The placeholder callsign of an unconfigured installation.
inline constexpr const char* kPlaceholderCall = "QQ0ZZ";

struct Settings {
  PString MyCall = kPlaceholderCall;                 // 6
  PString IndexPath = "C:\\AFU\\VELK\\INDEX\\";      // 255
  PString GenPath = "C:\\AFU\\MAIL\\";               // 255
  PString QsoPath = "C:\\AFU\\QSO\\";                // 255
  PString CodePath = "C:\\AFU\\CODE\\";              // 255
  PString EditorProgram = "";  // 255; empty: $VISUAL, $EDITOR, vi
  PString PrintProgram = "C:\\DOS\\PRINT.EXE";       // 255
  PString PrintProgramOptions = "/C";                // 255
  int16_t VideoMode = kModeAuto;  // RESOLOUTION: AUTO when absent
  bool BeepOn = true;
  bool DeleteA = false;
  bool DeleteX = false;
  bool DeleteM = false;
  bool UseMouse = true;
  bool ExcludeMyCall = false;
  /// Seconds without a frame after which a live monitor run finishes a
  /// connection's QSOs; 0: only when the connection ends.
  int32_t MonitorIdleTime = 600;
  bool Quit = false;
};

/// Field capacities of Settings.
inline constexpr size_t kMyCallCapacity = 6;
/// QSOPATH holds a whole host path however deep (the QSO file names are
/// formed as long as they come); only the text's own limit applies.
inline constexpr size_t kQsoPathCapacity = PString::kCapacity;
/// The longest GENPATH and INDEXPATH whose paths below them still fit 255
/// characters ("BOARDNAM\BOARDNAM.NNN", "BOARDNAM.Dir"); the board store
/// refuses a longer one, naming the key, instead of cutting a path.
inline constexpr size_t kGenPathCapacity = 255 - (8 + 1 + 8 + 4);
inline constexpr size_t kIndexPathCapacity = 255 - (8 + 4);

/// A directory key of VELK.CFG: its name, the Settings field it sets and
/// the longest value the field takes.
struct DirectoryKey {
  const char* key;
  PString Settings::*path;
  size_t capacity;
};
inline constexpr DirectoryKey kGenPathKey{"GENPATH", &Settings::GenPath, kGenPathCapacity};
inline constexpr DirectoryKey kIndexPathKey{"INDEXPATH", &Settings::IndexPath, kIndexPathCapacity};
inline constexpr DirectoryKey kQsoPathKey{"QSOPATH", &Settings::QsoPath, kQsoPathCapacity};
inline constexpr DirectoryKey kCodePathKey{"CODEPATH", &Settings::CodePath, PString::kCapacity};
/// Every directory key.
inline constexpr std::array<DirectoryKey, 4> kDirectoryKeys = {kGenPathKey, kIndexPathKey, kQsoPathKey,
                                                               kCodePathKey};
/// The directory key named `key` (upper case); nullptr for any other key.
inline const DirectoryKey* FindDirectoryKey(std::string_view key) {
  for (const DirectoryKey& k : kDirectoryKeys) {
    if (key == k.key) return &k;
  }
  return nullptr;
}

/// A configured directory: its key and value (a DOS path).
struct ConfiguredDirectory {
  const char* key;
  PString path;
};
/// The directory a key names in settings.
inline ConfiguredDirectory ConfiguredDirectoryOf(const Settings& settings, const DirectoryKey& key) {
  return {key.key, settings.*key.path};
}

/// Eight text attributes: low nibble foreground, high nibble background.
struct ColorScheme {
  uint8_t ErrorColor = 13;
  uint8_t StatusColor = 59;
  uint8_t CursorTextColor = 78;
  uint8_t TextColor = 30;
  uint8_t CursorMarkedTextColor = 74;
  uint8_t MarkedTextColor = 46;
  uint8_t WindowBorderColor = 50;
  uint8_t FragmentMessageColor = 79;
};

/// Month texts 1..12 (index 0 unused), upper case, initially empty.
struct MonthNames {
  std::array<PString, 13> names{};
  const PString& operator[](int month) const { return names[static_cast<size_t>(month)]; }
  PString& operator[](int month) { return names[static_cast<size_t>(month)]; }
};

}  // namespace velk
