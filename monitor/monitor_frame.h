// The frame record: one monitored AX.25 frame, as every monitor source
// gives it to the QSO splitter (qso_splitter.h).
//
// A terminal's monitor text, a Linux monitor tool's text, direwolf's
// printout, a pcap file and a live KISS port all carry the same frames;
// each reader turns its bytes into MonitorFrames, and one splitter makes
// the QSO files from them.  A record holds what a TNC's monitor line shows
// of a frame:
//
//   from, to     the source and destination calls as printed ("QQ1ABC-3",
//                SSID 0 without a suffix);
//   via          the digipeater path, each call with its has-been-repeated
//                mark (printed "QQ3DIG*");
//   type         I, S (RR, RNR, REJ, SREJ) or U (SABM, SABME, DISC, DM, UA,
//                FRMR, UI, XID, TEST) frame, kUnknown when the control
//                field names none;
//   role, poll_final, nr, ns, pid
//                command or response, the poll/final bit, the sequence
//                numbers of I and S frames, the protocol of I and UI frames;
//   modulo128    the frame belongs to a connection opened with SABME, whose
//                sequence numbers run modulo 128 (ConnectionModes);
//   header_line  the header as a TNC prints it: "fm QQ1ABC to QQ2XYZ via
//                QQ3DIG* ctl I23^ pid F0" (TncHeaderLine), or, from a
//                TNC's own text, the line as it stood;
//   lines        the frame's text, split into lines as the line reader
//                splits a TNC's printout (SetFrameText): at CR or CR LF,
//                at most 255 characters a line.
//
// A TNC prints the control field as "I" N(R) N(S) for I frames, the name
// and N(R) for S frames ("RR3") and the name for U frames; a monitor that
// knows command and response adds a mark: "+" command with poll, "^"
// command without, "-" response with final, "v" response without.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

enum class FrameType : uint8_t {
  kI,
  kRR,
  kRNR,
  kREJ,
  kSREJ,
  kSABM,
  kSABME,
  kDISC,
  kDM,
  kUA,
  kFRMR,
  kUI,
  kXID,
  kTEST,
  kUnknown,
};

/// Command or response, as the C bits of the address field (or a
/// monitor's mark) tell; kUnknown for AX.25 1.x frames and unmarked text.
enum class FrameRole : uint8_t { kUnknown, kCommand, kResponse };

struct ViaCall {
  std::string call;
  bool repeated = false;
  friend bool operator==(const ViaCall&, const ViaCall&) = default;
};

struct MonitorFrame {
  std::string from;
  std::string to;
  std::vector<ViaCall> via;
  FrameType type = FrameType::kUnknown;
  FrameRole role = FrameRole::kUnknown;
  bool poll_final = false;
  int nr = 0;
  int ns = 0;
  int pid = -1;  // -1: the frame has no protocol field
  bool modulo128 = false;
  std::string header_line;
  std::vector<std::string> lines;

  friend bool operator==(const MonitorFrame&, const MonitorFrame&) = default;
};

/// The name of a frame type as a TNC prints it ("RR", "SABME"; "?" for
/// kUnknown).
std::string_view FrameTypeName(FrameType type);

/// The frame type of a control-field name ("RR", "sabm" in any case),
/// kUnknown for any other word.
FrameType FrameTypeFromName(std::string_view name);

/// The control field as a TNC prints it: "I23^", "RR3v", "SABM+", "UI^";
/// without a mark when the role is unknown.
std::string ControlText(const MonitorFrame& frame);

/// Reads a printed control field ("I23^", "RR1v", "SABM+", "DM") into
/// frame's type, N(R), N(S), role and poll/final bit.  A word beginning
/// with "I" is an I frame whose second and third characters are N(R) and
/// N(S) (a character that is no digit gives 0).  An unknown name gives
/// kUnknown.
void ParseControlText(std::string_view word, MonitorFrame& frame);

/// The protocol field of a printed header word ("F0", "pid=F0(Text)",
/// "CF"): one or two hexadecimal digits, -1 for anything else.
int ParsePidText(std::string_view word);

/// The frame's header line as a TNC prints it.
std::string TncHeaderLine(const MonitorFrame& frame);

/// Sets frame.lines from the frame's information field: the lines a TNC's
/// printout of these bytes gives to the line reader.
void SetFrameText(MonitorFrame& frame, std::string_view info);

/// Where a reader puts the frames it finds.  A frame's text comes with it
/// in frame.lines; a reader of a printout, which meets a frame's text only
/// after its header, may hand the text on line by line instead.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Frame(const MonitorFrame& frame) = 0;
  /// One more text line of the frame given last.
  virtual void MoreText(std::string_view line) = 0;
};

/// The connections opened with SABME.  Their I and S frames carry a
/// two-byte control field and sequence numbers modulo 128, which the
/// eight slots of frame tracking cannot order.  A SABME between two calls
/// marks their connection (both directions); SABM, DISC or DM between them
/// ends the mark.
class ConnectionModes {
 public:
  /// Whether the connection of these two calls (in either order) is open
  /// with SABME.
  bool Extended(std::string_view a, std::string_view b) const;
  /// Notes a frame between from and to: SABME marks the connection, SABM,
  /// DISC and DM end the mark.  Returns whether the frame belongs to an
  /// extended connection (the SABME itself included).
  bool Note(std::string_view from, std::string_view to, FrameType type) {
    // Inline, what nearly every frame takes: no connection is extended, and
    // the frame opens or ends none.
    if (open_.empty() && type != FrameType::kSABME && !EndsExtended(type)) return false;
    return NoteOpen(from, to, type);
  }
  /// Sets frame.modulo128 by Note.
  void Mark(MonitorFrame& frame) { frame.modulo128 = Note(frame.from, frame.to, frame.type); }

 private:
  // Frames that end an extended connection (a SABM opens a plain one).
  static bool EndsExtended(FrameType type) {
    return type == FrameType::kSABM || type == FrameType::kDISC || type == FrameType::kDM;
  }
  // Note for a frame that may change or find an extended connection.
  bool NoteOpen(std::string_view from, std::string_view to, FrameType type);
  static std::string Key(std::string_view a, std::string_view b);
  std::vector<std::string> open_;  // keys of the extended connections
};

}  // namespace velk
