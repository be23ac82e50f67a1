// What the fuzz targets of whole subsystems share: a sandbox directory made once per process and emptied
// before every input, a console whose keys come from the input, and the
// installation the subsystems run on (a fixed VELK.CFG read by the
// configuration reader, drive C in the sandbox, fresh objects per input).
//
// The installation's directories all lie in VELK/ below the sandbox's
// root (drive C), so a file written beside them, or above them, shows as a
// stray entry when the targets walk the sandbox after a run.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_reader.h"
#include "fuzz/fuzz_check.h"
#include "platform/batch_tally.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "terminal/console.h"
#include "tests/temp_tree.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace velk::fuzz {

/// The input's bytes as text.
inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// The installation's DOS paths and their places below the sandbox.
inline constexpr const char* kGenPath = "C:\\VELK\\MAIL\\";
inline constexpr const char* kIndexPath = "C:\\VELK\\INDEX\\";
inline constexpr const char* kQsoPath = "C:\\VELK\\QSO\\";
inline constexpr const char* kCodePath = "C:\\VELK\\CODE\\";
inline constexpr const char* kCapturePath = "C:\\VELK\\CAP\\";
inline constexpr const char* kMailDir = "VELK/MAIL";
inline constexpr const char* kIndexDir = "VELK/INDEX";
inline constexpr const char* kQsoDir = "VELK/QSO";
inline constexpr const char* kCodeDir = "VELK/CODE";
inline constexpr const char* kCaptureDir = "VELK/CAP";

/// The installation's VELK.CFG: four mailbox layouts (one line, four lines
/// with a prompt of their own, a header behind a prompt on its line, and
/// one with lines at the window's end), prompts of both modes, month names
/// and two coders.
inline constexpr std::string_view kFixedConfig =
    "# The fuzz targets' installation; drive C is the sandbox.\r\n"
    "MYCALL \"QQ1ABC\"\r\n"
    "GENPATH \"C:\\VELK\\MAIL\\\"\r\n"
    "INDEXPATH \"C:\\VELK\\INDEX\\\"\r\n"
    "QSOPATH \"C:\\VELK\\QSO\\\"\r\n"
    "CODEPATH \"C:\\VELK\\CODE\\\"\r\n"
    "EDITORPROGRAM \"velk-edit\"\r\n"
    "PRINTPROGRAM \"velk-print -P\"\r\n"
    "PRINTPROGRAM-OPTIONS \"-#1\"\r\n"
    "RESOLOUTION \"AUTO\"\r\n"
    "BEEP \"OFF\"\r\n"
    "MOUSE \"OFF\"\r\n"
    "MONTHS\r\n{\r\n"
    "1 \"JAN\"\r\n2 \"FEB\"\r\n3 \"MAR M\x84R\"\r\n4 \"APR\"\r\n5 \"MAI MAY\"\r\n6 \"JUN\"\r\n"
    "7 \"JUL\"\r\n8 \"AUG\"\r\n9 \"SEP\"\r\n10 \"OKT OCT\"\r\n11 \"NOV\"\r\n12 \"DEZ DEC\"\r\n"
    "}\r\n"
    "PROMPTS\r\n{\r\n"
    "P00 \"%M de %[^>]>\"\r\n"
    "P00 \"QQ0RLY>\"\r\n"
    "P01 \"QQ0RLY> %[^~]\"\r\n"
    "P00 \"(%d) %s BBS >\"\r\n"
    "}\r\n"
    "# QQ2XYZ > ALLE 12.03.94 18:22 6 Zeilen / Titel: ...\r\n"
    "HEADER EINZEILER\r\n{\r\n"
    "Q00 \"%s > %s %s %s %s Zeilen\"\r\n"
    "B00 \"%s > %s\"\r\n"
    "S00 \"%s\"\r\n"
    "N01 \"Titel: %[^~]\"\r\n"
    "D00 \"%s > %s %s\"\r\n"
    "T00\r\nL01\r\n}\r\n"
    "# From: / To: BOARD@BOX / Subject: / Date: 05/12/94\r\n"
    "HEADER VIERZEILER\r\n{\r\n"
    "Q00 \"From: %s\"\r\n"
    "H01 \"To: %[^@]@\"\r\n"
    "H02 \"Subject: \"\r\n"
    "H03 \"Date: %s\"\r\n"
    "B01 \"To: %[^@]\"\r\n"
    "S00 \"From: %s\"\r\n"
    "N02 \"Subject: %[^~]\"\r\n"
    "D03 \"Date: %s\"\r\n"
    "T02\r\nL03\r\n"
    "P00 \"QQ0GW>\"\r\n"
    "}\r\n"
    "# QQ0RLY> Msg #5 in SAT von QQ4GHI am 05-Mar / Betreff: ...\r\n"
    "HEADER RELAIS\r\n{\r\n"
    "Q00 \"Msg #%s in %s von %s am %s\"\r\n"
    "B00 \"Msg #%s in %s\"\r\n"
    "S00 \"Msg #%s in %s von %s\"\r\n"
    "N01 \"Betreff: %[^~]\"\r\n"
    "D00 \"Msg #%s in %s von %s am %s\"\r\n"
    "T01\r\nL00\r\n}\r\n"
    "# Board: X / By: QQ5JKL 940312 / subject, a ruler nine lines on\r\n"
    "HEADER STAPEL\r\n{\r\n"
    "Q00 \"Board: %s\"\r\n"
    "H09 \"---\"\r\n"
    "B00 \"Board: %s\"\r\n"
    "S01 \"By: %s\"\r\n"
    "N02 \"%[^~]\"\r\n"
    "D01 \"By: %s %s\"\r\n"
    "T03\r\nL12\r\n"
    "P00 \">>>\"\r\n"
    "P01 \"=> %[^~]\"\r\n"
    "}\r\n"
    "CODE SIEBEN\r\n{\r\n"
    "Q00 \" go_7+. %s of %d\"\r\n"
    "N00 \" go_7+. %s of %s %[^.]\"\r\n"
    "P00 \" go_7+. %d\"\r\n"
    "O00 \" go_7+. %s of %d\"\r\n"
    "1 \"%s.7PL\"\r\n"
    "2 \"%s.P%2x\"\r\n"
    "E \" stop_7+.\"\r\n"
    "L01\r\nI00\r\nT00\r\n}\r\n"
    "CODE UU\r\n{\r\n"
    "Q00 \"begin %d\"\r\n"
    "F01 \"M\"\r\n"
    "N00 \"begin %s %[^.]\"\r\n"
    "1 \"%s.UUE\"\r\n"
    "2 \"%s.U%2d\"\r\n"
    "E \"end\"\r\n"
    "L01\r\nI01\r\nT01\r\n}\r\n";

