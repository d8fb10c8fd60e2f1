#pragma once
// Names for the cases of a parameterised test, made from each case's own
// `name`, so that a listing or a filter shows "EraseUnanswered" rather than a
// number, and a case in plain words still makes a legal name.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace vessa::testing {

// "instance 1, maker's name" gives "Instance1MakersName"; a test name may
// hold letters, digits and '_' only. Two numbers in a row stay apart:
// "01 04" gives "01_04".
inline std::string CaseName(std::string_view text) {
  std::string name;
  bool wordStart = true;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\'') continue;  // inside a word
    if (!std::isalnum(c)) {
      wordStart = true;
      continue;
    }
    if (wordStart && std::isdigit(c) && !name.empty() &&
        std::isdigit(static_cast<unsigned char>(name.back()))) {
      name += '_';
    }
    name += wordStart ? static_cast<char>(std::toupper(c)) : ch;
    wordStart = false;
  }
  return name;
}

// The last argument of INSTANTIATE_TEST_SUITE_P for a table whose rows have
// a `name`.
struct NameOfCase {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.name);
  }
};

}  // namespace vessa::testing
