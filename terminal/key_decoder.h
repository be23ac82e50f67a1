// Terminal input as key codes.  The decoder is a pure object: it is fed the
// bytes a terminal (or a headless input stream) delivers, with the time they
// arrived in milliseconds, and hands out key codes (keys.h).  It never
// assumes one key per read: a sequence may arrive in pieces, several keys in
// one piece.
//
// Words used here:
// - a sequence is a run of bytes starting with Esc that stands for one key
//   (ESC [ A is Up); the table holds the common xterm, VT220 and
//   Linux-console ones, and a caller may add more (the terminal description's
//   key strings);
// - pending bytes are the start of something not yet complete; a lone Esc
//   stays pending until the Esc delay (50 ms unless ESCDELAY says otherwise)
//   has passed without another byte, then it is the Esc key; an unfinished
//   sequence whose time is up is swallowed, as is every complete sequence
//   the decoder does not know: neither ever leaks out as typed characters;
// - pasted text (between ESC [ 200 ~ and ESC [ 201 ~) arrives as typed
//   characters only: control codes and sequences inside a paste are
//   dropped, so a paste can never act as a command;
// - characters: input is UTF-8 (converted to CP437, ä gives 132, characters
//   CP437 lacks are dropped) or, when the locale is not UTF-8, single CP437
//   bytes.  DEL (127) is Backspace, line feed and carriage return are Enter
//   (a CR LF pair counts once), Ctrl-C, Ctrl-\ and Ctrl-Z are the plain
//   codes 3, 28 and 26;
// - mouse reports (xterm SGR encoding, ESC [ < b ; x ; y M or m) are handed
//   to a MouseTranslator, which turns them into cursor keys and the button
//   keys Enter, Esc and Tab.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/mouse_rules.h"

namespace velk {

/// One mouse report of the terminal in SGR encoding.
struct MouseReport {
  /// The report's button code: low two bits 0 left, 1 middle, 2 right,
  /// 3 none; +32 for motion; 64 and 65 are the wheel (up, down); +4, +8
  /// and +16 are Shift, Meta and Ctrl.
  int buttons = 0;
  int column = 1;  // 1-based terminal cell
  int row = 1;
  bool release = false;  // the report ended in 'm'
};

/// Turns mouse reports into keys by the mouse rules (mouse_rules.h): the
/// report's cell becomes a driver position around the reference point, the
/// reference cell being the first report's and, after every movement key,
/// the one the pointer is on; the buttons held are kept from the reports
/// (a report tells of one button's press or release, a motion report of
/// the button held).  The wheel gives Up and Down.
class MouseTranslator {
 public:
  /// Appends the keys one report gives to *keys.
  void Handle(const MouseReport& report, std::vector<int>* keys);
  /// Forgets the reference point and the buttons (mouse switched off).
  void Reset();

 private:
  bool have_reference_ = false;
  int ref_column_ = 0;
  int ref_row_ = 0;
  int buttons_ = 0;        // button bits, as the terminal last said
  MouseButtonsDown down_;  // the presses that have given their key
};

struct KeyDecoderOptions {
  /// Milliseconds after which a pending Esc is the Esc key.
  int esc_delay_ms = 50;
  /// Input bytes from 128 on are UTF-8; otherwise each is a CP437 code.
  bool utf8 = true;
};

/// The Esc delay a value of ESCDELAY gives (milliseconds, as in other
/// terminal programs): a decimal number 0..10000; anything else, or no
/// value, gives the default 50.
int EscDelayFromEnvironment(const char* value);

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {});

  /// Teaches one more sequence (a terminal description's key string).
  /// Only sequences of two or more bytes starting with Esc are taken, and
  /// one already known keeps its key.  Returns whether it was added.
  bool AddSequence(std::string_view bytes, int key);

  /// Feeds bytes that arrived at now_ms.  A pending start whose time was
  /// up before these bytes came is decided first.
  void Feed(std::string_view bytes, int64_t now_ms);
  /// Decides pending bytes whose time is up at now_ms (call when the wait
  /// that PendingTimeout asked for has passed without input).
  void Tick(int64_t now_ms);
  /// End of input: decides everything pending as if its time were up.
  void Finish();
  /// Milliseconds still to wait for more bytes before Tick can decide
  /// what is pending (0: decide now), or -1 when nothing is pending.
  int PendingTimeout(int64_t now_ms) const;

  bool HasKey() const { return !keys_.empty(); }
  /// The next decoded key code, or -1 when there is none.
  int NextKey();
  /// Whether a paste is in progress.
  bool InPaste() const { return in_paste_; }
  /// Forgets the mouse's reference point and buttons (reporting switched
  /// on or off).
  void ResetMouse() { mouse_.Reset(); }

 private:
  // Decodes as much of pending_ as possible; with time_up, an unfinished
  // start at the end is decided too.
  void Drain(bool time_up);
  // Decodes one token at the start of pending_; returns the bytes it took,
  // or 0 when the token is unfinished.
  size_t Step(bool time_up);
  size_t StepEscape(bool time_up);
  size_t StepPaste();
  size_t StepCharacter(bool in_paste);
  size_t StepCsi();
  void Emit(int key) { keys_.push_back(key); }
  void HandleCsi(std::string_view seq);

  KeyDecoderOptions options_;
  std::vector<std::pair<std::string, int>> table_;
  std::string pending_;
  int64_t last_byte_ms_ = 0;
  bool in_paste_ = false;
  bool after_cr_ = false;
  std::deque<int> keys_;
  MouseTranslator mouse_;
};

}  // namespace velk