/// What stands at a name below the sandbox.
enum class Kind { kFile, kDirectory, kLink, kOther };

/// The process's sandbox: a temporary directory made at first use and
/// removed at exit, emptied before every input.
class Sandbox {
 public:
  static Sandbox& Get() {
    static Sandbox sandbox;
    return sandbox;
  }

  const std::string& root() const { return tree_.path(); }
  std::string At(const std::string& rel) const { return tree_.At(rel); }
  /// Drive C is the sandbox, and no other drive exists.
  Environment Env() const { return tree_.Env(); }

  /// Removes everything below the root (whatever a run left there) and
  /// makes the directories given (relative to the root).
  void Reset(std::initializer_list<const char*> dirs) const {
    tree_.Clear();
    for (const char* d : dirs) tree_.Dir(d);
  }
  void Dir(const std::string& rel) const { tree_.Dir(rel); }
  void File(const std::string& rel, std::string_view bytes) const { tree_.File(rel, std::string(bytes)); }
  std::string Read(const std::string& rel) const { return tree_.Read(rel); }
  bool Exists(const std::string& rel) const { return tree_.Exists(rel); }

  /// Every name below the root (relative, "/"-separated) and what it is;
  /// links are not followed.
  std::map<std::string, Kind> Walk() const {
    std::map<std::string, Kind> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::string rel = it->path().string().substr(root().size() + 1);
      const auto st = it->symlink_status(ec);
      out[rel] = std::filesystem::is_symlink(st)     ? Kind::kLink
                 : std::filesystem::is_directory(st) ? Kind::kDirectory
                 : std::filesystem::is_regular_file(st) ? Kind::kFile
                                                        : Kind::kOther;
    }
    return out;
  }

  /// The regular files directly in a directory below the root, by name.
  std::map<std::string, std::string> FilesIn(const std::string& rel) const {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(At(rel), ec)) {
      if (e.is_regular_file(ec) && !e.is_symlink(ec)) {
        const std::string name = e.path().filename().string();
        out[name] = Read(rel + "/" + name);
      }
    }
    return out;
  }

 private:
  Sandbox() = default;
  velk::testing::TempTree tree_;
};

/// Files planted outside the installation's directories, at the drive's
/// root and beside the directories (where the names ..\..\..\K and ..\..\K
/// lead from a board): nothing may change or remove them.
inline constexpr const char* kCanaries[] = {"K", "VELK/K"};
inline constexpr std::string_view kCanaryText = "not VELK's\r\n";

