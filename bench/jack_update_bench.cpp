// A full update over a running JACK server, from this process to a
// vessa-unit-sim process that answers at once, with the real waits and
// pauses: seconds per full plan, and JACK cycles per acknowledged chunk from
// the server's own frame counter between the first and the last chunk sent.
// Needs a server:
//   tools/jack-server.sh run build/release/bench/jack_update_bench
#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/update_session.h"
#include "midi/jack/driver.h"
#include "protocol/messages.h"

// The spawned unit process inherits this process's environment through posix_spawn.
extern char** environ;

namespace {

using namespace vessa;
using Clock = std::chrono::steady_clock;

// How long the driver's listings are polled for the spawned unit's ports before the run is
// skipped.
constexpr auto kListingPatience = std::chrono::seconds(20);

// A vessa-unit-sim process under a name of this run's own, ended with the
// benchmark.
class UnitProcess {
 public:
  // Runs the program at VESSA_UNIT_SIM with --name=<name>; a failed spawn leaves pid_ at -1, so
  // Started is false and the destructor does nothing.
  explicit UnitProcess(const std::string& name) {
    std::string program = VESSA_UNIT_SIM;
    std::string nameOption = "--name=" + name;
    // posix_spawn takes mutable char pointers, so the two local strings lend their data; both
    // outlive the call.
    char* argv[] = {program.data(), nameOption.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~UnitProcess() {
    if (pid_ <= 0) return;
    // SIGTERM, then waitpid so the child is reaped before the benchmark returns.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Answers the session with the port indexes found for the unit, -1 until then; an error only marks
// the run failed.
class ListedUi : public engine::UserInterface {
 public:
  std::int32_t MidiInSelection() override { return in; }
  std::int32_t MidiOutSelection() override { return out; }
  void EnableControl(engine::Control, bool) override {}
  void SetStatusText(const std::string&) override {}
  void SetStepText(const std::string&) override {}
  void ShowError(int) override { failed = true; }
  void SetProgressRange(std::int32_t, std::int32_t) override {}
  void SetProgressPos(std::int32_t) override {}
  void RestoreControls() override {}
  void EnableExecute(bool) override {}
  std::int32_t in = -1;
  std::int32_t out = -1;
  bool failed = false;
};

// First device whose name matches exactly, by a linear scan; nullopt when none does.
template <typename Port>
std::optional<std::int32_t> IndexOf(const Port& port, const std::string& name) {
  const std::uint32_t count = port.GetDeviceCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    if (port.GetDeviceName(i) == name) return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

// The frames the server has counted when each chunk went out.
struct ChunkFrames {
  // Write commands sent in the current run; first is stored only by the first of them, last by
  // each.
  std::atomic<std::uint64_t> chunks{0};
  std::atomic<jack_nframes_t> first{0};
  std::atomic<jack_nframes_t> last{0};
};

void BM_FullPlanOverJack(benchmark::State& state) {
  // A client of its own, used only to read the server's frame counter; JackNoStartServer keeps it
  // from starting a server when none runs.
  jack_client_t* clock = jack_client_open("vessa-bench-clock", JackNoStartServer, nullptr);
  if (clock == nullptr) {
    state.SkipWithError("no JACK server; run it under tools/jack-server.sh run");
    return;
  }
  const std::string unitName = "ORVANE Vessa Series bench " + std::to_string(getpid());
  UnitProcess unit(unitName);
  auto driver = midi::jack::CreateJackDriver();
  ListedUi ui;
  ChunkFrames frames;
  {
    engine::UpdateSession session(ui, *driver);
    session.SetMessageTrace(
        [&](engine::TraceDirection direction, std::span<const std::uint8_t> message) {
          // Only sent write commands of the device family count: the message must be long enough
          // to hold the command byte.
          if (direction != engine::TraceDirection::kSent ||
              message.size() <= protocol::kCommandOffset || message[1] != protocol::kDeviceFamily ||
              message[protocol::kCommandOffset] != protocol::kWrite) {
            return;
          }
          const jack_nframes_t now = jack_frame_time(clock);
          // fetch_add returns the old count, so only the run's first chunk sets first.
          if (frames.chunks.fetch_add(1) == 0) frames.first.store(now);
          frames.last.store(now);
        });
    const auto deadline = Clock::now() + kListingPatience;
    // Polls every 100 ms until both listings name the unit; a unit that never started skips the
    // loop.
    while (unit.Started() && Clock::now() < deadline) {
      const auto in = IndexOf(session.InPort(), unitName);
      const auto out = IndexOf(session.OutPort(), unitName);
      if (in && out) {
        ui.in = *in;
        ui.out = *out;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Still -1: the ports were never found.
    if (ui.in < 0) {
      state.SkipWithError("the virtual unit's ports were not listed");
      jack_client_close(clock);
      return;
    }
    session.StartReplyDispatcher();
    double seconds = 0;
    double cycles = 0;
    for (auto _ : state) {
      // Only the count needs clearing; the run's first chunk overwrites first.
      frames.chunks.store(0);
      const auto start = Clock::now();
      session.StartUpdate();
      session.JoinWorker();
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
      const std::uint64_t chunks = frames.chunks.load();
      // Fewer than two chunks leave no span to divide.
      if (ui.failed || chunks < 2) {
        state.SkipWithError("the update run failed");
        break;
      }
      const double framesBetween = static_cast<double>(frames.last.load() - frames.first.load());
      // Frames over buffer size give cycles, spread over chunks − 1 gaps: 4096 frames at 256 per
      // cycle over 9 chunks is 4096 / 256 / 8 = 2 cycles per chunk.
      cycles += framesBetween / jack_get_buffer_size(clock) / static_cast<double>(chunks - 1);
    }
    session.OnDestroy();
    const auto runs = static_cast<double>(state.iterations());
    // Per-plan averages over the runs; chunks is the last run's count.
    state.counters["seconds_per_plan"] = seconds / runs;
    state.counters["jack_cycles_per_chunk"] = cycles / runs;
    state.counters["chunks"] = static_cast<double>(frames.chunks.load());
  }
  // Closed only after the session, whose trace uses it, has been destroyed.
  jack_client_close(clock);
}
BENCHMARK(BM_FullPlanOverJack)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
