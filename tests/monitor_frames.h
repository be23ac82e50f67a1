// Test fixtures of the monitor tests: the QSO file's body pieces as bytes
// (the missing-frame marker line, the trailer), an output that keeps what
// a QSO writes in memory, a QSO sink that keeps whole QSOs in memory, and a
// frame sink that collects the records a reader gives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/ax25_frame.h"
#include "monitor/frame_tracking.h"
#include "monitor/kiss_reader.h"
#include "monitor/monitor_frame.h"
#include "monitor/qso_splitter.h"
#include "text/text_lines.h"

namespace velk::testing {

/// The marker line of a missing frame, with the line ends around it.
inline const std::string kMarker = "\r\n#####Fehlendes Frame#####\r\n";

/// A QSO file's trailer for this number of missing frames.
inline std::string Trailer(int missing) {
  return "\r\n" + std::string(80, '=') + "\r\n" + std::to_string(missing) + " fehlende Frames\r\n";
}

/// Collects what one QSO writes.
class StringOutput : public QsoOutput {
 public:
  void Write(QsoRecord&, std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

/// Keeps every QSO's body and trailer in memory, by QSO number, and the
/// order of the QSOs' ends.
class MemorySink : public QsoSink {
 public:
  void BeginQso(int number, int open, QsoRecord& record) override {
    record.file_name = std::to_string(number);
    begun.push_back(record.from_call.str() + ">" + record.to_call.str());
    most_open = open > most_open ? open : most_open;
    files[number];
  }
  void EndQso(QsoRecord& record) override { ended.push_back(std::stoi(record.file_name)); }
  void Write(QsoRecord& record, std::string_view bytes) override {
    files[std::stoi(record.file_name)].append(bytes);
  }
  std::map<int, std::string> files;  // body and trailer of QSO n
  std::vector<std::string> begun;    // "from>to" of each QSO begun
  std::vector<int> ended;            // numbers, in the order they ended
  int most_open = 0;
};

/// Collects a reader's frames; text handed on line by line joins the
/// frame given last.
class FrameCollector : public FrameSink {
 public:
  void Frame(const MonitorFrame& frame) override { frames.push_back(frame); }
  void MoreText(std::string_view line) override {
    if (frames.empty()) {
      orphan_lines.emplace_back(line);
    } else {
      frames.back().lines.emplace_back(line);
    }
  }
  std::vector<MonitorFrame> frames;
  std::vector<std::string> orphan_lines;  // text before any frame (none expected)
};

/// The frames a printout reader (LinuxTextReader, DirewolfTextReader)
/// finds in text, and the lines it skipped.
template <class Reader>
std::vector<MonitorFrame> ReadPrintout(std::string_view text, int64_t* skipped = nullptr) {
  FrameCollector c;
  Reader reader(c);
  PrintoutLines lines;
  auto line = [&reader](std::string_view l) { reader.Line(l); };
  lines.Feed(text, line);
  lines.End(line);
  reader.End();
  if (skipped != nullptr) *skipped = reader.skipped();
  return c.frames;
}

/// A frame record as the tests write one: "I" frames with N(S) and N(R),
/// other types by name; the header line is the TNC's.
inline MonitorFrame MakeFrame(const std::string& from, const std::string& to, FrameType type,
                              int ns = 0, std::vector<std::string> lines = {},
                              std::vector<ViaCall> via = {}) {
  MonitorFrame f;
  f.from = from;
  f.to = to;
  f.type = type;
  f.ns = ns;
  f.via = std::move(via);
  if (type == FrameType::kI || type == FrameType::kUI) f.pid = 0xF0;
  f.role = FrameRole::kCommand;
  f.lines = std::move(lines);
  f.header_line = TncHeaderLine(f);
  return f;
}

/// A frame as a test sends it: the record's header fields and the bytes of
/// its information field.
struct SentFrame {
  MonitorFrame frame;  // calls, path, type, role, numbers, protocol
  std::string info;
};

/// An I frame from one call to another with N(S), N(R) and text.
inline SentFrame IFrame(const std::string& from, const std::string& to, int ns, int nr,
                        const std::string& info, std::vector<ViaCall> via = {}) {
  SentFrame s{MakeFrame(from, to, FrameType::kI, ns, {}, std::move(via)), info};
  s.frame.nr = nr;
  s.frame.header_line = TncHeaderLine(s.frame);
  return s;
}

/// Any other frame (S frames with N(R), U frames; UI with text).
inline SentFrame OtherFrame(const std::string& from, const std::string& to, FrameType type,
                            FrameRole role = FrameRole::kCommand, bool pf = false, int nr = 0,
                            const std::string& info = "") {
  SentFrame s{MakeFrame(from, to, type), info};
  s.frame.role = role;
  s.frame.poll_final = pf;
  s.frame.nr = nr;
  s.frame.header_line = TncHeaderLine(s.frame);
  return s;
}

inline std::string Hex2(int v) {
  static const char* const kDigits = "0123456789ABCDEF";
  return std::string{kDigits[(v >> 4) & 15], kDigits[v & 15]};
}

/// A connection QQ1ABC - QQ2BBS with texts of printable characters and CRs,
// a frame not heard, one repeated, frames through a digipeater, a second
// connection interleaved, S and U frames, UI frames with text.
inline std::vector<SentFrame> ExampleQsoFrames() {
  const std::string a = "QQ1ABC", b = "QQ2BBS-3", c = "QQ5USR", d = "QQ6NOD";
  return {
      OtherFrame(a, b, FrameType::kSABM, FrameRole::kCommand, true),
      OtherFrame(b, a, FrameType::kUA, FrameRole::kResponse, true),
      IFrame(b, a, 0, 0, "Willkommen in der Box\rNachrichten fuer QQ1ABC: 2\r"),
      OtherFrame(a, b, FrameType::kRR, FrameRole::kResponse, false, 1),
      IFrame(a, b, 0, 1, "L\r"),
      IFrame(c, d, 0, 0, "Hallo Knoten"),
      IFrame(b, a, 1, 1, "Nr  Von    Titel\r1   QQ7XYZ Treffen am Sonntag um zehn Uhr an der Bruecke\r"),
      IFrame(b, a, 1, 1, "Nr  Von    Titel\r1   QQ7XYZ Treffen am Sonntag um zehn Uhr an der Bruecke\r"),
      IFrame(d, c, 0, 1, "ENTER COMMAND: B,C,J,N, or Help ?\r"),
      IFrame(b, a, 3, 1, "2   QQ8ABC Gruesse aus Muenchen, eine lange Zeile, die ueber achtzig Zeichen geht\r"),
      IFrame(c, d, 1, 1, " und weiter\r", {{"QQ3DIG", true}, {"QQ4DIG", false}}),
      OtherFrame("QQ9BCN", "BEACON", FrameType::kUI, FrameRole::kCommand, false, 0, "Bake: QQ9BCN in JO31"),
      IFrame(b, a, 4, 1, "QQ1ABC de QQ2BBS>"),
      IFrame(c, d, 2, 1, "zwei\r\rdrei\r"),
      OtherFrame(b, a, FrameType::kREJ, FrameRole::kResponse, false, 2),
      IFrame(a, b, 1, 5, "B\r"),
      OtherFrame(a, b, FrameType::kDISC, FrameRole::kCommand, true),
      OtherFrame(b, a, FrameType::kUA, FrameRole::kResponse, true),
  };
}

/// Texts of any bytes: CP437 umlauts, control characters, KISS's special
// bytes, a line longer than 255 characters.
inline std::vector<SentFrame> AnyBytesFrames() {
  const std::string a = "QQ1ABC-15", b = "QQ2XYZ";
  return {
      IFrame(a, b, 0, 0, "Gr\x81\xe1" "e aus M\x81nchen\r"),
      IFrame(a, b, 1, 0, std::string("NUL\0 ESC\x1b FEND\xc0 FESC\xdb TFEND\xdc\r", 29)),
      IFrame(b, a, 0, 2, std::string(254, 'x') + "\r" + std::string(1, '\xff')),
      IFrame(a, b, 2, 1, "tab\tend\r"),
      IFrame(a, b, 3, 1, "\x01\x02\x7f\x80\xfe"),
  };
}

/// The frames as a terminal's monitor shows them (CR LF line ends).
inline std::string AsTncText(const std::vector<SentFrame>& frames) {
  std::string out;
  for (const SentFrame& s : frames) {
    out += TncHeaderLine(s.frame) + "\r\n" + s.info;
    if (!s.info.empty() && s.info.back() != '\r') out += "\r\n";
  }
  return out;
}

// The header of a Linux tool: port, the TNC's header, the tool's fields.
inline std::string LinuxHeaderLine(const SentFrame& s, const std::string& port, bool xnet) {
  MonitorFrame f = s.frame;
  const int pid = f.pid;
  f.pid = -1;
  std::string h = port + TncHeaderLine(f);
  if (pid >= 0) h += xnet ? " pid " + Hex2(pid) : " pid=" + Hex2(pid) + (pid == 0xF0 ? "(Text)" : "(?)");
  if (xnet) return h + " [" + std::to_string(s.info.size()) + "] - 17.05.26 10:33:17\n";
  return h + (pid >= 0 ? " len " + std::to_string(s.info.size()) : "") + " 21:01:33.281614 \n";
}

/// The frames as listen prints plain text (texts of printable characters
/// and CRs only).
inline std::string AsLinuxPlainText(const std::vector<SentFrame>& frames) {
  std::string out;
  for (const SentFrame& s : frames) {
    out += LinuxHeaderLine(s, "ax0: ", false);
    std::string_view info = s.info;
    while (!info.empty()) {
      const size_t cr = info.find('\r');
      out.append(info.substr(0, cr));
      out += '\n';
      info.remove_prefix(cr == std::string_view::npos ? info.size() : cr + 1);
    }
  }
  return out;
}

/// The frames as (X)Net's monitor prints them: hex dumps.
inline std::string AsLinuxHexDump(const std::vector<SentFrame>& frames) {
  std::string out;
  for (const SentFrame& s : frames) {
    out += LinuxHeaderLine(s, "1:", true);
    if (s.info.empty()) continue;
    for (size_t at = 0; at < s.info.size(); at += 16) {
      const std::string_view part = std::string_view(s.info).substr(at, 16);
      std::string hex = Hex2(static_cast<int>(at >> 8)) + Hex2(static_cast<int>(at & 255)) + " ";
      std::string chars;
      for (char c : part) {
        hex += Hex2(static_cast<unsigned char>(c)) + " ";
        chars += (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) ? c : '.';
      }
      hex.resize(5 + 48, ' ');
      out += hex + chars + std::string(16 - chars.size(), ' ') + "\n";
    }
    out += "\n";
  }
  return out;
}

// Direwolf's "<0xNN>" for every byte that is no printable ASCII.
inline std::string DirewolfEscaped(std::string_view bytes, bool raw_high) {
  std::string out;
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 0x20 && b < 0x7F) || (raw_high && b >= 0x80)) {
      out += c;
    } else {
      static const char* const kDigits = "0123456789abcdef";
      out += std::string("<0x") + kDigits[b >> 4] + kDigits[b & 15] + ">";
    }
  }
  return out;
}

