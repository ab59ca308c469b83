/*
 * Shows run progress as one terminal line that is rewritten in place with a carriage return.
 * Update redraws at most once per 100 ms, timed by the clock passed in, and pads the new text with
 * blanks wherever the previous text was longer. Clear blanks the line and returns the cursor to
 * its start, so other output begins on a clean line. FShown holds how many characters are on
 * screen now, and Update and Clear share it.
 */
#include "host/cli/HostProgressLine.h"

#include <algorithm>
#include <cstdio>

#include "host/core/HostRun.h"

namespace {
constexpr auto kInterval = std::chrono::milliseconds(100);
}

THostProgressLine::THostProgressLine(std::ostream& out, bool enabled, TClock clock)
    : FOut(out), FEnabled(enabled), FClock(std::move(clock)), FStart(FClock()) {}

std::string THostProgressLine::Format(std::int64_t walked, std::int64_t total, std::int64_t statements,
                                      double seconds) {
  // The walked count is capped at total before integer division: walked 150 of 200 gives 75,
  // walked 250 of 200 gives 100, and a total of 0 gives 0.
  const int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(walked, total) * 100 / total) : 0;
  char head[16], tail[32];
  std::snprintf(head, sizeof head, "%3d%%", percent);
  std::snprintf(tail, sizeof tail, "%.1f s", seconds);
  return std::string(head) + "  " + GroupDigits(walked) + " of " + GroupDigits(total) + " rows  " +
         GroupDigits(statements) + " statements  " + tail;
}

void THostProgressLine::Update(std::int64_t walked, std::int64_t total, std::int64_t statements) {
  if (!FEnabled) return;
  const auto now = FClock();
  // The first call always draws; a later call within 100 ms of the last drawing is dropped, and
  // its figures are never shown.
  if (FDrawnOnce && now - FLastDrawn < kInterval) return;
  FDrawnOnce = true;
  FLastDrawn = now;
  std::string line = Format(walked, total, statements, std::chrono::duration<double>(now - FStart).count());
  const std::size_t length = line.size();
  // Blanks cover what a longer earlier line left.
  if (length < FShown) line.append(FShown - length, ' ');
  FOut << '\r' << line << std::flush;
  FShown = length;
}

void THostProgressLine::Clear() {
  if (!FEnabled || FShown == 0) return;
  FOut << '\r' << std::string(FShown, ' ') << '\r' << std::flush;
  FShown = 0;
}
