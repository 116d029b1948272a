// The progress of a long download on the real binaries, with vostra-sim as a printer far
// slower than the line: the indicator on row 2 while the bytes go, every other row as it
// was, and afterwards a screen equal to the one a short download leaves, which shows no
// progress at all. Esc in an XOFF pause takes the indicator away with the transfer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "FlashScenario.h"

namespace vostra::e2e {
namespace {

constexpr std::size_t kLongest = 32767;
constexpr double kLineBytesPerSecond = 960.0;  // 9600,N,8,1

// A label format of `size` bytes, without the sequences a download removes.
std::string labelOfSize(std::size_t size) {
  std::string body = "\x02L\r\n";
  for (int record = 0; body.size() < size; ++record)
    body += "1211000" + std::to_string(100000 + record) + "0010RECORD\r\n";
  body.resize(size);
  return body;
}

// The whole picture: each row's text, then a letter per cell for its colours (n normal,
// i inverse, ? anything else).
std::string picture(const UtilProcess& util) {
  std::string all;
  for (int row = 1; row <= 25; ++row) {
    all += util.row(row) + "\n";
    for (int column = 1; column <= 80; ++column) {
      const Cell cell = util.cell(row, column);
      all += isInverse(cell) ? 'i' : isNormal(cell) ? 'n' : '?';
    }
    all += "\n";
  }
  return all;
}

// The rows a download leaves alone while it sends, from `firstRow` on: the title, the
// menus (rows 3 to 11), the file list (rows 12 to 21) and the StatusLine.
std::vector<std::string> rowsBesideTheTransfer(const UtilProcess& util, int firstRow = 3) {
  std::vector<std::string> rows{util.row(1)};
  for (int row = firstRow; row <= 21; ++row) rows.push_back(util.row(row));
  rows.push_back(util.row(25));
  return rows;
}

struct Indicator {
  int percent;
  int filled;
  std::string timeLeft;  // "m:ss", "h:mm:ss" or "-:--"
};

// The indicator as row 2 shows it, when it does.
std::optional<Indicator> indicatorOn(std::string row) {
  for (auto [glyph, mark] : {std::pair{utf8FromCp437("\xDB"), "#"}, {utf8FromCp437("\xB0"), "."}})
    for (std::size_t at; (at = row.find(glyph)) != std::string::npos;) row.replace(at, glyph.size(), mark);
  static const std::regex shape(R"( {12}Sent +(\d{1,3})%  (#*)(\.*)  (\d+:\d\d(?::\d\d)?|-:--) left +)");
  std::smatch match;
  if (!std::regex_match(row, match, shape) || match[2].length() + match[3].length() != 30) return std::nullopt;
  return Indicator{std::stoi(match[1]), static_cast<int>(match[2].length()), match[4]};
}

long secondsOf(const std::string& time) {
  long seconds = 0;
  for (std::size_t from = 0, colon; from <= time.size(); from = colon + 1) {
    colon = std::min(time.find(':', from), time.size());
    seconds = seconds * 60 + std::stol(time.substr(from, colon - from));
  }
  return seconds;
}

class ProgressScenario : public FlashScenario {
 protected:
  // From the main menu: the label download's name prompt, the rows around it noted.
  void promptForLabel() {
    openFlashMenu();
    openDownloadMenu();
    chooseDownload(1);
    beside = rowsBesideTheTransfer(*util);
  }
  // Waits for the result line of LONG.LBL under the download menu; every picture on the
  // way is looked at.
  bool waitForResult(const std::function<void()>& eachPicture) {
    const std::string result = std::string(30, ' ') + "LONG.LBL Downloaded";
    return util->waitUntil(
        [&] {
          eachPicture();
          return util->row(23) == result + std::string(80 - result.size(), ' ') && downloadMenuShows(1);
        },
        milliseconds(30000));
  }

