#pragma once

// Readable names for the cases of parameterised tests: the test names of a table, and the value
// GoogleTest prints for a case (instead of the case's raw bytes).
//
//   struct FooCase { const char* Name; ... };
//   void PrintTo(const FooCase& c, std::ostream* out) { *out << c.Name; }
//   INSTANTIATE_TEST_SUITE_P(Cases, FooTest, ::testing::Values(FooCase{"EmptyInput", ...}), test::CaseName());

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace corvandel::test {

// A text as a test name: letters and digits stay, every other run of characters becomes one "_".
inline std::string TestNameOf(std::string_view text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name.empty() ? "Empty" : name;
}

// Names each case after its `Name` field.
struct CaseName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return TestNameOf(info.param.Name);
  }
};

}  // namespace corvandel::test