/// The frames as direwolf prints them; with_du as with its "-d u" (raw
/// bytes above 127 on the frame line, the escaped text once more below).
inline std::string AsDirewolfText(const std::vector<SentFrame>& frames, bool with_du = false) {
  std::string out = "Dire Wolf version 1.6\n\n";
  for (const SentFrame& s : frames) {
    const MonitorFrame& f = s.frame;
    out += "QQ0XYZ audio level = 58(20/18)   [NONE]   ||||||___\n";
    out += "[0.3] " + f.from + ">" + f.to;
    size_t last = f.via.size();
    for (size_t i = 0; i < f.via.size(); ++i) {
      if (f.via[i].repeated) last = i;
    }
    for (size_t i = 0; i < f.via.size(); ++i) out += "," + f.via[i].call + (i == last ? "*" : "");
    out += ":";
    const bool aprs = f.type == FrameType::kUI && f.pid == 0xF0;
    if (!aprs) {
      out += "(" + std::string(FrameTypeName(f.type)) + (f.role == FrameRole::kResponse ? " res" : " cmd");
      if (f.type == FrameType::kI) out += ", n(s)=" + std::to_string(f.ns);
      const bool numbered = f.type == FrameType::kI || f.type == FrameType::kRR || f.type == FrameType::kRNR ||
                            f.type == FrameType::kREJ || f.type == FrameType::kSREJ;
      if (numbered) out += ", n(r)=" + std::to_string(f.nr);
      out += std::string(f.role == FrameRole::kResponse ? ", f=" : ", p=") + (f.poll_final ? "1" : "0");
      if (f.pid >= 0) {
        static const char* const kDigits = "0123456789abcdef";
        out += std::string(", pid=0x") + kDigits[f.pid >> 4] + kDigits[f.pid & 15];
      }
      out += ")";
    }
    out += DirewolfEscaped(s.info, with_du) + "\n";
    bool high = false;
    for (char c : s.info) high = high || static_cast<unsigned char>(c) >= 0x80;
    if (with_du && high) out += DirewolfEscaped(s.info, false) + "\n";
    out += "\n";
  }
  return out + "End of file on stdin.  Exiting.\n";
}

