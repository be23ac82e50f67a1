// "velk INIT": the starting VELK.CFG and its directories.
#include "app/init_command.h"

#include <limits.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "config/config_reader.h"
#include "app/example_config.h"
#include "config/settings.h"
#include "errors/error_report.h"
#include "platform/program_end.h"
#include "text/line_split.h"

namespace velk {

namespace {

constexpr std::string_view kNothingWritten = " - VELK.CFG wird nicht geschrieben";

// The directories below home, as the built-in defaults lie below \AFU\.
constexpr std::string_view kBase = "afu";

struct PathKey {
  DirectoryKey directory;
  std::string StartingPaths::*path;
  const char* below_base;  // DOS form, ending with "\"
};

constexpr PathKey kPathKeys[] = {
    {kGenPathKey, &StartingPaths::gen, "MAIL\\"},
    {kIndexPathKey, &StartingPaths::index, "VELK\\INDEX\\"},
    {kQsoPathKey, &StartingPaths::qso, "QSO\\"},
    {kCodePathKey, &StartingPaths::code, "CODE\\"},
};

// The longest line the reader takes whole (the rest of a line is cut off,
// the closing quote with it).
constexpr size_t kLineCapacity = 255;

std::string KeyLine(std::string_view key, std::string_view value) {
  return std::string(key) + " \"" + std::string(value) + "\"";
}

// Lines of the text, without their line ends (CR LF, LF or CR).
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t rest = text.size() - at;
    const line_split::LineEnd end = line_split::FindLineEnd(text.data() + at, rest, rest);
    lines.push_back(text.substr(at, end.at));
    at += end.at + end.width;
  }
  return lines;
}

std::string HostForMessage(const std::string& host) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(host, ec);
  return Cp437PathFromHost(ec ? host : abs.lexically_normal().string());
}

}  // namespace

std::optional<StartingPaths> StartingPathsBelow(const Environment& env, std::string_view home) {
  if (home.empty() || home.front() != '/') return std::nullopt;
  // Drive C alone: the other drives exist only while their variable is set.
  Environment drive_c;
  if (auto it = env.find("VELK_DRIVE_C"); it != env.end()) drive_c.insert(*it);
  const FileSystem fs(drive_c, "/");
  std::string normal = std::filesystem::path(std::string(home)).lexically_normal().string();
  std::optional<std::string> dos = fs.DosPathFromHost(normal);
  if (!dos) {
    // A home reached through a link may lie on drive C all the same.
    char buf[PATH_MAX];
    if (realpath(normal.c_str(), buf) != nullptr) dos = fs.DosPathFromHost(buf);
  }
  if (!dos) return std::nullopt;
  std::string base = *dos;
  if (base.back() != '\\') base += '\\';
  base += std::string(kBase) + "\\";
  StartingPaths paths;
  for (const PathKey& k : kPathKeys) paths.*(k.path) = base + k.below_base;
  return paths;
}

std::string_view ConfigDefinitions(std::string_view config_text) {
  const std::vector<std::string_view> lines = SplitLines(config_text);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i + 1] != "{") continue;
    size_t first = i;
    while (first > 0 && !lines[first - 1].empty() && lines[first - 1][0] == '#') --first;
    return config_text.substr(static_cast<size_t>(lines[first].data() - config_text.data()));
  }
  return {};
}

std::string StartingConfigText(const StartingPaths& paths, std::string_view definitions) {
  const std::vector<std::string> lines = {
      "# VELK.CFG, written by \"velk INIT\".  A line that begins with \"#\" is a",
      "# comment; a key line is the key, a blank and the value between double",
      "# quotes.  Paths are DOS paths: drive C is $VELK_DRIVE_C (default /),",
      "# \"\\\" and \"/\" both separate, names match in any case.  End every path",
      "# with \"\\\".",
      "",
      "# Your callsign.  VELK does nothing but show a notice until the",
      std::string("# placeholder ") + kPlaceholderCall + " is replaced.",
      KeyLine("MYCALL", kPlaceholderCall),
      "",
      "# The boards (a directory each below GENPATH), their indexes, the QSO",
      "# files of \"velk M\" and the coder blocks written by key B.",
      KeyLine("GENPATH", paths.gen),
      KeyLine("INDEXPATH", paths.index),
      KeyLine("QSOPATH", paths.qso),
      KeyLine("CODEPATH", paths.code),
      "",
      "# The editor of key E (empty: $VISUAL, else $EDITOR, else vi) and the",
      "# print program of key P with its options.  These three keep their",
      "# case; the message's path is added as one argument.",
      KeyLine("EDITORPROGRAM", ""),
      KeyLine("PRINTPROGRAM", "lpr"),
      KeyLine("PRINTPROGRAM-OPTIONS", ""),
      "",
      "# AUTO: the screen takes the terminal's size; LOW 25 lines, HIGH 50.",
      KeyLine("RESOLOUTION", "AUTO"),
      KeyLine("BEEP", "ON"),
      "# ON: the mouse gives cursor keys, left Enter, right Esc, middle Tab.",
      KeyLine("MOUSE", "OFF"),
      "# ON: A, X/XC and M delete their input once everything from it is",
      "# written.",
      KeyLine("DELETE-A", "OFF"),
      KeyLine("DELETE-X", "OFF"),
      KeyLine("DELETE-M", "OFF"),
      "# ON: \"velk M\" leaves out connections with your own call.",
      KeyLine("MONITORMYCALLEXCLUDE", "OFF"),
      "# Seconds without a frame after which \"velk M KISS:host:port\" ends a",
      "# connection's QSO files (0: only when the connection ends).",
      KeyLine("MONITORIDLETIME", "600"),
      "",
      "# The month names, prompts and mailbox headers below are those of",
      "# VELK's example installation: they describe its made-up mailboxes.",
      "# Change them to fit how your mailboxes print their mails.",
      "",
  };
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  text += definitions;
  return text;
}

