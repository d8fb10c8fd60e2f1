// A full update plan against a virtual unit that answers at once, over the
// loopback driver: wall time, host CPU time and host allocations per
// acknowledged chunk. The unit runs in this process, so the CPU time it
// spends on the commands (unpacking, checking and storing them) is measured
// on its own thread and taken off; what the loopback's delivery costs stays
// with the host, as a driver's would.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "allocation_count.h"
#include "engine/update_session.h"
#include "midi/loopback/driver.h"
#include "unit/virtual_unit.h"

namespace {

using namespace vessa;

class SilentUi : public engine::UserInterface {
 public:
  std::int32_t MidiInSelection() override { return 0; }
  std::int32_t MidiOutSelection() override { return 0; }
  void EnableControl(engine::Control, bool) override {}
  void SetStatusText(const std::string&) override {}
  void SetStepText(const std::string&) override {}
  void ShowError(int) override { failed = true; }
  void SetProgressRange(std::int32_t, std::int32_t) override {}
  void SetProgressPos(std::int32_t) override {}
  void RestoreControls() override {}
  void EnableExecute(bool) override {}
  bool failed = false;
};

double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The virtual unit behind a loopback device. The device's thread stands in
// for the unit, so all its CPU time is the unit's (its wake-ups included),
// except the delivery of the unit's answers into the host's input port,
// which is the host's as a driver's callback would be.
class TimedUnit {
 public:
  explicit TimedUnit(midi::loopback::LoopbackDriver& driver)
      : device_(driver.AddDevice(unit::kDefaultUnitName)) {
    midi::loopback::LoopbackDevice* device = device_.get();
    unit_ = std::make_unique<unit::VirtualUnit>(
        unit::UnitOptions{}, [this, device](std::span<const std::uint8_t> m) {
          const double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
          bench::LeaveThreadUncounted(false);
          device->Send(m);
          bench::LeaveThreadUncounted(true);
          deliverySeconds_.store(deliverySeconds_.load() + CpuSeconds(CLOCK_THREAD_CPUTIME_ID) -
                                 start);
        });
    device_->SetReceiver([this](std::span<const std::uint8_t> m) {
      if (!deviceClockKnown_.load()) {
        pthread_getcpuclockid(pthread_self(), &deviceClock_);
        deviceClockKnown_.store(true);
      }
      bench::LeaveThreadUncounted(true);
      unit_->Receive(m);
      bench::LeaveThreadUncounted(false);
    });
  }
  ~TimedUnit() {
    device_->SetReceiver(nullptr);
    device_.reset();
  }

  unit::VirtualUnit& Unit() { return *unit_; }
  // CPU time of the device's thread that was not the host's; read while the
  // thread is alive and the host is not sending.
  double UnitSeconds() const {
    if (!deviceClockKnown_.load()) return 0;
    return CpuSeconds(deviceClock_) - deliverySeconds_.load();
  }

 private:
  std::shared_ptr<midi::loopback::LoopbackDevice> device_;
  std::unique_ptr<unit::VirtualUnit> unit_;
  clockid_t deviceClock_{};
  std::atomic<bool> deviceClockKnown_{false};
  std::atomic<double> deliverySeconds_{0};
};

void BM_FullPlanOverLoopback(benchmark::State& state) {
  double wallSeconds = 0;
  double hostCpuSeconds = 0;
  double unitCpuSeconds = 0;
  std::uint64_t hostAllocations = 0;
  std::uint64_t chunks = 0;
  for (auto _ : state) {
    auto driver = midi::loopback::CreateLoopbackDriver();
    TimedUnit unit(*driver);
    SilentUi ui;
    engine::EngineTimings timings;
    timings.enterUpdatePause = std::chrono::milliseconds(0);  // not the transfer's cost
    {
      engine::UpdateSession session(ui, *driver, timings);
      session.StartReplyDispatcher();
      const auto wallStart = std::chrono::steady_clock::now();
      const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
      const double unitStart = unit.UnitSeconds();
      const std::uint64_t allocationsStart = bench::AllocationsSoFar();
      session.StartUpdate();
      session.JoinWorker();
      const double unitSeconds = unit.UnitSeconds() - unitStart;
      hostAllocations += bench::AllocationsSoFar() - allocationsStart;
      hostCpuSeconds += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart - unitSeconds;
      unitCpuSeconds += unitSeconds;
      wallSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      session.OnDestroy();
    }
    if (ui.failed) state.SkipWithError("the update run failed");
    chunks += unit.Unit().Count(unit::CommandKind::kWrite);
  }
  const auto perChunk = [chunks](double total) { return total / static_cast<double>(chunks); };
  state.counters["chunks"] = static_cast<double>(chunks) / static_cast<double>(state.iterations());
  state.counters["wall_us_per_chunk"] = perChunk(wallSeconds * 1e6);
  state.counters["host_cpu_us_per_chunk"] = perChunk(hostCpuSeconds * 1e6);
  state.counters["unit_cpu_us_per_chunk"] = perChunk(unitCpuSeconds * 1e6);
  state.counters["host_allocs_per_chunk"] = perChunk(static_cast<double>(hostAllocations));
}
BENCHMARK(BM_FullPlanOverLoopback)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
