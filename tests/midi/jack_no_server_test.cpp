// The JACK backend with no server to talk to, and the naming rule on its own.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "midi/jack/driver.h"
#include "midi/jack/port_names.h"
#include "midi/jack/virtual_ports.h"

namespace vessa::midi::jack {
namespace {

TEST(JackNoServer, ListsNothingOpensNothingAndPrintsNothing) {
  // A server name nobody runs, so a server on this machine cannot answer.
  const std::string absent = "vessa-absent-" + std::to_string(getpid());
  setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();

  auto driver = CreateJackDriver();
  const std::size_t inputs = driver->ListInputs().size();
  const std::size_t outputs = driver->ListOutputs().size();
  auto output = driver->OpenOutput(PortKey());
  auto ports = OpenVirtualPorts("vessa-absent-unit", nullptr);

  const std::string printed =
      ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(inputs, 0u);
  EXPECT_EQ(outputs, 0u);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(ports, nullptr);
  EXPECT_EQ(printed, "");
}

TEST(JackPortNames, ClientNameWhenItIsTheClientsOnlyPortInThatDirection) {
  struct Case {
    std::vector<std::string> ports;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {.ports = {}, .listed = {}},
      {.ports = {"ORVANE Vessa Series:out"}, .listed = {"ORVANE Vessa Series"}},
      {.ports = {"synth:midi_out", "unit:out"}, .listed = {"synth", "unit"}},
      {.ports = {"bridge:port 1", "unit:out", "bridge:port 2"},
       .listed = {"bridge:port 1", "unit", "bridge:port 2"}},
      // Only the first colon separates client and port.
      {.ports = {"odd:port:with:colons"}, .listed = {"odd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListedNames(c.ports), c.listed);
}

}  // namespace
}  // namespace vessa::midi::jack
