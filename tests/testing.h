// The test fixture library, namespace velk::testing: one header for the
// unit tests, the end-to-end tests, the fuzz targets' seeds and the
// benchmarks.  Each piece lives in a header of its own, included here:
//
//   sandboxes     temp_tree.h (a temporary drive C; host files' bytes and
//                 names), time_zone.h, line_ends.h
//   definitions   layouts.h (the mailbox layouts and coders of the tests)
//   the model     store_world.h (a board store without a screen),
//                 search_world.h, durability_check.h (failing file calls
//                 in turn, the order of syncs and deletes)
//   screens       recording_backend.h (scripted keys, recorded screens),
//                 ui_console.h, screen_kit.h, store_screen_world.h,
//                 select_world.h, browser_world.h, filing_world.h
//   the monitor   monitor_frames.h (frames and QSO sinks), monitor_run.h,
//                 afsk_audio.h (a modem's audio), kiss_test_server.h
//   processes     velk_binary.h, child_process.h, headless_run.h (velk
//                 with pipes), pty_harness.h (velk in a pseudo-terminal),
//                 installation.h (a sandboxed installation for both)
//
// A test of a screen-free core may include the pieces it needs alone
// (temp_tree.h, layouts.h, store_world.h, monitor_frames.h, ...); its
// target links no screen whichever header it includes.
#pragma once

#include "tests/afsk_audio.h"
#include "tests/browser_world.h"
#include "tests/child_process.h"
#include "tests/durability_check.h"
#include "tests/filing_world.h"
#include "tests/headless_run.h"
#include "tests/installation.h"
#include "tests/kiss_test_server.h"
#include "tests/layouts.h"
#include "tests/line_ends.h"
#include "tests/monitor_frames.h"
#include "tests/monitor_run.h"
#include "tests/pty_harness.h"
#include "tests/recording_backend.h"
#include "tests/screen_kit.h"
#include "tests/search_world.h"
#include "tests/select_world.h"
#include "tests/store_screen_world.h"
#include "tests/store_world.h"
#include "tests/temp_tree.h"
#include "tests/time_zone.h"
#include "tests/ui_console.h"
#include "tests/velk_binary.h"
