#pragma once
// Port lists show every name once: a backend whose devices may share a name
// numbers the later ones, as every backend does.

#include <string>
#include <vector>

namespace vessa::midi {

// Makes the names of one direction unique, in list order: the second, third
// ... port of one name becomes "name (2)", "name (3)" ..., skipping any
// numbered name that is already taken.
void NumberRepeatedNames(std::vector<std::string>& names);

}  // namespace vessa::midi
