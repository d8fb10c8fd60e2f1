// One copy's instance numbering, as vessa-updater takes it at start-up, in a
// program the instance-numbering tests can run twenty-one times at once:
// prints "instance <n>", or "refused: <refusal text>" when every number is
// taken, then holds the number until stdin reaches end of file.

#include <cstdio>

#include "platform/instance_lock.h"

int main() {
  using namespace vessa::platform;
  const auto lock = CreateSystemInstanceLock();
  const int number = AcquireInstanceNumber(*lock);
  if (number == 0) {
    std::printf("refused: %s\n", RefusalText().c_str());
  } else {
    std::printf("instance %d\n", number);
  }
  std::fflush(stdout);
  // The test ends us by closing our stdin (or by killing us).
  while (std::fgetc(stdin) != EOF) {
  }
  return 0;
}
