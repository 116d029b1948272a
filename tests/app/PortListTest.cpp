/*
 * Checks the port report against a scratch directory that stands in for the device, sys and run
 * trees, with a pseudo-terminal as the one device that opens. Each fixture test sets the two port
 * variables, adds links or files to the tree and compares the text that listPorts returns. The
 * last test needs no tree: it fills in a PortProbe by hand and checks the wording alone.
 */
#include "app/PortList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RawPty.h"
#include "support/ScratchDirectory.h"

namespace vostra {
namespace {

namespace fs = std::filesystem;

// VOSTRA_COM1 and VOSTRA_COM2 for the life of the object (empty: unset).
class PortVariables {
 public:
  PortVariables(const std::string& com1, const std::string& com2) {
    set("VOSTRA_COM1", com1);
    set("VOSTRA_COM2", com2);
  }
  // Both variables end up unset, whatever they held before the object was made, so no test
  // inherits the ports of an earlier one.
  ~PortVariables() {
    ::unsetenv("VOSTRA_COM1");
    ::unsetenv("VOSTRA_COM2");
  }
  // A copy's destructor would unset the variables while the first object was still in use.
  PortVariables(const PortVariables&) = delete;
  PortVariables& operator=(const PortVariables&) = delete;

 private:
  // An empty value removes the variable instead of setting it to an empty string; this is how a
  // test asks for the default device.
  static void set(const char* name, const std::string& value) {
    if (value.empty())
      ::unsetenv(name);
    else
      ::setenv(name, value.c_str(), 1);
  }
};

class PortListTest : public ::testing::Test {
 protected:
  // Only dev is created here: sys never exists, and run appears with startUdev, so the scan also
  // has to work without them.
  PortListTest() : dev(dir.path() / "dev"), sys(dir.path() / "sys"), run(dir.path() / "run") {
    fs::create_directories(dev);
  }
  std::string list() { return listPorts(dev, sys, run); }
  // udev's control socket stands for udev at work; a plain file is enough for the scan.
  void startUdev() {
    fs::create_directories(run / "udev");
    std::ofstream(run / "udev" / "control") << "";
  }

