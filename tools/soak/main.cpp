// vessa-soak: many simulated updates, each against a virtual unit with a
// random mix of faults drawn from a seed. Every run must end the way its
// faults decide (completed with every image in place, or the error text
// of the failure the faults cause) and within the time its waits allow. A run
// that does not is listed with its seed, for --seeds to replay it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/update_session.h"
#include "midi/loopback/driver.h"
#include "resources/string_table.h"
#include "tools/soak/fault_draw.h"
#include "unit/loopback_unit.h"

namespace vessa::soak {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Printed to stderr when ParseOptions refuses the command line, and main then returns 2. When
// --seeds is given, --runs and --seed have no effect.
constexpr const char* kUsage =
    "usage: vessa-soak [--runs N] [--seed FIRST] [--seeds S1,S2,...] [--jobs N] [--real-timings]\n"
    "  --runs N         runs with seeds FIRST, FIRST+1, ... (default 100)\n"
    "  --seed FIRST     the first seed (default 1)\n"
    "  --seeds LIST     exactly these seeds, to replay failing runs\n"
    "  --jobs N         runs at a time (default 2)\n"
    "  --real-timings   the real waits and pauses instead of short ones\n";

// What a run shows the operator, reduced to how it ended.
class EndUi : public engine::UserInterface {
 public:
  // Both selections are index 0 of the run's own session listing, since each run has a driver of
  // its own.
  std::int32_t MidiInSelection() override { return 0; }
  std::int32_t MidiOutSelection() override { return 0; }
  void EnableControl(engine::Control, bool) override {}
  // A completed update is recognised only by this exact text; any other status text leaves
  // completed_ as it is.
  void SetStatusText(const std::string& text) override {
    if (text == resources::LoadString(resources::kIdsUpdateCompleted)) completed_ = true;
  }
  void SetStepText(const std::string&) override {}
  // Every error is counted, so End can tell one error from several; error_ keeps only the last id
  // shown.
  void ShowError(int stringId) override {
    ++errors_;
    error_ = stringId;
  }
  void SetProgressRange(std::int32_t, std::int32_t) override {}
  void SetProgressPos(std::int32_t) override {}
  void RestoreControls() override { restored_ = true; }
  void EnableExecute(bool) override {}

  // kCompletes, a string id, or nothing when the run showed no clear end.
  std::optional<int> End() const {
    // Until RestoreControls is called the run has not ended for the operator, so there is no end
    // yet. A completion together with an error, or two errors, also gives no clear end.
    if (!restored_) return std::nullopt;
    if (completed_ && errors_ == 0) return kCompletes;
    if (!completed_ && errors_ == 1) return error_.load();
    return std::nullopt;
  }

