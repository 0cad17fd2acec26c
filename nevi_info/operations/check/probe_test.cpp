#include "nevi_info/operations/check/probe.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// A library that refuses its opening while any culprit is present, or (with
// `together`) only while all of them are.
struct RefusingLibrary {
  std::set<int> culprits;
  bool together = false;
  int readings = 0;
};

int refuses(const bool* present, void* context) {
  auto* library = static_cast<RefusingLibrary*>(context);
  ++library->readings;
  int seen = 0;
  for (int culprit : library->culprits) seen += present[culprit] ? 1 : 0;
  return library->together ? seen == static_cast<int>(library->culprits.size()) : seen > 0;
}

// ceil(log2(count)) for count >= 1: the depth of the halvings.
int halvings(int count) {
  int depth = 0;
  while ((1 << depth) < count) ++depth;
  return depth;
}

// Every culprit and nothing else is named, within 2 * R * ceil(log2 N)
// readings, whether one setting, several or all of them are refused.
TEST(FindRefusedSettings, NamesEveryCulpritWithinTheBound) {
  const struct {
    int count;
    std::set<int> culprits;
    bool together;
  } cases[] = {
      {1, {0}, false},         {2, {1}, false},       {10, {0}, false},
      {10, {9}, false},        {10, {3, 7}, false},   {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {1000, {517}, false},    {7, {2, 5}, true},     {64, {0, 63}, false},
  };
  for (const auto& c : cases) {
    RefusingLibrary library{c.culprits, c.together};
    std::vector<char> refused(static_cast<size_t>(c.count), 0);
    const int readings = findRefusedSettings(c.count, refuses, &library,
                                             reinterpret_cast<bool*>(refused.data()), 10000);
    EXPECT_EQ(readings, library.readings);
    std::set<int> named;
    for (int i = 0; i < c.count; ++i)
      if (refused[static_cast<size_t>(i)] != 0) named.insert(i);
    if (c.together) {
      for (int culprit : c.culprits) EXPECT_TRUE(named.count(culprit) == 1) << c.count;
    } else {
      EXPECT_EQ(named, c.culprits) << c.count;
      EXPECT_LE(readings, 2 * static_cast<int>(c.culprits.size()) * halvings(c.count)) << c.count;
    }
  }
}

TEST(FindRefusedSettings, StopsAtTheBoundOrAReadingWithoutAnswer) {
  RefusingLibrary library{{3, 700}};
  std::vector<char> refused(1000, 0);
  EXPECT_EQ(findRefusedSettings(1000, refuses, &library, reinterpret_cast<bool*>(refused.data()), 3),
            -1);
  EXPECT_EQ(library.readings, 3);
  const auto dies = [](const bool*, void*) { return -1; };
  EXPECT_EQ(findRefusedSettings(4, dies, nullptr, reinterpret_cast<bool*>(refused.data()), 100), -1);
}

}  // namespace