/// Checks that every name the run left below the sandbox is one of the
/// installation's directories or lies in one, that nothing there is a
/// link, a pipe or a device, and that the canaries are as they were.
inline void CheckNothingOutside(const Sandbox& box) {
  static constexpr std::string_view kDirs[] = {"VELK/MAIL", "VELK/INDEX", "VELK/QSO", "VELK/CODE", "VELK/CAP"};
  for (const char* canary : kCanaries) {
    if (box.Read(canary) != kCanaryText) std::fprintf(stderr, "canary %s changed or gone\n", canary);
    FUZZ_CHECK(box.Read(canary) == kCanaryText);
  }
  for (const auto& [rel, kind] : box.Walk()) {
    bool inside = rel == "VELK" || rel == kCanaries[0] || rel == kCanaries[1];
    for (std::string_view dir : kDirs) {
      inside = inside || rel == dir || (rel.starts_with(dir) && rel.size() > dir.size() && rel[dir.size()] == '/');
    }
    if (!inside || (kind != Kind::kFile && kind != Kind::kDirectory)) {
      std::fprintf(stderr, "stray entry in the sandbox: %s\n", rel.c_str());
    }
    FUZZ_CHECK(inside);
    FUZZ_CHECK(kind == Kind::kFile || kind == Kind::kDirectory);
  }
}

/// An input of a batch command: its name in the capture directory and its
/// bytes.
struct Capture {
  std::string name;
  std::string bytes;
};

/// The bytes as one capture named first, or (two) cut in the middle into
/// captures named first and second.
inline std::vector<Capture> Captures(std::string_view bytes, bool two, const std::string& first,
                                     const std::string& second) {
  if (!two) return {{first, std::string(bytes)}};
  return {{first, std::string(bytes.substr(0, bytes.size() / 2))}, {second, std::string(bytes.substr(bytes.size() / 2))}};
}

inline void WriteCaptures(const Sandbox& box, const std::vector<Capture>& captures) {
  for (const Capture& c : captures) box.File(std::string(kCaptureDir) + "/" + c.name, c.bytes);
}

/// After a batch run that ended normally: every capture read, and each
/// deleted exactly when its delete switch allows it (something was made
/// from it, or it is empty), the others as they were.
inline void CheckInputsDeleted(const Sandbox& box, const std::vector<Capture>& captures, const BatchTally& tally,
                               bool deleting) {
  FUZZ_CHECK(tally.inputs_read == static_cast<int>(captures.size()));
  int kept = 0;
  for (const Capture& c : captures) {
    const std::string rel = std::string(kCaptureDir) + "/" + c.name;
    const std::string dos = std::string(kCapturePath) + c.name;
    const bool unused = std::find(tally.unused.begin(), tally.unused.end(), dos) != tally.unused.end();
    const bool there = box.Exists(rel);
    if (there) {
      FUZZ_CHECK(box.Read(rel) == c.bytes);
      ++kept;
    }
    FUZZ_CHECK(there == (!deleting || unused));
    if (unused) FUZZ_CHECK(!c.bytes.empty());
  }
  FUZZ_CHECK(tally.deleted + kept == static_cast<int>(captures.size()));
  if (!deleting) FUZZ_CHECK(tally.deleted == 0 && tally.unused.empty());
}

/// Key codes chosen by the input's bytes: byte b gives alphabet[b % size].
/// A code below 0 stands for a change of the terminal's size (see
/// FuzzBackend).
inline std::vector<int> KeysFrom(std::string_view bytes, const std::vector<int>& alphabet) {
  std::vector<int> keys;
  keys.reserve(bytes.size());
  for (unsigned char b : bytes) keys.push_back(alphabet[b % alphabet.size()]);
  return keys;
}

/// The keys of the first `count` bytes of rest (as many as it has), taken
/// off it.
inline std::vector<int> TakeKeys(std::string_view& rest, size_t count, const std::vector<int>& alphabet) {
  count = std::min(count, rest.size());
  std::vector<int> keys = KeysFrom(rest.substr(0, count), alphabet);
  rest.remove_prefix(count);
  return keys;
}

/// Pseudo key codes of the alphabets: the terminal takes another size.
inline constexpr int kResizeSmall = -10;  // 80 x 24
inline constexpr int kResizeLarge = -11;  // 132 x 50
inline constexpr int kResizeHuge = -12;   // 255 x 255
inline constexpr int kResizeTiny = -13;   // 20 x 5 (below the least size)