/// A pcap file written field by field: the global header and one record
/// per frame (time stamps one second apart).
struct PcapBytes {
  int link_type = 3;
  bool big_endian = false;
  bool nanoseconds = false;
  uint32_t snap_length = 65535;

  void U32(std::string& out, uint32_t v) const {
    for (int i = 0; i < 4; ++i) {
      const int shift = big_endian ? 24 - 8 * i : 8 * i;
      out += static_cast<char>((v >> shift) & 0xFF);
    }
  }
  void U16(std::string& out, uint16_t v) const {
    out += static_cast<char>(big_endian ? v >> 8 : v & 0xFF);
    out += static_cast<char>(big_endian ? v & 0xFF : v >> 8);
  }
  std::string Header() const {
    std::string out;
    U32(out, nanoseconds ? 0xA1B23C4D : 0xA1B2C3D4);
    U16(out, 2);
    U16(out, 4);
    U32(out, 0);  // time zone
    U32(out, 0);  // accuracy
    U32(out, snap_length);
    U32(out, static_cast<uint32_t>(link_type));
    return out;
  }
  /// One record of these bytes (orig_len: the length the frame had).
  std::string Record(std::string_view bytes, uint32_t second, int64_t orig_len = -1) const {
    std::string out;
    U32(out, 1700000000u + second);
    U32(out, nanoseconds ? 5000u : 5u);
    U32(out, static_cast<uint32_t>(bytes.size()));
    U32(out, static_cast<uint32_t>(orig_len >= 0 ? orig_len : static_cast<int64_t>(bytes.size())));
    out.append(bytes);
    return out;
  }
  /// A whole file of the frames (with a KISS byte for link type 202).
  std::string File(const std::vector<SentFrame>& frames) const {
    std::string out = Header();
    uint32_t second = 0;
    for (const SentFrame& f : frames) {
      std::string frame = EncodeAx25(f.frame, f.info);
      if (link_type == 202) frame.insert(0, 1, '\0');
      out += Record(frame, second++);
    }
    return out;
  }
};

