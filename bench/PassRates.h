#pragma once
// The receive figure as pass rates against the machine's own limit. For each rate band
// from 10,000 to 2,000,000 B/s, the share of trials (ReceiveTrial.h) that vostra-util
// received whole, beside the share bare_reader did on the same schedule and the same
// bytes, logging off and on. A busy machine holds a reader off the processor now and
// then for some milliseconds, and at high rates that alone brings more than the 512
// bytes the queue holds; bare_reader, which does nothing but read, shows how often that
// happens here, so the utility's share is read against it, not against 100 %.
//
// A trial whose writer fell behind (ReceiveTrial.h) tests the writer, not the program:
// its catch-up alone brought more than the queue holds. It is run again, up to twice,
// and the last try counts whatever it gave; how many were run again is printed.
//
// The trials go round by round: each round holds one trial of each band, logging off
// and on, each program, the two programs taking turns trial by trial (which goes first
// alternates from round to round), so that the machine's load of the moment falls on
// every band and both programs alike.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ReceiveTrial.h"
#include "Spread.h"

namespace vostra::bench {

inline constexpr double kPassBands[] = {10'000, 57'600, 115'200, 230'400, 460'800, 1'000'000, 2'000'000};

inline constexpr int kWriterRetries = 2;

struct BandTally {
  int trials = 0;
  int passed = 0;
  int writerBehind = 0;  // counted trials whose writer still fell behind
  int redone = 0;        // trials run again because the writer fell behind
  std::vector<double> writerMedianUs, writerMaxUs;
  std::map<std::string, int> failures;
};

struct PassRates {
  std::map<std::string, BandTally> tallies;  // by passKey
  int rounds = 0;
  double seconds = 0;
};

inline std::string passKey(Kind kind, double band, bool logging) {
  return std::string(keyName(kind)) + "_" + std::to_string(static_cast<long>(band)) + (logging ? "_log_on" : "_log_off");
}

inline PassRates measurePassRates(const Contender& ours, const Contender& bare, int rounds, double seconds) {
  PassRates rates;
  rates.rounds = rounds;
  rates.seconds = seconds;
  std::printf("\n  pass rates: %d rounds, a trial %.1f s of 64-byte writes, the programs in turn\n", rounds, seconds);
  for (int round = 0; round < rounds; ++round) {
    for (double band : kPassBands) {
      for (bool logging : {false, true}) {
        const std::uint64_t seed = static_cast<std::uint64_t>(band) * 131 + static_cast<std::uint64_t>(round) * 2 + logging;
        const Contender* order[2] = {&ours, &bare};
        if (round % 2) std::swap(order[0], order[1]);
        for (const Contender* who : order) {
          BandTally& tally = rates.tallies[passKey(who->kind, band, logging)];
          TrialOutcome outcome;
          for (int attempt = 0;; ++attempt) {
            outcome = receiveTrial(*who, band, logging, seconds, seed);
            tally.writerMedianUs.push_back(outcome.writer.medianUs);
            tally.writerMaxUs.push_back(outcome.writer.maxUs);
            const bool again = outcome.writerBehind && attempt < kWriterRetries;
            std::printf("    round %2d %9.0f B/s logging %-3s %-11s %s%s%s; writer late %.1f us median, %.0f us max%s\n",
                        round + 1, band, logging ? "on" : "off", who->name.c_str(),
                        outcome.passed() ? "every byte" : outcome.failure.c_str(), outcome.detail.empty() ? "" : ", ",
                        outcome.detail.c_str(), outcome.writer.medianUs, outcome.writer.maxUs,
                        !outcome.writerBehind ? "" : again ? " (WRITER FELL BEHIND: run again)" : " (WRITER FELL BEHIND)");
            if (!again) break;
            ++tally.redone;
          }
          ++tally.trials;
          tally.passed += outcome.passed();
          tally.writerBehind += outcome.writerBehind;
          if (!outcome.passed()) ++tally.failures[outcome.failure];
        }
      }
    }
    std::fflush(stdout);
  }
  return rates;
}

inline void printPassRates(const PassRates& rates) {
  std::printf("\n  pass rates, %% of %d trials with every byte checked (the 95 %% interval of the rate; the range a"
              " rerun of %d trials gives), %.1f s a trial\n",
              rates.rounds, rates.rounds, rates.seconds);
  std::printf("  %10s  %-44s %-44s  %s\n", "band B/s", "logging off: util / bare", "logging on: util / bare",
              "writer late, us (median / max); trials run again as it fell behind, counted although it did");
  for (double band : kPassBands) {
    std::printf("  %10.0f ", band);
    std::vector<double> medians, maxima;
    int behind = 0, redone = 0;
    for (bool logging : {false, true}) {
      std::string cell;
      for (Kind kind : {Kind::vostra, Kind::bare}) {
        auto found = rates.tallies.find(passKey(kind, band, logging));
        if (found == rates.tallies.end()) continue;
        const BandTally& t = found->second;
        const Spread share = shareInterval(t.passed, t.trials), rerun = rerunRange(t.passed, t.trials);
        char text[48];
        std::snprintf(text, sizeof text, "%3.0f (%2.0f-%3.0f; %2.0f-%3.0f)", share.median, share.min, share.max,
                      rerun.min, rerun.max);
        cell += (cell.empty() ? "" : " / ") + std::string(text);
        medians.insert(medians.end(), t.writerMedianUs.begin(), t.writerMedianUs.end());
        maxima.insert(maxima.end(), t.writerMaxUs.begin(), t.writerMaxUs.end());
        behind += t.writerBehind;
        redone += t.redone;
      }
      std::printf(" %-44s", cell.c_str());
    }
    const Spread lateMedian = spreadOf(medians), lateMax = spreadOf(maxima);
    std::printf("  %.1f / %.0f; %d, %d\n", lateMedian.median, lateMax.max, redone, behind);
  }
  std::printf("  failures:");
  for (const auto& [key, tally] : rates.tallies)
    for (const auto& [failure, count] : tally.failures) std::printf(" [%s: %s x %d]", key.c_str(), failure.c_str(), count);
  std::printf("\n");
}

// versus_pass_<program>_<band>_log_<off|on>=PASSED TRIALS LOW HIGH RERUN-LOW RERUN-HIGH (the
// rate's interval and a rerun's range, in %),
// versus_pass_writer_<band>=MEDIAN-LATENESS-US MAX-LATENESS-US TRIALS-BEHIND TRIALS-RUN-AGAIN.
inline void passRateKeyValues(const PassRates& rates) {
  for (const auto& [key, t] : rates.tallies) {
    const Spread share = shareInterval(t.passed, t.trials), rerun = rerunRange(t.passed, t.trials);
    std::printf("versus_pass_%s=%d %d %.0f %.0f %.0f %.0f\n", key.c_str(), t.passed, t.trials, share.min, share.max,
                rerun.min, rerun.max);
  }
  for (double band : kPassBands) {
    std::vector<double> medians, maxima;
    int behind = 0, redone = 0;
    for (const auto& [key, t] : rates.tallies)
      if (key.find("_" + std::to_string(static_cast<long>(band)) + "_log") != std::string::npos) {
        medians.insert(medians.end(), t.writerMedianUs.begin(), t.writerMedianUs.end());
        maxima.insert(maxima.end(), t.writerMaxUs.begin(), t.writerMaxUs.end());
        behind += t.writerBehind;
        redone += t.redone;
      }
    std::printf("versus_pass_writer_%ld=%.1f %.0f %d %d\n", static_cast<long>(band), spreadOf(medians).median,
                spreadOf(maxima).max, behind, redone);
  }
}

}  // namespace vostra::bench