  // Must stay declared before the three paths: members are initialised in declaration order, and
  // the paths are built from dir.path().
  testing::ScratchDirectory dir;
  testing::RawPty pty = testing::openRawPty();
  fs::path dev, sys, run;
};

TEST_F(PortListTest, EachPortSaysWhereItLeadsAndWhetherItOpens) {
  std::ofstream(dir.path() / "notes.txt") << "not a device";
  struct Case {
    std::string com2;
    std::string line;
  };
  const Case cases[] = {
      {(dir.path() / "absent").string(),
       "  COM2: " + (dir.path() / "absent").string() + " (from VOSTRA_COM2): cannot be opened: missing\n"},
      {(dir.path() / "notes.txt").string(),
       "  COM2: " + (dir.path() / "notes.txt").string() + " (from VOSTRA_COM2): cannot be opened: not a serial line\n"},
      {pty.slavePath, "  COM2: " + pty.slavePath + " (from VOSTRA_COM2): can be opened\n"},
  };
  for (const Case& c : cases) {
    PortVariables ports(pty.slavePath, c.com2);
    std::string text = list();
    // The text runs from the line end before the heading through both port lines, so it also fixes
    // their order and that nothing stands between them.
    EXPECT_NE(text.find("\nPorts:\n  COM1: " + pty.slavePath + " (from VOSTRA_COM1): can be opened\n" + c.line),
              std::string::npos)
        << text;
  }
}

TEST_F(PortListTest, AnUnsetVariableIsTheDefaultDevice) {
  PortVariables ports("", "");
  std::string text = list();
  // The expected text stops at the colon because whether this device opens depends on the machine
  // running the test.
  EXPECT_NE(text.find("  COM1: /dev/ttyS0 (the default; VOSTRA_COM1 is not set): "), std::string::npos) << text;
  EXPECT_NE(text.find("  COM2: /dev/ttyS1 (the default; VOSTRA_COM2 is not set): "), std::string::npos) << text;
}

TEST_F(PortListTest, NoDevicesAndNoByIdFolderIsAReportNotAnError) {
  PortVariables ports((dir.path() / "absent").string(), "");
  startUdev();
  // Only the part before the ports is compared, since COM2 is the machine's own default device
  // here.
  EXPECT_EQ(list().substr(0, list().find("Ports:")),
            "Serial devices:\n  none found\n  (no " + (dev / "serial/by-id").string() +
                ": it appears while a USB serial adapter is plugged in)\n");
}

// Only udev makes the by-id names: without it their absence is no sign of a missing adapter.
TEST_F(PortListTest, TheByIdHintShowsOnlyWhereUdevRuns) {
  // COM1 leads to a missing path so that the ttyUSB0 line carries no port mark and ends right
  // after "can be opened".
  PortVariables ports((dir.path() / "absent").string(), "");
  fs::create_symlink(pty.slavePath, dev / "ttyUSB0");
  const std::string hint = "  (no " + (dev / "serial/by-id").string() + ": it appears while";
  const std::string device = "  " + (dev / "ttyUSB0").string() + ": can be opened\n";
  std::string text = list();
  EXPECT_EQ(text.find(hint), std::string::npos) << text;
  EXPECT_EQ(text.substr(0, text.find("Ports:")), "Serial devices:\n" + device) << text;
  startUdev();
  text = list();
  EXPECT_NE(text.find("Serial devices:\n" + device + hint), std::string::npos) << text;
  fs::create_directories(dev / "serial/by-id");
  // The relative target is resolved from the by-id folder: two levels up is dev, so the link
  // reaches dev/ttyUSB0.
  fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0");
  text = list();
  EXPECT_EQ(text.find(hint), std::string::npos) << "the names are there\n" << text;
}

TEST_F(PortListTest, TheDevicesAPortLeadsToAreMarkedWithItsName) {
  fs::create_symlink(pty.slavePath, dev / "ttyUSB0");
  fs::create_directories(dev / "serial/by-id");
  fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0");
  // A dangling link is still listed, as missing.
  fs::create_symlink(dev / "nothing", dev / "ttyACM3");
  // COM1: by its stable name, COM2: by the short one; both lead to the same device.
  PortVariables ports((dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0").string(), (dev / "ttyUSB0").string());
  // The by-id name passes through ttyUSB0 to the pseudo-terminal, and the report shows the end of
  // that chain, not the first step.
  const std::string target = fs::canonical(pty.slavePath).string();
  const std::string expected =
      "Serial devices:\n"
      "  " + (dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0").string() + " -> " + target +
      ": can be opened  <- COM1:  <- COM2:\n"
      "  " + (dev / "ttyUSB0").string() + ": can be opened  <- COM1:  <- COM2:\n"
      "  " + (dev / "ttyACM3").string() + ": cannot be opened: missing\n"
      "Ports:\n";
  std::string text = list();
  // The 7 is the length of "Ports:" with its line end, so the comparison includes the heading.
  EXPECT_EQ(text.substr(0, text.find("Ports:\n") + 7), expected) << text;
}

TEST(DescribeAccess, PermissionSaysWhichGroupMayOpenTheDevice) {
  PortProbe probe;
  probe.access = PortAccess::notPermitted;
  probe.owner = "root";
  probe.group = "dialout";
  probe.mode = 0660;
  EXPECT_EQ(describeAccess(probe),
            "cannot be opened: no permission (group dialout may open it, and this user is not in that group)");
  // Mode 0660 lets the group read and write, so the message names the group; 0600 gives the group
  // nothing, so mode, owner and group are printed instead.
  probe.mode = 0600;
  EXPECT_EQ(describeAccess(probe), "cannot be opened: no permission (mode 0600, owner root, group dialout)");
  probe.access = PortAccess::inUse;
  EXPECT_EQ(describeAccess(probe), "cannot be opened: held by another program");
  probe.access = PortAccess::noHardware;
  EXPECT_EQ(describeAccess(probe), "cannot be opened: no UART behind it");
}

}  // namespace
}  // namespace vostra