/// A pcapng file of the frames: section header, one interface of the
/// link type, an enhanced packet block per frame (little endian).
inline std::string PcapngFile(const std::vector<SentFrame>& frames, int link_type) {
  auto u32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto block = [&u32](uint32_t type, const std::string& body) {
    std::string b;
    const uint32_t total = static_cast<uint32_t>(12 + body.size());
    u32(b, type);
    u32(b, total);
    b += body;
    u32(b, total);
    return b;
  };
  std::string shb;
  u32(shb, 0x1A2B3C4D);
  shb += std::string("\x01\x00\x00\x00", 4);  // version 1.0
  shb += std::string(8, '\xff');                  // section length unknown
  std::string idb;
  idb += static_cast<char>(link_type & 0xFF);
  idb += static_cast<char>(link_type >> 8);
  idb += std::string(2, '\0');
  u32(idb, 65535);
  std::string out = block(0x0A0D0D0A, shb) + block(1, idb);
  uint32_t t = 0;
  for (const SentFrame& f : frames) {
    std::string frame = EncodeAx25(f.frame, f.info);
    if (link_type == 202) frame.insert(0, 1, '\0');
    std::string epb;
    u32(epb, 0);
    u32(epb, 0);
    u32(epb, t++);
    u32(epb, static_cast<uint32_t>(frame.size()));
    u32(epb, static_cast<uint32_t>(frame.size()));
    epb += frame;
    epb.resize((epb.size() + 3) / 4 * 4, '\0');
    out += block(6, epb);
  }
  return out;
}

/// The frames as a KISS TCP port sends them.
inline std::string AsKissStream(const std::vector<SentFrame>& frames) {
  std::string out;
  for (const SentFrame& f : frames) out += KissEncode(EncodeAx25(f.frame, f.info));
  return out;
}

}  // namespace velk::testing
