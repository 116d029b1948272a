/*
 * Checks how serial devices are judged and listed, from a bare errno up to a whole device tree.
 * The lowest tests map error numbers to a PortAccess; the next ones probe real pseudo-terminals,
 * files and folders, and compare the answer with what SerialChannel does on the same path. The
 * scan tests then build their own dev, sys and run folders and hand them to scanSerialDevices, so
 * the machine's real ports play no part. Ports are made busy in two ways, by flock and by
 * TIOCEXCL, and the permission test needs root because it probes from a child under another user.
 */
#include "platform/line/SerialPortScan.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/ErrorCondition.h"
#include "platform/line/SerialChannel.h"
#include "support/RawPty.h"
#include "support/ScratchDirectory.h"

namespace vostra {
namespace {

namespace fs = std::filesystem;
using testing::openRawPty;
using testing::RawPty;
using testing::ScratchDirectory;

// The parent folders come first because an ofstream creates none. The temporary stream closes at
// the end of its statement, so the text is in the file when the caller goes on.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Keeps the order of the inventory, so comparing the result with a list checks the sorting as well
// as the names.
std::vector<std::string> pathsOf(const std::vector<SerialDevice>& devices) {
  std::vector<std::string> paths;
  for (const auto& device : devices) paths.push_back(device.path);
  return paths;
}

TEST(PortAccess, OpenErrorsSayWhyADeviceCannotBeOpened) {
  struct Case {
    int error;
    PortAccess access;
  };
  // Two errors mean a busy port: open gives EBUSY on a terminal held with TIOCEXCL, while a
  // non-blocking flock gives EWOULDBLOCK when another open has the lock.
  constexpr Case cases[] = {
      {ENOENT, PortAccess::missing},      {ENOTDIR, PortAccess::missing},    {ELOOP, PortAccess::missing},
      {EACCES, PortAccess::notPermitted}, {EPERM, PortAccess::notPermitted}, {EBUSY, PortAccess::inUse},
      {EWOULDBLOCK, PortAccess::inUse},   {EIO, PortAccess::noHardware},     {ENXIO, PortAccess::noHardware},
      {ENODEV, PortAccess::noHardware},   {EISDIR, PortAccess::notSerial},   {ENOTTY, PortAccess::notSerial},
      {ENOMEM, PortAccess::failed},       {EMFILE, PortAccess::failed},
  };
  for (const Case& c : cases) EXPECT_EQ(accessFromOpenError(c.error), c.access) << "errno " << c.error;
}

// An opened device that fails the terminal check: a ttyS registered without a chip
// answers EIO, which is no UART behind it, not "not a serial line".
TEST(PortAccess, TerminalCheckErrorsSayWhatTheOpenedDeviceIs) {
  struct Case {
    int error;
    PortAccess access;
  };
  // ENOMEM tells of the system and not of the device, so it must come out as failed and not as a
  // verdict on the port.
  constexpr Case cases[] = {
      {EIO, PortAccess::noHardware},   {ENXIO, PortAccess::noHardware}, {ENODEV, PortAccess::noHardware},
      {ENOTTY, PortAccess::notSerial}, {EINVAL, PortAccess::notSerial}, {ENOMEM, PortAccess::failed},
  };
  for (const Case& c : cases) EXPECT_EQ(accessFromTerminalError(c.error), c.access) << "errno " << c.error;
}

TEST(ProbePort, APtyOpensAMissingPathAFileAndAFolderDoNot) {
  ScratchDirectory dir;
  RawPty pty = openRawPty();
  writeText(dir.path() / "plain.txt", "not a device");
  fs::create_directory(dir.path() / "folder");
  // The first argument is the target. It is never created, so the link itself exists but opening
  // it ends in ENOENT.
  fs::create_symlink(dir.path() / "nothing", dir.path() / "dangling");
  struct Case {
    std::string path;
    PortAccess access;
  };
  const Case cases[] = {
      {pty.slavePath, PortAccess::usable},
      {(dir.path() / "nothing").string(), PortAccess::missing},
      {(dir.path() / "dangling").string(), PortAccess::missing},
      {(dir.path() / "plain.txt/x").string(), PortAccess::missing},
      {(dir.path() / "plain.txt").string(), PortAccess::notSerial},
      {(dir.path() / "folder").string(), PortAccess::notSerial},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probePort(c.path).access, c.access) << c.path;
    // The listing and the channel open a device the same way: what one can use the other
    // opens, and what one refuses the other cannot open.
    ::setenv("VOSTRA_COM1", c.path.c_str(), 1);
    // A new channel for each case: one left open would raise 55 instead of 68, and its end
    // releases the pty.
    SerialChannel channel;
    int condition = 0;
    try {
      channel.openChannel("COM1:9600,N,8,1");
    } catch (const ErrorCondition& raised) {
      condition = raised.number();
    }
    // The channel has the one number 68 for all the refusals here; only the probe tells them
    // apart.
    EXPECT_EQ(condition, c.access == PortAccess::usable ? 0 : 68) << c.path;
  }
  ::unsetenv("VOSTRA_COM1");
}

TEST(ProbePort, ALockHeldByAnotherOpenIsInUseAndTheProbeTakesNoLockOfItsOwn) {
  RawPty pty = openRawPty();
  // An flock belongs to the open file, not to the process, so this second open conflicts with the
  // probe's even though both are in the same program.
  FileDescriptor holder(::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(holder);
  ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(probePort(pty.slavePath).access, PortAccess::inUse);
  ASSERT_EQ(::flock(holder.get(), LOCK_UN), 0);
  EXPECT_EQ(probePort(pty.slavePath).access, PortAccess::usable);
  EXPECT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0) << "the probe kept the lock";
}

// probePort run by a user who is neither the device's owner nor in any group: a child
// that drops root. Returns the access and whether the group may open it.
struct Refusal {
  PortAccess access;
  std::string group;
  bool inGroup;
};
// Forks because dropping root cannot be undone in the test process itself. The child sends its
// answer as text through the pipe and leaves by _exit, so it neither runs the rest of the tests
// nor flushes output buffered by the parent.
Refusal probeAsNobody(const std::string& path) {
  int pipe[2];
  if (::pipe(pipe) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    // The order matters: once the user id is dropped, the process may no longer change its groups.
    // On failure the child writes nothing.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    PortProbe probe = probePort(path);
    // The parent splits these fields at white space, so their order must match the extraction
    // below.
    std::string text = std::to_string(static_cast<int>(probe.access)) + " " + probe.group + " " +
                       (probe.inGroup ? "1" : "0");
    (void)!::write(pipe[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  // The parent has closed its own writing end by now; otherwise the read would block forever when
  // the child ends without writing. The short answer is a single small write, so one read takes it
  // whole.
  char buffer[256];
  ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Zero bytes means the child left before answering. It has already been waited for, so throwing
  // leaves no zombie.
  if (n <= 0) throw std::runtime_error("the child could not drop root");
  std::istringstream fields(std::string(buffer, static_cast<std::size_t>(n)));
  int access = 0;
  Refusal refusal;
  fields >> access >> refusal.group >> refusal.inGroup;
  refusal.access = static_cast<PortAccess>(access);
  return refusal;
}

TEST(ProbePort, AnotherUserIsRefusedByPermissionAndByAnExclusiveOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can try the device as another user";
  RawPty pty = openRawPty();
  const gid_t dialout = 20;  // the serial devices' group on Debian
  // A system may have no group with this number. The probe is then expected to give the number
  // itself as text.
  const group* entry = ::getgrgid(dialout);
  const std::string groupName = entry ? entry->gr_name : "20";

  // The pty's device made one that only its group may open, as a serial port is.
  const char* node = pty.slavePath.c_str();
  ASSERT_EQ(::chown(node, 0, dialout), 0);
  ASSERT_EQ(::chmod(node, 0660), 0);
  Refusal refused = probeAsNobody(node);
  EXPECT_EQ(refused.access, PortAccess::notPermitted);
  EXPECT_EQ(refused.group, groupName);
  EXPECT_FALSE(refused.inGroup);

  // Open to everyone, but held exclusively (TIOCEXCL) by another open.
  ASSERT_EQ(::chmod(node, 0666), 0);
  // Shows that the mode alone lets the user in, so the refusal that follows can only come from
  // TIOCEXCL.
  EXPECT_EQ(probeAsNobody(node).access, PortAccess::usable);
  // Root passes an exclusive terminal, which is why the probe has to run as another user here too.
  ASSERT_EQ(::ioctl(pty.slave.get(), TIOCEXCL), 0);
  EXPECT_EQ(probeAsNobody(node).access, PortAccess::inUse);
  ::ioctl(pty.slave.get(), TIOCNXCL);
}

// A device tree of a test's own: devices of every kind named, and names that are none.
class ScanTest : public ::testing::Test {
 protected:
  // The run folder is left uncreated, so scans start without any sign of udev.
  ScanTest() : dev(dir.path() / "dev"), sys(dir.path() / "sys"), run(dir.path() / "run") {
    fs::create_directories(dev);
    fs::create_directories(sys);
  }
  // The target is stored as given. A relative one counts from the link's own folder:
  // "../../ttyUSB0" in dev/serial/by-id leads to dev/ttyUSB0.
  void link(const std::string& name, const fs::path& target) {
    fs::create_directories((dev / name).parent_path());
    fs::create_symlink(target, dev / name);
  }
  void uartType(const std::string& name, const std::string& type) {
    writeText(sys / "class" / "tty" / name / "type", type + "\n");
  }

  // Must stay ahead of dev, sys and run: members are initialised in order of declaration, and
  // those paths are built from this one.
  ScratchDirectory dir;
  RawPty pty = openRawPty();
  fs::path dev, sys, run;
};

TEST_F(ScanTest, ListsUsbAcmAndUartPortsInOrderWithWhetherEachOpens) {
  // Created before ttyUSB2 but expected after it: ports sort by number, where plain text order
  // would put 10 before 2.
  link("ttyUSB10", pty.slavePath);
  link("ttyUSB2", pty.slavePath);
  link("ttyUSB1", dev / "gone");
  writeText(dev / "ttyACM0", "a file");
  link("ttyS1", pty.slavePath);  // sysfs: a 16550A
  uartType("ttyS1", "4");
  link("ttyS0", pty.slavePath);  // sysfs: no UART
  uartType("ttyS0", "0");
  link("ttyS3", pty.slavePath);  // neither the device nor sysfs tells: not shown
  // None of these is a port name: other prefixes, no number, letters in or after the number, or a
  // number of six digits.
  for (const char* other : {"tty0", "ttyS", "ttyUSBx", "ttyACM0a", "console", "ttyUSB123456"})
    writeText(dev / other, "");

  SerialInventory found = scanSerialDevices(dev, sys, run);
  // USB ports come first, then ACM, then on-board ones. A broken link and a plain file stay in the
  // list, with the reason they cannot be used.
  const std::vector<std::string> expected = {(dev / "ttyUSB1").string(), (dev / "ttyUSB2").string(),
                                             (dev / "ttyUSB10").string(), (dev / "ttyACM0").string(),
                                             (dev / "ttyS1").string()};
  EXPECT_EQ(pathsOf(found.devices), expected);
  ASSERT_EQ(found.devices.size(), expected.size());
  EXPECT_EQ(found.devices[0].probe.access, PortAccess::missing);
  EXPECT_EQ(found.devices[1].probe.access, PortAccess::usable);
  EXPECT_EQ(found.devices[3].probe.access, PortAccess::notSerial);
  EXPECT_EQ(found.devices[4].uart, "16550A");
  EXPECT_EQ(found.devices[1].uart, "");
  EXPECT_TRUE(found.byId.empty()) << "no serial/by-id folder is no error";
}

// A port held by another program (or closed to this user) may have a UART that nothing
// readable tells of: it is shown, not hidden.
TEST_F(ScanTest, AHeldOnBoardPortOfUnknownTypeIsShown) {
  link("ttyS4", pty.slavePath);
  FileDescriptor holder(::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
  SerialInventory found = scanSerialDevices(dev, sys, run);
  ASSERT_EQ(found.devices.size(), 1u);
  EXPECT_EQ(found.devices[0].uart, "of unknown type");
  EXPECT_EQ(found.devices[0].probe.access, PortAccess::inUse);
  // Closing the only descriptor of that open drops its lock.
  holder.reset();
  EXPECT_TRUE(scanSerialDevices(dev, sys, run).devices.empty()) << "once it opens, nothing shows a UART";
}

TEST_F(ScanTest, ByIdNamesShowTheDeviceTheyLeadTo) {
  link("ttyUSB0", pty.slavePath);
  link("serial/by-id/usb-Maker_Adapter_A1-if00-port0", "../../ttyUSB0");
  link("serial/by-id/usb-Maker_Unplugged_B2-if00-port0", "../../ttyUSB7");
  SerialInventory found = scanSerialDevices(dev, sys, run);
  ASSERT_EQ(found.byId.size(), 2u);
  EXPECT_EQ(found.byId[0].path, (dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0").string());
  // Two links are followed here, by-id to ttyUSB0 and ttyUSB0 to the pty.
  EXPECT_EQ(found.byId[0].target, fs::canonical(pty.slavePath).string()) << "followed to the end";
  EXPECT_EQ(found.byId[0].probe.access, PortAccess::usable);
  // With nothing at the end to resolve, the target is still given as the cleaned path the link
  // names.
  EXPECT_EQ(found.byId[1].target, (dev / "ttyUSB7").string());
  EXPECT_EQ(found.byId[1].probe.access, PortAccess::missing);
  EXPECT_EQ(found.byIdFolder, (dev / "serial/by-id").string());
}

// udev's control socket is there while udev runs; its folder alone is not enough.
TEST_F(ScanTest, UdevRunsWhileItsControlSocketIsThere) {
  EXPECT_FALSE(scanSerialDevices(dev, sys, run).udevRuns) << "no run folder";
  fs::create_directories(run / "udev");
  EXPECT_FALSE(scanSerialDevices(dev, sys, run).udevRuns) << "the folder without the socket";
  FileDescriptor control(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(control);
  // Zeroed because copy adds no terminating null; the strict length check above the copy leaves
  // room for one.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (run / "udev" / "control").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  // Binding creates the socket's file. Nothing listens on it, so its presence alone must be enough
  // for the scan.
  ASSERT_EQ(::bind(control.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_TRUE(scanSerialDevices(dev, sys, run).udevRuns);
}

TEST_F(ScanTest, AMissingDeviceRootIsAnEmptyInventory) {
  SerialInventory found = scanSerialDevices(dir.path() / "none", sys, run);
  EXPECT_TRUE(found.devices.empty());
  EXPECT_TRUE(found.byId.empty());
}

TEST(UartName, NamesTheCommonTypesAndNumbersTheRest) {
  EXPECT_EQ(uartName(4), "16550A");
  EXPECT_EQ(uartName(1), "8250");
  EXPECT_EQ(uartName(99), "type 99");
}

}  // namespace
}  // namespace vostra