/// Replays the keys (and sizes) given; a terminal when asked, so boxes wait
/// and pages read keys.  After the last key every read gives Esc; a run
/// that reads many more keys than it was given is a loop that Esc does not
/// end, and stops the fuzzer.  Nothing is shown, diagnostics are dropped.
class FuzzBackend : public ScriptedBackend {
 public:
  FuzzBackend(const std::vector<int>& keys, bool terminal) : terminal_(terminal) {
    SetDeviceSize(80, 25);
    for (int k : keys) {
      switch (k) {
        case kResizeSmall: AddResize(80, 24); break;
        case kResizeLarge: AddResize(132, 50); break;
        case kResizeHuge: AddResize(255, 255); break;
        case kResizeTiny: AddResize(20, 5); break;
        default: AddKeys({k});
      }
    }
    reads_left_ = static_cast<int64_t>(keys.size()) + kEscReads;
  }
  bool Headless() const override { return !terminal_; }
  int WaitKey() override {
    if (--reads_left_ < 0) {
      std::fprintf(stderr, "more than %d key reads after the input's last key\n", kEscReads);
      std::abort();
    }
    return ScriptedBackend::WaitKey();
  }
  void ErrorLine(std::string_view) override {}

  /// Reads past the last key that a page may need to close all its windows.
  static constexpr int kEscReads = 200;

 private:
  bool terminal_;
  int64_t reads_left_;
};

/// The sandbox, emptied, with the installation's directories.
inline const Sandbox& FreshSandbox() {
  const Sandbox& box = Sandbox::Get();
  box.Reset({kMailDir, kIndexDir, kQsoDir, kCodeDir, kCaptureDir});
  for (const char* canary : kCanaries) box.File(canary, kCanaryText);
  return box;
}

/// The installation of one input: the configuration read from the fixed
/// VELK.CFG (and the input's own lines after it, when given), the drives,
/// the console and the kit, all made fresh.  The sandbox is emptied and
/// holds VELK/ with MAIL, INDEX, QSO, CODE and CAP (unless `keep_files`:
/// a later run of the same input on what the earlier one left).
struct Installation {
  explicit Installation(const std::vector<int>& keys = {}, bool terminal = false,
                        int64_t heap_bytes = int64_t{1} << 30, bool keep_files = false)
      : box(keep_files ? Sandbox::Get() : FreshSandbox()),
        fs(box.Env(), box.root()),
        backend(new FuzzBackend(keys, terminal)),
        console(std::unique_ptr<ConsoleBackend>(backend)),
        heap(heap_bytes),
        ui(console, config.settings, config.colors, heap) {}

  /// Reads the fixed VELK.CFG followed by `more` (its own lines).  False
  /// when the reader ended the program (a table over its limit, the heap
  /// short), which is a proper end for lines from outside, and when those
  /// lines moved a directory out of the sandbox.
  bool ReadConfiguration(std::string_view more = {}) {
    std::string text(kFixedConfig);
    text += more;
    ConfigReaderContext context;
    context.scanner = &scanner;
    context.heap = &heap;
    try {
      ConfigReader reader(config, context);
      reader.ReadText(text);
    } catch (const ProgramEnd& end) {
      FUZZ_CHECK(end.kind == EndKind::kFatal);
      return false;
    }
    const Settings& s = config.settings;
    const bool fixed_directories = s.GenPath == kGenPath && s.IndexPath == kIndexPath &&
                                   s.QsoPath == kQsoPath && s.CodePath == kCodePath;
    // The input's own lines may name directories of their own (GENPATH
    // "X"); a run would then file outside the sandbox, so such an input
    // is passed over.
    if (!more.empty() && !fixed_directories) return false;
    FUZZ_CHECK(fixed_directories);
    config.settings.Quit = true;  // batch runs: no box waits for a key
    return true;
  }

  const Sandbox& box;
  Configuration config;
  Scanner scanner;
  FileSystem fs;
  FuzzBackend* backend;  // owned by the console
  Console console;
  HeapAccount heap;
  UiKit ui;
};

/// How a run ended: normally, with a fatal message, or a run-time error.
struct RunEnd {
  bool ended = false;
  EndKind kind = EndKind::kNormal;
  int error_number = 0;
  std::string text;
};

/// Runs f and tells how it ended; a ProgramEnd is the program's own way to
/// stop and is caught here, anything else escapes to the fuzzer.
template <class F>
RunEnd Run(F&& f) {
  try {
    f();
  } catch (const ProgramEnd& end) {
    return RunEnd{true, end.kind, end.error_number, end.text};
  }
  return {};
}

}  // namespace velk::fuzz
