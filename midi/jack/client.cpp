/*
 * Manages JACK clients. Open connects without starting a server, installs the process and shutdown
 * callbacks and then activates the client. OnProcess walks a fixed table of atomic target slots
 * and raises cycle_ once before and once after, so an odd count means a cycle is running; Detach
 * clears slots and then waits for such a cycle to end. Each link side shares one client through a
 * weak pointer under a mutex, and that client is reopened when it is missing or shut down.
 * ListingClient holds a handle that is never activated.
 */
#include "midi/jack/client.h"

#include <cerrno>
#include <mutex>
#include <thread>

namespace vessa::midi::jack {
namespace {

constexpr char kInputClientName[] = "vessa-in";
constexpr char kOutputClientName[] = "vessa-out";
constexpr char kListingClientName[] = "vessa-list";

void Quiet(const char*) {}

// libjack reports a missing server on stderr; the port lists must stay silent.
void SilenceLibjack() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
  });
}

jack_client_t* OpenHandle(const char* name, bool exactName) {
  SilenceLibjack();
  int options = JackNoStartServer;
  if (exactName) options |= JackUseExactName;
  // Only a null handle is treated as failure; the status bits are not read.
  jack_status_t status{};
  return jack_client_open(name, static_cast<jack_options_t>(options), &status);
}

}  // namespace

std::shared_ptr<JackClient> JackClient::Open(const std::string& name, bool exactName) {
  jack_client_t* handle = OpenHandle(name.c_str(), exactName);
  if (handle == nullptr) return nullptr;
  std::shared_ptr<JackClient> client(new JackClient(handle));
  // The callbacks get the raw pointer; the destructor deactivates the client before its members
  // go.
  jack_set_process_callback(handle, &JackClient::OnProcess, client.get());
  jack_on_shutdown(handle, &JackClient::OnShutdown, client.get());
  // On failure the shared_ptr is released here, so its destructor deactivates and closes the
  // handle.
  if (jack_activate(handle) != 0) return nullptr;
  return client;
}

JackClient::~JackClient() {
  // Deactivating first stops the callback before any member it reads is gone.
  jack_deactivate(client_);
  jack_client_close(client_);
}

jack_port_t* JackClient::RegisterMidiPort(const char* prefix, unsigned long flags) {
  // fetch_add keeps numbers distinct across threads, giving prefix-1, prefix-2 and so on.
  const std::string name = std::string(prefix) + "-" + std::to_string(nextPortNumber_.fetch_add(1));
  return jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
}

void JackClient::UnregisterPort(jack_port_t* port) {
  if (port == nullptr) return;
  jack_port_disconnect(client_, port);
  jack_port_unregister(client_, port);
}

Result JackClient::Connect(const char* source, const char* destination) {
  const int result = jack_connect(client_, source, destination);
  // EEXIST, meaning the ports are already connected, counts as success.
  return result == 0 || result == EEXIST ? Result::kOk : Result::kFailed;
}

Result JackClient::Attach(ProcessTarget* target) {
  for (auto& slot : targets_) {
    ProcessTarget* empty = nullptr;
    // The compare-exchange claims only an empty slot, so two concurrent Attach calls never take
    // the same one.
    if (slot.compare_exchange_strong(empty, target)) return Result::kOk;
  }
  return Result::kFailed;
}

void JackClient::Detach(ProcessTarget* target) {
  for (auto& slot : targets_) {
    ProcessTarget* expected = target;
    // Every slot holding the target is cleared, not just the first one.
    slot.compare_exchange_strong(expected, nullptr);
  }
  // A cycle that began before the slot was cleared may still hold the target;
  // one that begins after it sees the empty slot.
  const std::uint64_t seen = cycle_.load();
  // An even count means no cycle is running, and any later cycle sees the cleared slots. An odd
  // count makes it wait until the count moves on, or until shutdown, after which no cycle comes.
  if (seen % 2 == 0) return;
  while (cycle_.load() == seen && !shutDown_.load()) std::this_thread::yield();
}

int JackClient::OnProcess(jack_nframes_t frames, void* self) {
  auto* client = static_cast<JackClient*>(self);
  // The count is odd from here until the second increment.
  client->cycle_.fetch_add(1);
  for (auto& slot : client->targets_) {
    if (ProcessTarget* target = slot.load()) target->Process(frames);
  }
  client->cycle_.fetch_add(1);
  return 0;
}

void JackClient::OnShutdown(void* self) {
  static_cast<JackClient*>(self)->shutDown_.store(true);
}

namespace {

struct SharedClients {
  std::mutex mutex;
  // Weak: the connections own the client, so it goes with the last of them.
  std::weak_ptr<JackClient> input;
  std::weak_ptr<JackClient> output;

  std::weak_ptr<JackClient>& Of(LinkSide side) { return side == LinkSide::kInput ? input : output; }
};

SharedClients& Shared() {
  static SharedClients clients;
  return clients;
}

}  // namespace

std::shared_ptr<JackClient> SharedClient(LinkSide side) {
  SharedClients& clients = Shared();
  std::lock_guard lock(clients.mutex);
  std::shared_ptr<JackClient> client = clients.Of(side).lock();
  // A client whose server has gone is not handed out; a fresh one replaces it below.
  if (client != nullptr && !client->ShutDown()) return client;
  client = JackClient::Open(side == LinkSide::kInput ? kInputClientName : kOutputClientName, false);
  // A null client is stored too, so the next call tries to open a client again.
  clients.Of(side) = client;
  return client;
}

std::shared_ptr<JackClient> OpenSharedClient(LinkSide side) {
  SharedClients& clients = Shared();
  std::lock_guard lock(clients.mutex);
  std::shared_ptr<JackClient> client = clients.Of(side).lock();
  // Never opens a client, so this yields null when no connection of this side holds one.
  return client != nullptr && !client->ShutDown() ? client : nullptr;
}

ListingClient::ListingClient() : client_(OpenHandle(kListingClientName, false)) {}

ListingClient::~ListingClient() {
  // The handle is null when no server answered at construction.
  if (client_ != nullptr) jack_client_close(client_);
}

}  // namespace vessa::midi::jack