 private:
  // Atomic, so the calls that set these flags and End may run on different threads.
  std::atomic<bool> completed_{false};
  std::atomic<bool> restored_{false};
  std::atomic<int> errors_{0};
  std::atomic<int> error_{0};
};

// Turns an end into report text: no value gives "no clear end", kCompletes gives "completed", and
// any other id gives its loaded string in double quotes.
std::string EndText(std::optional<int> end) {
  if (!end) return "no clear end";
  if (*end == kCompletes) return "completed";
  // Appended piece by piece: GCC 12 at -O3 takes the one-expression form
  // for an overlapping copy (-Wrestrict, a false alarm).
  std::string text = "\"";
  text += resources::LoadString(*end);
  text += '"';
  return text;
}

// A bound no correct run can reach: a clean run's time many times over,
// plus every wait and delay the drawn faults can cost.
Clock::duration TimeAllowed(const DrawnRun& run, const engine::EngineTimings& t) {
  const auto longest = std::max({t.identityWait, t.bootReadWait, t.eraseWait, t.finishWait});
  // Example: with a longest wait of 2 s, a clean run is allowed 128 s. One fault rule with a 500
  // ms delay adds 4.5 s plus retryPause.
  Clock::duration allowed = 120s + 4 * longest;
  // Each fault rule in the unit options can cost two of the longest waits, one retry pause and its
  // own delay.
  for (const auto& rule : run.options.faults) {
    allowed += 2 * longest + t.retryPause + std::chrono::milliseconds(rule.delayMs);
  }
  return allowed;
}

struct Outcome {
  bool ok = false;
  std::string detail;
};

// The driver, unit and UI are declared before the session, so they are destroyed after it. The
// session refers to the UI and the driver for as long as it lives.
Outcome RunOne(const DrawnRun& run, const engine::EngineTimings& timings) {
  auto driver = midi::loopback::CreateLoopbackDriver();
  unit::LoopbackUnit unit(*driver, "soak unit", run.options);
  EndUi ui;
  engine::UpdateSession session(ui, *driver, timings);
  session.StartReplyDispatcher();
  session.StartUpdate();

  const auto deadline = Clock::now() + TimeAllowed(run, timings);
  while (session.WorkerRunning() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  if (session.WorkerRunning()) {
    // Ends the worker as a closed dialog would, then joins it, so the session can be destroyed
    // with no thread running.
    session.OnDestroy();
    session.JoinWorker();
    return {false, "hang: no end within the time its waits allow"};
  }

  const auto end = ui.End();
  // A missing end never equals the expected int, so a run with no clear end always fails here.
  if (end != run.expectedError) {
    return {false, "ended " + EndText(end) + ", expected " + EndText(run.expectedError)};
  }
  if (end == kCompletes) {
    // A completion counts only if the virtual unit's flash holds every image; the first image out
    // of place is named.
    if (const auto missing = unit.Unit().FirstImageNotInPlace()) {
      return {false, "completed, but image " + std::to_string(*missing) + " is not in place"};
    }
  }
  return {true, EndText(end)};
}

struct Options {
  std::vector<std::uint64_t> seeds;
  unsigned jobs = 2;
  bool realTimings = false;
};

// Accepts decimal digits only up to the end of the text. Empty text and trailing characters, such
// as "12x", give nothing.
std::optional<std::uint64_t> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  std::uint64_t first = 1;
  std::uint64_t runs = 100;
  std::vector<std::uint64_t> listed;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last without its value falls through to the final else, so the whole command
    // line is refused.
    const bool hasValue = i + 1 < argc;
    if (arg == "--real-timings") {
      options.realTimings = true;
    } else if ((arg == "--runs" || arg == "--seed" || arg == "--jobs") && hasValue) {
      const auto value = Number(argv[++i]);
      if (!value) return std::nullopt;
      if (arg == "--runs") runs = *value;
      if (arg == "--seed") first = *value;
      // A job count of 0 is raised to 1, so at least one thread runs.
      if (arg == "--jobs") options.jobs = static_cast<unsigned>(std::max<std::uint64_t>(*value, 1));
    } else if (arg == "--seeds" && hasValue) {
      std::string list = argv[++i];
      // Splits at commas, taking one piece per pass. "3,7" gives "3", then "7" when find returns
      // npos and is clamped to size 3. The next start is 4, which ends the loop. An empty piece,
      // as in "1,,2" or a trailing comma, refuses the command line.
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const auto seed = Number(list.substr(start, comma - start));
        if (!seed) return std::nullopt;
        listed.push_back(*seed);
        start = comma + 1;
      }
    } else {
      return std::nullopt;
    }
  }
  // A seed list wins over --runs and --seed, whatever order they came in. Repeated --seeds options
  // add to the list.
  if (!listed.empty()) {
    options.seeds = listed;
  } else {
    for (std::uint64_t n = 0; n < runs; ++n) options.seeds.push_back(first + n);
  }
  return options;
}

int Soak(const Options& options) {
  const engine::EngineTimings timings =
      options.realTimings ? engine::EngineTimings{} : ShortSoakTimings();
  const auto started = Clock::now();
  std::mutex printMutex;
  std::atomic<std::size_t> next{0};
  std::atomic<int> failed{0};
  std::atomic<int> completed{0};

  const auto worker = [&] {
    // The shared counter hands out each index once, through post-increment. Every seed therefore
    // runs exactly once, and each thread stops once its index passes the end.
    for (std::size_t i = next++; i < options.seeds.size(); i = next++) {
      const DrawnRun run = DrawRun(options.seeds[i], timings);
      const Outcome outcome = RunOne(run, timings);
      // Only successful runs expected to complete are counted here. Successful runs that ended
      // with their expected error are derived in the summary as total minus completed minus
      // failed.
      if (outcome.ok && run.expectedError == kCompletes) ++completed;
      if (!outcome.ok) ++failed;
      // The lock is held while formatting and printing, so lines from concurrent runs never
      // interleave. The counters above are atomic and are updated before the lock.
      std::lock_guard lock(printMutex);
      std::string rules;
      for (const auto& rule : run.rules) rules += " " + rule;
      std::printf("seed %llu: %s: %s%s%s\n", static_cast<unsigned long long>(run.seed),
                  outcome.ok ? "ok" : "FAILED", outcome.detail.c_str(),
                  run.preload ? " (preloaded)" : "", rules.empty() ? "" : (" |" + rules).c_str());
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned j = 0; j < options.jobs; ++j) threads.emplace_back(worker);
  for (auto& thread : threads) thread.join();

  const auto seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("%zu runs (%d completed, %zu ended with their error), %d failed, %.0f s\n",
              options.seeds.size(), completed.load(),
              options.seeds.size() - static_cast<std::size_t>(completed.load() + failed.load()),
              failed.load(), seconds);
  // Exit status 1 if any run failed, otherwise 0. A bad command line gives 2 in main.
  return failed.load() == 0 ? 0 : 1;
}

}  // namespace
}  // namespace vessa::soak

int main(int argc, char** argv) {
  const auto options = vessa::soak::ParseOptions(argc, argv);
  if (!options) {
    std::fputs(vessa::soak::kUsage, stderr);
    return 2;
  }
  return vessa::soak::Soak(*options);
}
