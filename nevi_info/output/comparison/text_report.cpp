/*
 * Prints a snapshot comparison as text, each part as soon as it is handed over. pair tells where
 * both sides come from, what could not be compared, the differences under headings, and a summary.
 * many prints the groups that agree, the fields that differ between them, the families left
 * uncompared and a total. Its helpers share two scratch arrays: flags that pick groups, and the
 * files that filesOf finds for them; both are overwritten on each use. The two status functions at
 * the end turn the findings into an exit status and print nothing.
 */
#include <cstring>

#include "nevi_info/base/markup/layout.h"
#include "nevi_info/model/ranks_model/ranges.h"
#include "nevi_info/output/comparison/comparison.h"

namespace {

// Indexed by Change's value, as the columns of Comparison::counts are. The order must follow that
// enum; putSummary's counts[0] to counts[3] rely on the same order.
const char* const CHANGE_WORDS[CHANGE_COUNT] = {"added", "removed", "renamed?", "changed"};

// The fields that say what an added or removed object is.
const int DETAIL_FIELDS[KIND_COUNT][3] = {
    {CATEGORIES_FIELD, 2, 3},  // categories, datatype, scope
    {-1, -1, -1},
    {0, 1, 2},   // class, datatype, binding
    {0, 2, -1},  // binding, elements
};

// A text as one line: a version line's tabs and line breaks become blanks,
// an empty text is shown as such.
void putText(std::FILE* out, const char* text) {
  if (text == nullptr) {
    std::fputs("(not in the snapshot)", out);
    return;
  }
  if (text[0] == '\0') {
    std::fputs("(empty)", out);
    return;
  }
  for (const char* at = text; *at != '\0'; ++at) {
    std::fputc(*at == '\t' || *at == '\n' ? ' ' : *at, out);
  }
}

void putLibrary(std::FILE* out, const Snapshot& snapshot) {
  putText(out, snapshot.text(snapshot.library));
  std::fputs(", MPI ", out);
  putText(out, snapshot.text(snapshot.mpiVersion));
}

bool sameText(const char* a, const char* b) {
  return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// Prints the detail fields the snapshot has in one pair of brackets, or nothing when it has none.
// `first` decides the opener: the first field printed gets " (", later ones "; ", and the closing
// bracket is written only if one was opened.
void putDetails(std::FILE* out, const Snapshot& snapshot, SnapshotKind kind,
                const SnapshotObject& object) {
  bool first = true;
  for (int field : DETAIL_FIELDS[kind]) {
    if (field < 0 || !snapshot.hasField[kind][field]) continue;
    std::fputs(first ? " (" : "; ", out);
    std::fprintf(out, "%s ", fieldName(kind, field));
    putText(out, snapshot.text(object.fields[field]));
    first = false;
  }
  if (!first) std::fputc(')', out);
}

// Where a value that is not its default came from, on each side that knows.
void putSources(std::FILE* out, const Comparison& comparison, const char* name) {
  const SnapshotSetting* settings[2] = {findSetting(*comparison.older, name),
                                        findSetting(*comparison.newer, name)};
  const Snapshot* sides[2] = {comparison.older, comparison.newer};
  const char* const NAMES[2] = {"OLD", "NEW"};
  bool first = true;
  for (int side = 0; side < 2; ++side) {
    const SnapshotSetting* setting = settings[side];
    // A side without a setting, or whose setting has an absent or null source, is left out. With
    // only NEW known the result reads " (NEW set by ...)", with both " (OLD set by ...; NEW set by
    // ...)".
    if (setting == nullptr || setting->source == ABSENT || setting->source == NULL_TEXT) continue;
    std::fprintf(out, "%s%s set by ", first ? " (" : "; ", NAMES[side]);
    putText(out, sides[side]->text(setting->source));
    first = false;
  }
  if (!first) std::fputc(')', out);
}

void putDescription(std::FILE* out, const char* side, const char* text) {
  std::fprintf(out, "    %s description:", side);
  if (text == nullptr) {
    std::fputs(" (not in the snapshot)\n", out);
    return;
  }
  printDescription(out, text, static_cast<int>(std::strlen(text) + 1));
}

// Reads both sides of the difference without testing the pointers, so it may be called only where
// both exist, as for Change::CHANGED.
void putChanged(std::FILE* out, const Comparison& comparison, const Difference& difference,
                bool full) {
  const Snapshot& older = *comparison.older;
  const Snapshot& newer = *comparison.newer;
  const char* name = older.texts.at(difference.older->name);
  for (int f = 0; fieldName(difference.kind, f) != nullptr; ++f) {
    if (!fieldDiffers(comparison, difference, f)) continue;
    const char* before = older.text(difference.older->fields[f]);
    const char* after = newer.text(difference.newer->fields[f]);
    // A description can run over many lines, so it is left out of the "before -> after" form
    // below: the short report says only that it changed, and `full` prints both texts.
    if (f == descriptionField(difference.kind)) {
      std::fputs("    description: changed\n", out);
      if (full) {
        putDescription(out, "OLD", before);
        putDescription(out, "NEW", after);
      }
      continue;
    }
    std::fprintf(out, "    %s: ", fieldName(difference.kind, f));
    putText(out, before);
    std::fputs(" -> ", out);
    putText(out, after);
    // The sources apply to a control variable's value alone. They end the same line, so the line
    // break has to come after them.
    if (difference.kind == CONTROL_VARIABLES && f == VALUE_FIELD) putSources(out, comparison, name);
    std::fputc('\n', out);
  }
}

void putNotCompared(std::FILE* out, const Comparison& comparison) {
  const char* const SIDES[2] = {"OLD", "NEW"};
  for (int side = 0; side < 2; ++side) {
    const Snapshot& snapshot = side == 0 ? *comparison.older : *comparison.newer;
    const Snapshot& other = side == 0 ? *comparison.newer : *comparison.older;
    for (int k = 0; k < KIND_COUNT; ++k) {
      const auto kind = static_cast<SnapshotKind>(k);
      // A kind this side does not list gets at most one line, and its fields are passed over. When
      // the other side does not list it either, nothing is said.
      if (!snapshot.listed[k]) {
        if (other.listed[k]) std::fprintf(out, "%s: not in %s\n", kindName(kind), SIDES[side]);
        continue;
      }
      for (int f = 0; fieldName(kind, f) != nullptr; ++f) {
        if (comparison.missing[side][k][f]) {
          std::fprintf(out, "%s %s: not in %s\n", kindName(kind), fieldName(kind, f), SIDES[side]);
        }
      }
    }
  }
}

// "2 files" or the files' names when there are few.
void putFiles(std::FILE* out, const Collection& collection, const Array<std::uint32_t>& files) {
  // Up to 4 files are named; 5 become "5 files".
  constexpr std::size_t FEW = 4;
  if (files.size() > FEW) {
    std::fprintf(out, "%zu files", files.size());
    return;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::fputs(i > 0 ? ", " : "", out);
    std::fputs(collection.texts.at(collection.files[files[i]].path), out);
  }
}

// The hosts of `files`, joined as host lists are ("node[01-04,09]").
bool putHosts(std::FILE* out, const Collection& collection, const Array<std::uint32_t>& files) {
  // Each host goes in once, however many of the files come from it. False means that an array
  // could not grow or the hosts could not be joined, and nothing has been printed then.
  Array<const char*> hosts;
  for (std::uint32_t file : files) {
    const char* host = collection.texts.at(collection.files[file].host);
    bool seen = false;
    for (const char* known : hosts) seen = seen || std::strcmp(known, host) == 0;
    if (!seen && !hosts.push(host)) return false;
  }
  Array<char> text;
  if (!hostsText(hosts.data(), hosts.size(), &text)) return false;
  std::fputs(text.data(), out);
  return true;
}

// The files of the groups whose flag is set.
bool filesOf(const Collection& collection, const Array<bool>& groups, Array<std::uint32_t>* files) {
  for (std::uint32_t i = 0; i < collection.files.size(); ++i) {
    // Indexes are added behind those already in `files`, in the order of collection.files, so
    // callers clear the array first.
    if (groups[collection.files[i].group] && !files->push(i)) return false;
  }
  return true;
}

// Where each side comes from, and its library and host: one line each when
// both sides agree.
void putSides(std::FILE* out, const Comparison& comparison, const char* olderName,
              const char* newerName) {
  const Snapshot& older = *comparison.older;
  const Snapshot& newer = *comparison.newer;
  std::fprintf(out, "OLD: %s", olderName);
  if (older.time != ABSENT) std::fprintf(out, ", taken %s", older.text(older.time));
  std::fprintf(out, "\nNEW: %s", newerName);
  // The library as it is now was read just now.
  if (newer.time != ABSENT && std::strcmp(newerName, "now") != 0) {
    std::fprintf(out, ", taken %s", newer.text(newer.time));
  }
  std::fputc('\n', out);
  if (sameText(older.text(older.library), newer.text(newer.library)) &&
      sameText(older.text(older.mpiVersion), newer.text(newer.mpiVersion))) {
    std::fputs("library: ", out);
    putLibrary(out, older);
    std::fputc('\n', out);
  } else {
    std::fputs("library OLD: ", out);
    putLibrary(out, older);
    std::fputs("\nlibrary NEW: ", out);
    putLibrary(out, newer);
    std::fputc('\n', out);
  }
  if (sameText(older.text(older.host), newer.text(newer.host))) {
    std::fputs("host: ", out);
    putText(out, older.text(older.host));
    std::fputc('\n', out);
  } else {
    std::fputs("host OLD: ", out);
    putText(out, older.text(older.host));
    std::fputs("\nhost NEW: ", out);
    putText(out, newer.text(newer.host));
    std::fputc('\n', out);
  }
}

// The last line: the counts, or that the snapshots agree.
void putSummary(std::FILE* out, const Comparison& comparison) {
  int counts[CHANGE_COUNT] = {};
  for (int k = 0; k < KIND_COUNT; ++k) {
    for (int c = 0; c < CHANGE_COUNT; ++c) counts[c] += comparison.counts[k][c];
  }
  const int total = differenceCount(comparison);
  // Tested before the total, as zero differences would otherwise read as agreement when the
  // narrowing matched nothing.
  if (comparison.narrowedBy != nullptr && comparison.selected == 0) {
    std::fprintf(out, "Nothing in either snapshot matches \"%s\"\n", comparison.narrowedBy);
    return;
  }
  if (total == 0) {
    std::fprintf(out,
                 "the snapshots agree: %d control variables, %d categories, %d performance "
                 "variables, %d event types",
                 comparison.common[CONTROL_VARIABLES], comparison.common[CATEGORIES],
                 comparison.common[PERFORMANCE_VARIABLES], comparison.common[EVENT_TYPES]);
  } else {
    std::fprintf(out, "%d difference%s: %d added, %d removed, %d renamed?, %d changed", total,
                 total == 1 ? "" : "s", counts[0], counts[1], counts[2], counts[3]);
  }
  if (comparison.unstable > 0) {
    std::fprintf(out, "; %d unstable value%s not compared", comparison.unstable,
                 comparison.unstable == 1 ? "" : "s");
  }
  std::fputc('\n', out);
}

// One line per group of snapshots that agree: hosts, files, library.
void putGroups(std::FILE* out, const Collection& collection, Array<bool>* chosen,
               Array<std::uint32_t>* files) {
  const std::size_t groupCount = collection.groups.size();
  for (std::size_t g = 0; g < groupCount; ++g) {
    // Flags group g alone. `chosen` must already have one element per group, which many sees to.
    for (std::size_t i = 0; i < groupCount; ++i) (*chosen)[i] = i == g;
    files->clear();
    if (!filesOf(collection, *chosen, files)) return;
    // Shown from 1, while the JSON report gives the same index from 0.
    std::fprintf(out, "group %zu: ", g + 1);
    putHosts(out, collection, *files);
    std::fputs(" (", out);
    putFiles(out, collection, *files);
    std::fputs("): ", out);
    putLibrary(out, *collection.groups[g]);
    std::fputc('\n', out);
  }
}

// The files of family `family`, as a group's files are shown.
void putFamilyFiles(std::FILE* out, const Collection& collection, std::uint32_t family,
                    Array<bool>* chosen, Array<std::uint32_t>* files) {
  for (std::size_t g = 0; g < collection.groups.size(); ++g) {
    (*chosen)[g] = collection.familyOf[g] == family;
  }
  files->clear();
  if (!filesOf(collection, *chosen, files)) return;
  putFiles(out, collection, *files);
}

// Snapshots of different libraries are not compared: one line for each
// pair of families, in the order their first groups came.
void putFamilyPairs(std::FILE* out, const Collection& collection, Array<bool>* chosen,
                    Array<std::uint32_t>* files) {
  const auto families = static_cast<std::uint32_t>(collection.families.size());
  for (std::uint32_t a = 0; a < families; ++a) {
    // Starting b after a gives each pair once: three families give 0-1, 0-2 and 1-2, and a single
    // family prints nothing.
    for (std::uint32_t b = a + 1; b < families; ++b) {
      putFamilyFiles(out, collection, a, chosen, files);
      // One file "holds", several "hold". `files` still has family a's files here; the next call
      // replaces them with b's.
      std::fprintf(out, " hold%s %s, ", files->size() == 1 ? "s" : "",
                   collection.familyNames.at(collection.families[a]));
      putFamilyFiles(out, collection, b, chosen, files);
      std::fprintf(out, " hold%s %s: snapshots of different libraries are not compared\n",
                   files->size() == 1 ? "s" : "",
                   collection.familyNames.at(collection.families[b]));
    }
  }
}

// One field that differs: each distinct text once, with the hosts and files
// of every group holding it.
void putSpread(std::FILE* out, const Collection& collection, const Spread& spread,
               Array<bool>* chosen, Array<std::uint32_t>* files) {
  const std::size_t groupCount = collection.groups.size();
  if (spread.field < 0) {
    std::fprintf(out, "%s %s: declared by some only\n", kindName(spread.kind), spread.name);
  } else {
    std::fprintf(out, "%s %s\n", spread.name, fieldName(spread.kind, spread.field));
  }
  Array<bool> done;
  if (!done.resize(groupCount)) return;
  // A group outside the spread's family counts as done from the start, so it is neither printed
  // nor gathered with others.
  for (std::size_t g = 0; g < groupCount; ++g) done[g] = !inFamilyOf(collection, g, spread);
  for (std::size_t g = 0; g < groupCount; ++g) {
    if (done[g]) continue;
    const char* text = spreadText(*collection.groups[g], spread);
    // Gathers every group not yet done that has the same text, g itself included. For texts a, b,
    // a the pass for g = 0 takes groups 0 and 2, g = 1 takes group 1, and g = 2 is skipped.
    for (std::size_t h = 0; h < groupCount; ++h) {
      (*chosen)[h] = !done[h] && sameText(spreadText(*collection.groups[h], spread), text);
      done[h] = done[h] || (*chosen)[h];
    }
    files->clear();
    if (!filesOf(collection, *chosen, files)) return;
    std::fputs("  ", out);
    // Handled before putText, which would word a null text as missing from the snapshot.
    if (text == nullptr) {
      std::fputs("(not declared)", out);
    } else if (spread.field >= 0 && spread.field == descriptionField(spread.kind)) {
      // The text itself is not printed, so two differing descriptions give two such lines, told
      // apart by their hosts and files.
      std::fputs("(a description)", out);
    } else {
      putText(out, text);
    }
    std::fputs(": ", out);
    putHosts(out, collection, *files);
    std::fputs(" (", out);
    putFiles(out, collection, *files);
    std::fputs(")\n", out);
  }
}

}  // namespace

// Goes to err_, apart from the report on out_. The line break is added here, after the sentence
// that writeFailure writes.
void TextComparisonPrinter::unreadable(const Failure& failure) {
  writeFailure(err_, failure);
  std::fputc('\n', err_);
}

void TextComparisonPrinter::pair(const Comparison& comparison, const char* olderName,
                                 const char* newerName) {
  std::FILE* out = out_;
  const Snapshot& older = *comparison.older;
  const Snapshot& newer = *comparison.newer;
  // Different libraries get this one line and none of the parts below. Both family texts must be
  // non-null, since their first character is read; an empty one is worded as an unnamed library.
  if (!comparison.comparable) {
    std::fprintf(out,
                 "%s holds %s, %s holds %s: snapshots of different libraries are not compared\n",
                 olderName,
                 comparison.olderFamily[0] != '\0' ? comparison.olderFamily : "an unnamed library",
                 newerName,
                 comparison.newerFamily[0] != '\0' ? comparison.newerFamily : "an unnamed library");
    return;
  }
  putSides(out, comparison, olderName, newerName);
  putNotCompared(out, comparison);
  const Difference* previous = nullptr;
  for (const Difference& difference : comparison.differences) {
    const int change = static_cast<int>(difference.change);
    // A heading is printed whenever kind or change differs from the entry before. The differences
    // must therefore come grouped by both, or a heading and its count would appear more than once.
    if (previous == nullptr || previous->kind != difference.kind ||
        previous->change != difference.change) {
      std::fprintf(out, "%s %s: %d\n", kindName(difference.kind), CHANGE_WORDS[change],
                   comparison.counts[difference.kind][change]);
    }
    previous = &difference;
    switch (difference.change) {
      // An added object exists in the newer snapshot only and a removed one in the older only, so
      // each case must read from its own side.
      case Change::ADDED:
        std::fprintf(out, "  + %s", newer.texts.at(difference.newer->name));
        putDetails(out, newer, difference.kind, *difference.newer);
        std::fputc('\n', out);
        break;
      case Change::REMOVED:
        std::fprintf(out, "  - %s", older.texts.at(difference.older->name));
        putDetails(out, older, difference.kind, *difference.older);
        std::fputc('\n', out);
        break;
      // Both sides exist here. The details come from the newer one, and the fields that differ are
      // not listed.
      case Change::RENAMED:
        std::fprintf(out, "  ~ %s -> %s", older.texts.at(difference.older->name),
                     newer.texts.at(difference.newer->name));
        putDetails(out, newer, difference.kind, *difference.newer);
        std::fputc('\n', out);
        break;
      case Change::CHANGED:
        std::fprintf(out, "  %s\n", older.texts.at(difference.older->name));
        putChanged(out, comparison, difference, full_);
        break;
    }
  }
  putSummary(out, comparison);
}

void TextComparisonPrinter::many(const Collection& collection, const Array<Spread>& spreads) {
  std::FILE* out = out_;
  const std::size_t groupCount = collection.groups.size();
  Array<bool> chosen;
  Array<std::uint32_t> files;
  // One flag per group, which the helpers index without a check of their own; when the array
  // cannot be sized, nothing is printed.
  if (!chosen.resize(groupCount)) return;
  putGroups(out, collection, &chosen, &files);
  for (const Spread& spread : spreads) putSpread(out, collection, spread, &chosen, &files);
  const std::size_t families = collection.families.size();
  putFamilyPairs(out, collection, &chosen, &files);
  // Two files in one group with no spread end as "2 snapshots in 1 group: 0 differences".
  std::fprintf(out, "%zu snapshots in %zu group%s", collection.files.size(), groupCount,
               groupCount == 1 ? "" : "s");
  if (families > 1) std::fprintf(out, " of %zu libraries", families);
  std::fprintf(out, ": %zu difference%s\n", spreads.size(), spreads.size() == 1 ? "" : "s");
}

// The narrowing is tested first because a selection of nothing can also have no differences, which
// would return 0 as if the snapshots agreed.
int comparisonStatus(const Comparison& comparison) {
  if (comparison.narrowedBy != nullptr && comparison.selected == 0) return 255;
  return differenceCount(comparison) == 0 ? 0 : 1;
}

// Without narrowing, more than one group is itself a difference, even when no spread was found.
// With narrowing only the spreads count: two groups and no spread give 0 when narrowed and 1
// otherwise.
int spreadStatus(const Collection& collection, const Array<Spread>& spreads, bool narrowed) {
  return (collection.groups.size() > 1 && !narrowed) || !spreads.empty() ? 1 : 0;
}
