#pragma once
// Loopback devices under labels of the test's own, each recording what the
// host sends it: devices come and go between listing and opening, and a test
// checks which of them the host reached.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi/loopback/driver.h"
#include "tests/support/message_inbox.h"
#include "tests/support/sysex.h"

namespace vessa::testing {

class DeviceBench {
 public:
  // Devices are plugged into `driver` unless a call names another.
  explicit DeviceBench(midi::loopback::LoopbackDriver& driver) : driver_(driver) {}

  // `label` tells devices apart in the test; `name` is what the lists show.
  void Plug(const std::string& label, const std::string& name) { PlugInto(driver_, label, name); }
  void PlugInto(midi::loopback::LoopbackDriver& driver, const std::string& label,
                const std::string& name) {
    auto device = driver.AddDevice(name);
    auto inbox = std::make_unique<MessageInbox>();
    device->SetReceiver(inbox->Sink());
    plugged_[label] = {std::move(inbox), std::move(device)};
  }
  void Unplug(const std::string& label) { plugged_.erase(label); }

  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, device] : plugged_) labels.push_back(label);
    return labels;
  }
  midi::loopback::LoopbackDevice& Device(const std::string& label) {
    return *plugged_.at(label).device;
  }
  MessageInbox& Inbox(const std::string& label) { return *plugged_.at(label).inbox; }

  bool HeardAnything(const std::string& label) { return !Inbox(label).WaitFor(0).empty(); }
  // True when the host has this device's input open.
  bool ReachesTheHost(const std::string& label) { return Device(label).Send(kHostInputProbe); }

 private:
  // The device goes first, and its receiver thread with it, before the
  // inbox that thread writes to.
  struct Plugged {
    std::unique_ptr<MessageInbox> inbox;
    std::shared_ptr<midi::loopback::LoopbackDevice> device;
  };

  midi::loopback::LoopbackDriver& driver_;
  std::map<std::string, Plugged> plugged_;
};

}  // namespace vessa::testing
