// Capture-like text for the benchmarks: what a packet-radio terminal
// records during a BBS session and on a monitored channel (prompts, mail
// headers, mail text, list lines, monitor headers, the odd over-long
// line), generated quickly and the same in every run; and the time that
// `wc -l` needs for a file, as a yardstick.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velk::bench {

// Small deterministic generator (xorshift), so runs compare.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t s_;
};

/// Connections of the monitor benchmarks' captures: two QSOs each.
inline constexpr int kMonitorConnections = 75;

/// The call of connection i's station (or of its user): "QQ0AAB",
/// "QQ7AHU-8", ...
inline std::string MonitorCall(int i, bool station) {
  std::string c = "QQ";
  c += std::to_string(i % 10);
  c += static_cast<char>('A' + i / 10 % 26);
  c += static_cast<char>('A' + i % 26);
  c += station ? "B" : "U";
  if (i % 7 == 0) c += "-" + std::to_string(i % 15 + 1);
  return c;
}

/// The words of monitored frames' text.
inline constexpr const char* kMonitorWords[] = {"Rundspruch", "Relais", "Treffen", "Antenne", "Packet",
                                                "Mailbox",    "Frequenz", "Baken", "Contest", "QSL",
                                                "die",        "der",      "und",   "mit",     "73"};
inline constexpr uint32_t kMonitorWordCount = sizeof kMonitorWords / sizeof kMonitorWords[0];

inline std::string CaptureChunk(size_t bytes, uint32_t seed = 1994) {
  static const char* const kCalls[] = {"QQ1ABC", "QQ9XYZ", "DL1ZZZ", "DB0ABC", "OE3XYZ", "HB9QQQ", "QQ2KLM-7"};
  static const char* const kWords[] = {"Rundspruch", "Relais", "Treffen", "Antenne", "Packet", "Mailbox",
                                       "Frequenz", "Baken", "Contest", "QSL", "die", "der", "und", "mit"};
  Rng rng(seed);
  auto call = [&] { return std::string(kCalls[rng.Below(7)]); };
  auto words = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += kWords[rng.Below(14)];
    }
    return s;
  };
  std::string out;
  out.reserve(bytes + 1024);
  while (out.size() < bytes) {
    switch (rng.Below(20)) {
      case 0:
        out += "(" + std::to_string(rng.Below(999)) + ") " + call() + " de " + call() + ">\r\n";
        break;
      case 1:
        out += call() + " > " + std::string(rng.Below(2) ? "ALLE" : "AMSAT") + " " + std::to_string(rng.Below(31) + 1) +
               ".03.94 " + std::to_string(rng.Below(24)) + ":17 " + std::to_string(rng.Below(200) + 3) + " Zeilen\r\n";
        break;
      case 2:
        out += "From: " + call() + "\r\nTo  : ALLE @ DL\r\nSubj: " + words(4) + "\r\n";
        break;
      case 3:
        out += "1:fm " + call() + " to " + call() + " via " + call() + "* ctl I" + std::to_string(rng.Below(8)) +
               std::to_string(rng.Below(8)) + "^ pid F0 [" + std::to_string(rng.Below(256)) + "] - 17.05.26 10:33:32\r\n";
        break;
      case 4:
        out += std::to_string(1000 + rng.Below(9000)) + " B " + std::to_string(rng.Below(9000)) + " ALLE  " + call() +
               "  " + words(5) + "\r\n";
        break;
      case 5:
        out += "\r\n";
        break;
      case 6:
        if (rng.Below(10) == 0) out += std::string(300 + rng.Below(200), '=') + "\r\n";  // over-long line
        else out += "73 de " + call() + "\r";
        break;
      default:
        out += words(3 + static_cast<int>(rng.Below(10))) + "\r\n";
        break;
    }
  }
  return out;
}

/// The text with every line end (CR LF, or the odd lone CR) written as
/// `line_end`.
inline std::string WithLineEnds(const std::string& text, const std::string& line_end) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += line_end;
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

/// Writes about `bytes` of capture text to path (one chunk written again
/// and again, so it is quick), its lines ended by CR LF (the odd one by CR
/// alone) or all by `line_end` when given.  Returns the bytes written, 0 on
/// failure.
inline int64_t WriteCaptureFile(const std::string& path, int64_t bytes, const std::string& line_end = "") {
  const std::string chunk = line_end.empty() ? CaptureChunk(1 << 20) : WithLineEnds(CaptureChunk(1 << 20), line_end);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  int64_t done = 0;
  while (done < bytes) {
    if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) break;
    done += static_cast<int64_t>(chunk.size());
  }
  if (std::fclose(f) != 0) return 0;
  return done;
}

/// Seconds that `wc -l` takes for the file (measured around the process).
inline double WcSeconds(const std::string& path) {
  std::string cmd = "wc -l < '" + path + "' > /dev/null";
  auto t0 = std::chrono::steady_clock::now();
  int rc = std::system(cmd.c_str());
  auto t1 = std::chrono::steady_clock::now();
  if (rc != 0) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace velk::bench
