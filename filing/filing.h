// Mail filing: cutting the mails out of capture files into boards (the
// commands X and XC), and filing one text file as a message (command A).
//
// Capture extraction cuts the mails out of a capture (filing/mail_cutter.h:
// a mail begins at a recognised header and ends at the next header, at a
// prompt or at the end of the capture); every mail goes into a new message
// file of the board its header names, and its record is appended to the
// board's index.
//
// A mail whose board has no room (a new board while the list holds 200
// boards, or a board with 999 messages) ends nothing: it goes into the rest
// capture beside the capture (rest_capture.h), which is written and synced
// before the capture may be deleted, and the board, its limit and the rest
// file are named in the window and on standard error.
//
// Whoever watches a run (ExtractionObserver) is told every prompt and
// header tried on every line, every mail begun and how it ended; a dry run
// does all the same work but writes nothing (SetDryRun).
//
// The input file of X, XC and A is deleted (DELETE-X, DELETE-A) only after
// every message file and index record made from it has been written,
// closed and brought to the disk (BoardStore::MakeDurable) without error;
// any failure before ends the program first and the input stays.  A
// capture from which no mail was filed is deleted only when it is empty
// (batch_tally.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "config/definitions.h"
#include "config/settings.h"
#include "filing/extraction_observer.h"
#include "platform/batch_tally.h"
#include "filing/rest_capture.h"
#include "boards/board_store.h"
#include "platform/wildcard_iterator.h"
#include "platform/files.h"
#include "platform/pstring.h"
#include "text/scanner.h"
#include "ui/ui_kit.h"

namespace velk {

inline constexpr size_t kExtractionCallCapacity = 6;

class Filing {
 public:
  Filing(BoardStore& store, FileSystem& fs, const Settings& settings,
         const Definitions& definitions, Scanner& scanner, UiKit& ui);

  /// The module's start: clears the wildcard search.
  void Start() { wildcards_.Reset(); }

  /// Command X: every capture file matching pattern, filed under MyCall.
  /// Loads the board list first, sorts and saves it at the end.  True when
  /// at least one capture gave characters to file.  Starts a new tally.
  bool FileCaptures(const PString& pattern);
  /// Command XC: the same, each capture filed under the callsign made of
  /// its name's first characters (see CallFromFileName).
  bool FileCapturesWithCall(const PString& pattern);
  /// Cuts the mails out of one capture file into boards and returns the
  /// number of characters filed (line ends not counted); 0 at once for an
  /// empty name.  The board list must be loaded; the caller saves it.
  /// Counted in the tally.
  int32_t ExtractCapture(const PString& capture_file);
  /// Command A: shows the file's beginning, asks for board, call and a
  /// description, and files the file as one message with a header line.
  /// The board list must be loaded; the caller saves it.  Counted in the
  /// tally.
  void AddSingleMessage(const PString& source_file);

  /// What the inputs filed since the tally was last started gave.
  BatchTally& tally() { return tally_; }

  /// ExtractionCall and the scanner's call macro := call (ExtractionCall
  /// cut to 6).
  void SetExtractionCall(std::string_view call);
  const PString& ExtractionCall() const { return extraction_call_; }

  WildcardIterator& wildcards() { return wildcards_; }

  /// Tells observer everything extraction does from now on (nullptr:
  /// nobody); it must outlive the runs it watches.
  void SetObserver(ExtractionObserver* observer) { observer_ = observer; }
  /// A dry run ("velk X /EXPLAIN"): the same extraction, but nothing is
  /// written, made or deleted: the board store files nothing (its dry run),
  /// a rest capture is only named, the capture stays.
  void SetDryRun(bool dry) {
    dry_ = dry;
    store_.SetDryRun(dry);
  }

 private:
  // The cutter's sink while one capture is filed (capture_extraction.cc).
  class CaptureRun;

  // Tells where the mails of the boards without room went: a line for
  // each board in the window and (without a terminal) on standard error;
  // on a terminal a message box with the count and the rest file.
  void ReportNoRoom(const RestCapture& rest, std::string_view rest_path);

  BoardStore& store_;
  FileSystem& fs_;
  const Settings& settings_;
  const Definitions& definitions_;
  Scanner& scanner_;
  UiKit& ui_;
  WildcardIterator wildcards_;
  PString extraction_call_;
  BatchTally tally_;
  ExtractionObserver* observer_ = nullptr;
  bool dry_ = false;
};

/// The callsign XC files a capture under: up to three characters of the
/// name before its first blank or ".", then the run of capital letters
/// that begins at its fourth character, cut to 6 (QQ9ZDF5.CAP gives
/// QQ9ZDF, AB.TXT gives ABTXT).
PString CallFromFileName(std::string_view name);

}  // namespace velk
