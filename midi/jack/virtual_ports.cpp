#include "midi/jack/virtual_ports.h"

#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <semaphore>

#include "midi/driver.h"
#include "midi/jack/client.h"
#include "midi/jack/input_stream.h"
#include "midi/jack/output_stream.h"

namespace vessa::midi::jack {
namespace {

constexpr char kInputPort[] = "in";
constexpr char kOutputPort[] = "out";

// Holds the cycle that brought messages, between reading the input and
// writing the output, until the receiver has dealt with them or has an
// answer on its way, for at most half a period. A unit that answers at once
// thus answers in the very cycle its command came in, as a device on the
// wire would be seen to; one that takes longer answers in a later cycle.
class CycleHold final : public ProcessTarget {
 public:
  CycleHold(const InputStream& input, const OutputStream& output, jack_nframes_t sampleRate)
      : input_(input), output_(output), sampleRate_(sampleRate) {}

  // The delivery thread: one message dealt with.
  void Handled() {
    handled_.fetch_add(1);
    signal_.release();
  }
  // The receiver's Send: an answer is in the output's ring.
  void AnswerQueued() { signal_.release(); }

  void Process(jack_nframes_t frames) override {
    if (Settled() || sampleRate_ == 0) return;
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::microseconds(std::uint64_t{frames} * 1000000 / sampleRate_ / 2);
    // Signals left from cycles that did not wait are dropped first; the
    // state is looked at after that, so no signal that matters is lost.
    while (signal_.try_acquire()) {
    }
    while (!Settled()) {
      if (!signal_.try_acquire_until(deadline)) return;
    }
  }

 private:
  bool Settled() const { return handled_.load() == input_.Queued() || output_.HasQueued(); }

  const InputStream& input_;
  const OutputStream& output_;
  const jack_nframes_t sampleRate_;
  std::atomic<std::uint64_t> handled_{0};
  std::counting_semaphore<> signal_{0};
};

class JackVirtualPortPair : public VirtualPortPair {
 public:
  JackVirtualPortPair(std::shared_ptr<JackClient> client, jack_port_t* input, jack_port_t* output,
                      VirtualPortReceiver receiver)
      : client_(std::move(client)),
        name_(jack_get_client_name(client_->Handle())),
        input_(input),
        output_(output),
        receiver_(std::move(receiver)),
        outputStream_(output, *client_, [this] { hold_.AnswerQueued(); }),
        inputStream_(input,
                     [this](std::span<const std::uint8_t> message) {
                       if (message.front() == kSysExStart && receiver_) receiver_(*this, message);
                       hold_.Handled();
                     }),
        hold_(inputStream_, outputStream_, jack_get_sample_rate(client_->Handle())) {}

  ~JackVirtualPortPair() override {
    outputStream_.Close();
    client_->Detach(&hold_);
    client_->Detach(&inputStream_);
    client_->Detach(&outputStream_);
    inputStream_.Stop();
  }

  // The client's callback serves its targets in the order they were
  // attached: the input, the hold, then the output.
  bool Attach() {
    return inputStream_.Valid() && outputStream_.Valid() &&
           client_->Attach(&inputStream_) == Result::kOk &&
           client_->Attach(&hold_) == Result::kOk && client_->Attach(&outputStream_) == Result::kOk;
  }

  bool Send(std::span<const std::uint8_t> message, std::chrono::milliseconds limit) override {
    return outputStream_.Send(message, limit) == Result::kOk;
  }
  const std::string& ClientName() const override { return name_; }
  std::string InputPortName() const override { return jack_port_name(input_); }
  std::string OutputPortName() const override { return jack_port_name(output_); }

 private:
  const std::shared_ptr<JackClient> client_;
  const std::string name_;
  jack_port_t* const input_;
  jack_port_t* const output_;
  const VirtualPortReceiver receiver_;
  OutputStream outputStream_;
  InputStream inputStream_;
  CycleHold hold_;
};

}  // namespace

std::unique_ptr<VirtualPortPair> OpenVirtualPorts(const std::string& clientName,
                                                  VirtualPortReceiver receiver) {
  std::shared_ptr<JackClient> client = JackClient::Open(clientName, true);
  if (client == nullptr) return nullptr;
  jack_port_t* input =
      jack_port_register(client->Handle(), kInputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  jack_port_t* output = jack_port_register(client->Handle(), kOutputPort, JACK_DEFAULT_MIDI_TYPE,
                                           JackPortIsOutput, 0);
  if (input == nullptr || output == nullptr) return nullptr;
  auto pair = std::make_unique<JackVirtualPortPair>(client, input, output, std::move(receiver));
  if (!pair->Attach()) return nullptr;
  return pair;
}

}  // namespace vessa::midi::jack
