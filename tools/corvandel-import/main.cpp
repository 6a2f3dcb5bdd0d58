// corvandel-import: makes the console's airport file from a flight simulator's navigation data.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
// On Windows the C runtime spells these calls with a leading underscore; the two macros let main
// ask whether standard error is a terminal with one spelling on both platforms.
#define CORVANDEL_ISATTY _isatty
#define CORVANDEL_FILENO _fileno
#else
#include <unistd.h>
#define CORVANDEL_ISATTY isatty
#define CORVANDEL_FILENO fileno
#endif

#include "corvandel-import/TImporter.h"

namespace {

using namespace corvandel;

// Exit status 1 when finding the sources or the import throws, 2 when the command line is not
// understood; success and --help return 0.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Inserts a comma before every third digit from the right and stops before the first digit:
// 1234567 has 7 digits, so commas go in at 4 and then 1, giving "1,234,567"; "123" starts at 0 and
// stays as it is.
std::string Thousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// One line on the terminal per step (reading each file, writing), rewritten at most five times a
// second and once more with the final count when the step ends.
class TTerminalProgress : public TImportProgress {
 public:
  // Finishing the line here shows the last count and ends it with a newline; main keeps the object
  // in an inner block so that this runs before the report is printed.
  ~TTerminalProgress() override { EndLine(); }

  void Reading(const std::string& file, std::int64_t lines) override {
    Step(file);
    Lines = lines;
    Update();
  }

  void Writing(std::size_t airports, std::size_t total) override {
    Step({});
    Written = airports;
    Total = total;
    Update();
  }

 private:
  // Starts a new line when the step changes; an empty file name stands for writing.
  void Step(const std::string& file) {
    // Started makes the very first call begin a line even when it is for writing, whose empty name
    // equals the initial File.
    if (Started && file == File) return;
    EndLine();
    File = file;
    Started = true;
    // A zeroed Last lets the first update of each step show at once instead of waiting out the 200
    // ms.
    Last = {};
  }

  void Update() {
    const auto now = std::chrono::steady_clock::now();
    if (now - Last < std::chrono::milliseconds(200)) return;
    Last = now;
    Show();
  }

  void Show() {
    const std::string text =
        File.empty() ? "Writing: " + Thousands(Written) + " of " + Thousands(Total) + " airports"
                     : "Reading " + std::filesystem::path(File).filename().string() + ": " +
                           Thousands(static_cast<std::uint64_t>(Lines)) + " lines";
    // The carriage return goes back to the start of the line, and the padding to 60 columns covers
    // the rest of a longer text shown before.
    std::fprintf(stderr, "\r%-60s", text.c_str());
    std::fflush(stderr);
    Shown = true;
  }

  void EndLine() {
    // A step that was never shown gets no line; otherwise the line is redrawn with the final
    // count, which the 200 ms throttle may have skipped.
    if (!Shown) return;
    Show();
    std::fputc('\n', stderr);
    Shown = false;
  }

  std::string File;
  bool Started = false;
  bool Shown = false;
  std::int64_t Lines = 0;
  std::size_t Written = 0;
  std::size_t Total = 0;
  std::chrono::steady_clock::time_point Last{};
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  TImportOptions options;
  std::string error;
  if (!ParseImportOptions(arguments, options, error)) {
    std::cerr << "corvandel-import: " << error << '\n';
    return kUsage;
  }
  if (options.Help) {
    std::cout << ImportUsage();
    return 0;
  }
  try {
    const TImportSources sources = ResolveImportSources(options);
    TImportReport report;
    {
      // With --quiet, or when standard error is not a terminal, RunImport gets no receiver; the
      // unused object then prints nothing, since it never showed a line.
      const bool terminal = !options.Quiet && CORVANDEL_ISATTY(CORVANDEL_FILENO(stderr));
      TTerminalProgress progress;
      report = RunImport(options, sources, terminal ? &progress : nullptr);
    }
    if (!options.Quiet) {
      std::cout << "Wrote " << report.Output << " (" << Thousands(report.Bytes)
                << " bytes): " << Thousands(report.Airports) << " airports with "
                << Thousands(report.RunwayEnds) << " runway ends and " << Thousands(report.Intersections)
                << " intersections, " << Thousands(report.VORs) << " VORs, " << Thousands(report.DMEs)
                << " DMEs, " << Thousands(report.NDBs) << " NDBs\n";
      if (report.UnwritableNames > 0) {
        std::cout << "Passed over " << Thousands(report.UnwritableNames)
                  << " names in the source files that the airport file cannot hold (such as \"13.26\")\n";
      }
      if (report.AirportsWithoutPosition > 0) {
        std::cout << "Left out " << Thousands(report.AirportsWithoutPosition)
                  << " airports with nothing to place them by\n";
      }
      if (report.DuplicateAirports > 0) {
        std::cout << "Left out " << Thousands(report.DuplicateAirports)
                  << " airports whose code came before\n";
      }
    }
    return 0;
  } catch (const TImportError& failure) {
    std::cerr << "corvandel-import: " << failure.what() << '\n';
    return kFailed;
  } catch (const std::exception& failure) {
    std::cerr << "corvandel-import: " << failure.what() << '\n';
    return kFailed;
  }
}
