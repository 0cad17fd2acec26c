#include "nevi_info/operations/check/probe.h"

#include <cstdlib>
#include <cstring>

namespace {

struct RefusalSearch {
  int count;
  RefusalReading reading;
  void* context;
  bool* refused;
  bool* present;
  int made;
  int maxReadings;
};

// 1 when the settings [from, to) alone are refused, 0 when not, -1 when the
// reading failed or would pass the bound.
int refusedAlone(RefusalSearch* search, int from, int to) {
  if (search->made >= search->maxReadings) return -1;
  std::memset(search->present, 0, static_cast<size_t>(search->count) * sizeof(bool));
  for (int i = from; i < to; ++i) search->present[i] = true;
  ++search->made;
  return search->reading(search->present, search->context);
}

// The settings [from, to) alone are known to be refused.
bool searchRefused(RefusalSearch* search, int from, int to) {
  if (to - from == 1) {
    search->refused[from] = true;
    return true;
  }
  const int middle = from + (to - from) / 2;
  const int first = refusedAlone(search, from, middle);
  if (first < 0) return false;
  const int second = refusedAlone(search, middle, to);
  if (second < 0) return false;
  if (first == 0 && second == 0) {
    // Neither half alone is refused: they are refused only together.
    for (int i = from; i < to; ++i) search->refused[i] = true;
    return true;
  }
  if (first == 1 && !searchRefused(search, from, middle)) return false;
  return second == 0 || searchRefused(search, middle, to);
}

}  // namespace

int findRefusedSettings(int count, RefusalReading reading, void* context, bool* refused,
                        int maxReadings) {
  if (count <= 0) return 0;
  for (int i = 0; i < count; ++i) refused[i] = false;
  bool* present = static_cast<bool*>(std::calloc(static_cast<size_t>(count), sizeof(bool)));
  if (present == nullptr) return -1;
  RefusalSearch search{count, reading, context, refused, present, 0, maxReadings};
  const bool found = searchRefused(&search, 0, count);
  std::free(present);
  return found ? search.made : -1;
}