  std::vector<std::string> beside;
};

// A printer that takes 8,000 bytes a second: the longest label format goes in about
// four seconds, under XOFF and XON.
class ProgressE2E : public ProgressScenario {
 protected:
  std::vector<std::string> simulatorOptions() const override {
    return {"--rate", "8000", "--buffer", "32768", "--high-water", "4096", "--low-water", "1024"};
  }
};

TEST_F(ProgressE2E, ALongDownloadShowsItsProgressAndLeavesTheScreenAsAShortOneDoes) {
  dir.write("LONG.LBL", labelOfSize(kLongest));
  promptForLabel();
  enterName("long");
  std::vector<Indicator> seen;
  bool othersMoved = false;
  ASSERT_TRUE(waitForResult([&] {
    const std::optional<Indicator> shown = indicatorOn(util->row(2));
    if (!shown) return;
    if (seen.empty() || shown->percent != seen.back().percent || shown->timeLeft != seen.back().timeLeft)
      seen.push_back(*shown);
    if (rowsBesideTheTransfer(*util) != beside) othersMoved = true;
  })) << util->dump();
  ASSERT_TRUE(waitForTranscript("CMD StoreUnderFileName")) << transcript();
  EXPECT_EQ(received(), labelOfSize(kLongest) + "\x02sALONG\r");

  ASSERT_GE(seen.size(), 2u) << "the indicator moved while the bytes went";
  EXPECT_FALSE(othersMoved) << "the title, menus, file list and StatusLine stayed as they were";
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const Indicator& s = seen[i];
    SCOPED_TRACE(std::to_string(s.percent) + "% " + s.timeLeft);
    if (i > 0) {
      EXPECT_GE(s.percent, seen[i - 1].percent);
    }
    EXPECT_LE(s.percent, 100);
    EXPECT_GE(s.filled, s.percent * 30 / 100) << "the bar and the share agree";
    EXPECT_LE(s.filled, (s.percent + 1) * 30 / 100) << "the bar and the share agree";
    // Never faster than the line: the pseudo-terminal takes kilobytes at once, which
    // would otherwise promise the rest in no time.
    const double atMostSent = (s.percent + 1) / 100.0 * kLongest;
    EXPECT_GE(secondsOf(s.timeLeft), static_cast<long>(std::floor((kLongest - atMostSent) / kLineBytesPerSecond)));
  }
  EXPECT_TRUE(rowReads(util->screen(), 2, "")) << "gone with the transfer";
  util->settle();
  const std::string afterLong = picture(*util);

  // The same name, a short file: no progress at any moment, and the same screen after.
  dir.write("LONG.LBL", labelOfSize(200));
  chooseDownload(1);
  enterName("long");
  bool shownForShort = false;
  ASSERT_TRUE(waitForResult([&] { shownForShort = shownForShort || util->row(2) != std::string(80, ' '); }))
      << util->dump();
  util->settle();
  EXPECT_FALSE(shownForShort);
  EXPECT_EQ(picture(*util), afterLong);
}

// A printer that takes 1,000 bytes a second: its first XOFF holds the line for seconds.
class ProgressAbortE2E : public ProgressScenario {
 protected:
  std::vector<std::string> simulatorOptions() const override {
    return {"--rate", "1000", "--buffer", "32768", "--high-water", "4096", "--low-water", "1024"};
  }
};

TEST_F(ProgressAbortE2E, EscInAnXoffPauseTakesTheIndicatorAwayWithTheTransfer) {
  dir.write("LONG.LBL", labelOfSize(kLongest));
  promptForLabel();
  enterName("long");
  const std::string stopped = std::string(30, ' ') + "TRANSMISSION STOPPED";
  ASSERT_TRUE(util->waitUntil([&] {
    return indicatorOn(util->row(2)) && util->row(23).starts_with(stopped) && util->row(24) == std::string(80, ' ');
  })) << util->dump();
  util->keyEsc();
  ASSERT_TRUE(util->waitUntil([&] {
    return downloadMenuShows(1) && util->row(23).find("TRANSMISSION ABORTED") != std::string::npos;
  })) << util->dump();
  util->settle();
  EXPECT_TRUE(rowReads(util->screen(), 2, ""));
  EXPECT_TRUE(spanIs(util->screen(), 2, 1, 80, false));
  // The download menu is back, no longer marking its item; the file list stays.
  std::vector<std::string> titleListAndStatus{beside.front()};
  titleListAndStatus.insert(titleListAndStatus.end(), beside.begin() + 10, beside.end());  // from row 12
  EXPECT_EQ(rowsBesideTheTransfer(*util, 12), titleListAndStatus) << util->dump();
  EXPECT_TRUE(util->row(22).starts_with(stopped)) << util->dump();
  EXPECT_EQ(transcript().find("Store"), std::string::npos) << "nothing more was sent";
}

}  // namespace
}  // namespace vostra::e2e
