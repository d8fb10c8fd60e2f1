// vessa-run-log-writer FILE WRITER COUNT: appends COUNT records of writer
// number WRITER to the run log FILE, as fast as it can, for the test that
// runs many of these at once.
#include "tests/engine/run_log_writer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/run_log.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vessa-run-log-writer FILE WRITER COUNT\n");
    return 2;
  }
  const int writer = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  for (int index = 0; index < count; ++index) {
    std::string error;
    const auto record = vessa::engine::testing::WriterRecord(writer, index);
    if (!vessa::engine::AppendRunRecord(argv[1], record, error)) {
      std::fprintf(stderr, "record %d: %s\n", index, error.c_str());
      return 1;
    }
  }
  return 0;
}