int RunInitCommand(const FileSystem& fs, const InitContext& c) {
  auto refuse = [&c](const std::string& why) {
    if (c.error_line) c.error_line("velk INIT: " + why);
    return kExitFatal;
  };
  auto value = [&c](const char* name) {
    auto it = c.env.find(name);
    return it == c.env.end() ? std::string() : it->second;
  };

  const std::string home = value("HOME");
  if (home.empty() || home.front() != '/') {
    return refuse("HOME ist nicht gesetzt" + std::string(kNothingWritten));
  }
  const std::optional<StartingPaths> paths = StartingPathsBelow(c.env, home);
  if (!paths) {
    const std::string drive_c = fs.DriveRoot('C').value_or("/");
    return refuse("HOME (" + Cp437PathFromHost(home) + ") liegt nicht auf Laufwerk C: (VELK_DRIVE_C = " +
                  Cp437PathFromHost(drive_c) + ")" + std::string(kNothingWritten));
  }
  for (const PathKey& k : kPathKeys) {
    const std::string& dos = (*paths).*(k.path);
    const DirectoryKey& key = k.directory;
    if (dos.size() > key.capacity || KeyLine(key.key, dos).size() > kLineCapacity) {
      return refuse(std::string(key.key) + " " + dos + " ist l\x84nger als " + std::to_string(key.capacity) +
                    " Zeichen" + std::string(kNothingWritten));
    }
  }

  const std::string dir = c.directory ? *c.directory : UserConfigDirectory(c.env);
  if (std::optional<std::string> there = FindFileNoCase(dir, kConfigFileName)) {
    return refuse(HostForMessage(*there) + " gibt es schon; sie wird nicht \x81" "berschrieben");
  }

  // The directories first: a file naming directories that are not there
  // would end the next run.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    return refuse("Verzeichnis " + HostForMessage(dir) + " kann nicht angelegt werden" +
                  std::string(kNothingWritten));
  }
  for (const PathKey& k : kPathKeys) {
    const std::string& dos = (*paths).*(k.path);
    if (int err = MakeDirectories(fs, dos); err != 0) {
      return refuse("Verzeichnis " + dos + " (" + HostForMessage(fs.HostPath(dos).value_or(dos)) +
                    ") kann nicht angelegt werden: " + std::string(ErrorMessage(err)) +
                    std::string(kNothingWritten));
    }
  }
  const std::string target = (dir.empty() ? std::string(".") : dir) + "/" + std::string(kConfigFileName);
  if (int err = CreateHostFileExclusively(target, StartingConfigText(*paths, ConfigDefinitions(ExampleConfigText())));
      err != 0) {
    if (FindFileNoCase(dir, kConfigFileName)) {
      return refuse(HostForMessage(target) + " gibt es schon; sie wird nicht \x81" "berschrieben");
    }
    return refuse(HostForMessage(target) + " kann nicht geschrieben werden: " + std::string(ErrorMessage(err)));
  }

  auto out = [&c](const std::string& line) {
    if (c.out_line) c.out_line(line);
  };
  out("VELK.CFG geschrieben: " + HostForMessage(target));
  out("Verzeichnisse:");
  for (const PathKey& k : kPathKeys) {
    const std::string& dos = (*paths).*(k.path);
    std::string line = "  " + std::string(k.directory.key);
    line.resize(13, ' ');
    out(line + dos + "  (" + HostForMessage(fs.HostPath(dos).value_or(dos)) + ")");
  }
  out(std::string("Bitte dort bei MYCALL statt ") + kPlaceholderCall +
      " das eigene Rufzeichen eintragen; bis dahin zeigt VELK nur einen Hinweis.");
  // Another VELK.CFG may come first in the search, or this directory may
  // not be searched at all.
  const std::optional<std::string> found = FindConfigFile(c.env, c.exe_dir);
  if (!found || !std::filesystem::equivalent(*found, target, ec)) {
    if (found) {
      out("Achtung: VELK liest zuerst " + HostForMessage(*found) + ".");
    } else {
      out("Achtung: VELK sucht dort nicht; mit VELK_HOME=" + HostForMessage(dir) + " findet es die Datei.");
    }
  }
  return kExitNormal;
}

}  // namespace velk
