// The live monitor: velk M KISS:host:port splits the frames of a KISS TNC
// (direwolf, a Linux kissnetd) as they arrive, into the same QSO files a
// capture of them gives.
//
// The run connects to the TCP port, reads the KISS stream (kiss_reader.h),
// decodes each data frame (ax25_frame.h) and hands it to the QSO splitter
// in its live form: a pair's QSOs are finished and written when their
// connection ends (DISC answered by UA, or DM) or after MONITORIDLETIME
// seconds without a frame between the two calls (Settings::MonitorIdleTime,
// default 600; 0: never), so that a run of weeks keeps few QSOs open; a
// later connection of the pair starts the next QSO files.  What the QSOs
// gather is appended to their files after every piece of the stream that
// came, so the files grow as the frames come in.
//
// The working window shows the QSOs as in a capture's split, and on its
// bottom frame line the live line "Frames: <n>  QSOs: <m> (<k> offen)",
// with the unreadable frames and "ohne Verbindung" while there is none.
// Without a terminal the live line goes to standard error when the QSOs
// change, and at most every ten seconds when only the frames do.
//
// The run ends with Esc on a terminal, and with SIGINT, SIGTERM or SIGHUP
// (also headless); open QSOs are then finished and written, and the
// summary is shown (standard error without a terminal): frames and QSO
// files, unreadable frames, frames of SABME connections.  A connection
// that cannot be made or is lost is tried again every few seconds
// (LiveOptions::retry_every_ms) for LiveOptions::retry_for_ms; then the run
// ends the same way, saying why ("Verbindung zu ... verloren"), or, when
// there never was a connection, with the fatal box "keine Verbindung zu
// ...".
//
// With /PCAP (LiveOptions::pcap_path) every KISS data frame received is
// recorded, as it came, in a pcap file (pcap_writer.h); velk M on it gives
// the same frames, and for a recording in which each pair connected once,
// the same QSO files.
#pragma once

#include <string>
#include <string_view>

#include "platform/batch_tally.h"
#include "monitor/monitor_split.h"

namespace velk {

/// Reads "KISS:host:port" (KISS in any case; host a name, an IPv4 address,
/// or an IPv6 address in brackets); false for any other name.  host and
/// port may be null.
bool ParseKissSource(std::string_view name, std::string* host, std::string* port);

/// The live run on the KISS port that source names; QSO files go to
/// Settings::QsoPath.  Gives what it made.
BatchTally RunKissMonitor(const MonitorContext& ctx, std::string_view source);

}  // namespace velk
