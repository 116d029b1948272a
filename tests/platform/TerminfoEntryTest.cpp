#include "platform/screen/TerminfoEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/screen/ScreenTakeover.h"

namespace vostra {
namespace {

// Capabilities as the terminal gets them: padding ("$<5>") is for terminals of the
// past and never sent.
TEST(TerminfoEntry, CapabilitiesComeWithoutTheirPadding) {
  struct Case {
    const char* type;
    const char* name;
    std::string value;  // empty: the entry lacks it
  };
  const Case cases[] = {
      {"vt100", "cup", "\x1b[%i%p1%d;%p2%dH"},  // "...H$<5>" in the entry
      {"vt100", "sgr0", "\x1b[m\x0f"},
      {"vt100", "clear", "\x1b[H\x1b[J"},
      {"vt100", "civis", ""},
      {"xterm-256color", "smacs", "\x1b(0"},
      {"linux", "ich1", "\x1b[@"},
      {"ansi", "csr", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminfoEntry::load(c.type).string(c.name), c.value) << c.type << " " << c.name;
  const TerminfoEntry ansi = TerminfoEntry::load("ansi");
  EXPECT_TRUE(ansi.flag("am"));
  EXPECT_FALSE(ansi.flag("xenl"));
  EXPECT_TRUE(ansi.hasColours());
  EXPECT_FALSE(TerminfoEntry::load("xterm-mono").hasColours());
}

// Exported LINES and COLUMNS (a shell's leftovers after a resize) do not stand in for
// the entry's own size.
TEST(TerminfoEntry, ExportedLinesAndColumnsAreIgnored) {
  ::setenv("LINES", "13", 1);
  ::setenv("COLUMNS", "17", 1);
  const TerminfoEntry entry = TerminfoEntry::load("vt100");
  ::unsetenv("LINES");
  ::unsetenv("COLUMNS");
  EXPECT_EQ(entry.number("lines"), 24);
  EXPECT_EQ(entry.number("cols"), 80);
}

TEST(TerminfoEntry, AnUnknownTypeOrOneThatCannotAddressTheCursorIsRefused) {
  EXPECT_THROW(TerminfoEntry::load("no-such-terminal-type"), std::runtime_error);
  EXPECT_THROW(TerminfoEntry::load("dumb"), std::runtime_error);
  EXPECT_THROW(TerminfoEntry::load(""), std::runtime_error);
}

// What puts the terminal back: the normal character set, attributes off, the cursor in
// its normal shape, keypad and alternate screen off, in that order.
TEST(TerminfoEntry, TheLeavingSequenceUndoesEveryModeTheProgramSets) {
  EXPECT_EQ(leavingSequence(TerminfoEntry::load("xterm-256color")),
            "\x1b(B" "\x1b(B\x1b[m" "\x1b[?12l\x1b[?25h" "\x1b[2 q" "\x1b[?1l\x1b>" "\x1b[?1049l\x1b[23;0;0t");
  // An entry without Se, rmkx or rmcup: only what it has.
  EXPECT_EQ(leavingSequence(TerminfoEntry::load("hurd")), "\x1b[10m\x1b[0m\x1b[?25h");
}

// The program's line mode: every byte arrives as typed and at once, nothing echoes, and
// output goes out untranslated.
TEST(RawLineMode, TurnsOffEveryTranslationAndSignalKey) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | IXOFF | BRKINT | ISTRIP | INLCR | IGNCR | PARMRK;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ISIG | ICANON | ECHO | IEXTEN | ECHONL;
  cooked.c_cflag = CS8 | CREAD;
  const termios raw = rawLineMode(cooked);
  EXPECT_EQ(raw.c_iflag, 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag, 0u);
  EXPECT_EQ(raw.c_cflag, cooked.c_cflag);  // the line itself stays as it is
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

}  // namespace
}  // namespace vostra
