// AX.25 frames as bytes: what a KISS port delivers and a pcap file holds
// (the frame without flags and FCS), turned into frame records.
//
// Layout, in order:
//
//   address field   7 bytes per address: destination, source, then up to
//                   8 digipeaters.  Bytes 1-6 the call's characters shifted
//                   left by one (blank-padded), byte 7 the SSID byte:
//                   bit 7 the C bit (destination, source) or the
//                   has-been-repeated bit (digipeaters), bits 5-6 reserved,
//                   bits 1-4 the SSID, bit 0 set on the last address only.
//   control field   one byte; I and S frames of a connection opened with
//                   SABME have two (sequence numbers modulo 128).
//                     I  xxxxxxx0   N(R) bits 5-7, P bit 4, N(S) bits 1-3
//                     S  xxxxxx01   N(R) bits 5-7, P/F bit 4, bits 2-3: RR
//                                   0, RNR 1, REJ 2, SREJ 3
//                     U  xxxxxx11   SABM 2F, SABME 6F, DISC 43, DM 0F, UA 63,
//                                   FRMR 87, UI 03, XID AF, TEST E3, with
//                                   P/F in bit 4
//                   modulo 128: I 2 bytes N(S) bits 1-7 / N(R) bits 1-7,
//                   P bit 0 of the second byte; S likewise with the type in
//                   the first byte.
//   protocol        one byte after the control field of I and UI frames.
//   information     the rest, at most 256 bytes.
//
// Command or response: destination C bit set and source C bit clear is a
// command, the other way round a response; equal bits (AX.25 1.x) leave it
// unknown.  A call is its characters without trailing blanks, and "-" and
// the SSID when that is not 0.
//
// A frame that breaks this layout (fewer than 15 bytes, no address with the
// end bit, more than 8 digipeaters, characters outside printable ASCII or a
// call bit 0 set, an I or UI frame without protocol, more than 256 bytes of
// information) is malformed: DecodeAx25 says why and makes no record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "monitor/monitor_frame.h"

namespace velk {

/// Most information bytes of a frame (AX.25's N1).
inline constexpr size_t kMaxInfoBytes = 256;
/// Most digipeaters in a path.
inline constexpr size_t kMaxDigipeaters = 8;

enum class Ax25Fault {
  kNone,
  kTooShort,        // less than two addresses and a control field
  kNoAddressEnd,    // no address carries the end bit within the frame
  kTooManyDigis,    // more than 8 digipeaters
  kBadCall,         // a call's characters are no printable ASCII, or empty
  kNoProtocol,      // an I or UI frame ends after its control field
  kInfoTooLong,     // more than 256 bytes of information
};

/// Turns the bytes of one frame into a record (its text lines and its TNC
/// header line included).  modes says which connections were opened with
/// SABME (their I and S frames have two control bytes) and learns from the
/// frame; frame.modulo128 is set for frames of such connections.  Returns
/// kNone, or why the frame is malformed (frame then undefined, modes
/// untouched).
Ax25Fault DecodeAx25(std::string_view bytes, ConnectionModes& modes, MonitorFrame& frame);

/// The bytes of a frame with this record's calls, path, type, role,
/// numbers and protocol (modulo 8, or modulo 128 when frame.modulo128 is
/// set for an I or S frame) and this information field.
std::string EncodeAx25(const MonitorFrame& frame, std::string_view info);

}  // namespace velk
