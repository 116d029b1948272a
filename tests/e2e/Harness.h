#pragma once
// The end-to-end harness: the real vostra-util in a pseudo-terminal, read through libvterm
// into an 80 x 25 grid, with the printer side held by the test or by vostra-sim.
//
//   UtilProcess        the program in its terminal: keys, waits, the picture, resize,
//                      signals, exit status and the terminal mode it leaves behind
//   VtermGrid / Cell   the emulated screen (rows and columns from 1), isInverse/isNormal,
//                      utf8FromCp437 to state a row in the program's character codes
//   ScreenAssertions   inverseExactly, spanIs, rowReads, regionReads, screenBlank
//                      (self-explaining)
//   PrinterPty         a pty whose slave is "COM1:" ($VOSTRA_COM1), the test the printer
//   SimulatorProcess   vostra-sim as the printer (skip with GTEST_SKIP when !available())
//   ScratchDirectory   a fresh working directory for host files and LOG.DAT
//   CapturedRun        the binary without a terminal: stdout, stderr, status
//
// Rules of use: wait for what should happen with waitForText / waitUntil and assert on
// the result (they return false on timeout, with dump() for the message); use settle()
// only before checking that something did NOT change. Register every printer or
// simulator with util.alsoDrain(...) so that one wait keeps every line moving.

#include "CapturedRun.h"
#include "Drainable.h"
#include "PrinterPty.h"
#include "ScratchDirectory.h"
#include "ScreenAssertions.h"
#include "SimulatorProcess.h"
#include "UtilProcess.h"
#include "VtermGrid.h"
