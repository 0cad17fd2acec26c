/*
 * Compares groups of processes with equal readings and reports where the groups differ.
 * compareGroups orders the groups, fills the job's totals and runs four comparisons: libraries,
 * failures, variables and settings. Each puts the groups' values for one item into the shared
 * `values`, and addFinding turns them into a finding with one holder per distinct value. Variables
 * and settings are found by walking the groups' sorted lists in step. A false from any step ends
 * the comparison and leaves the report partly filled.
 */
#include "nevi_info/model/ranks_model/report.h"

#include <mpi.h>

#include <algorithm>
#include <cstring>

namespace {

// Each severity's count, in Severity's order.
int JobReport::*const COUNT_OF_SEVERITY[] = {&JobReport::errors, &JobReport::notes,
                                             &JobReport::causes};

// The groups of the job in the order of their lowest rank, so that values
// are listed in the order the processes holding them first appear.
struct Comparison {
  // The references and pointers are borrowed from compareGroups' caller.
  const JobSummary& summary;
  const Array<SummaryGroup>& groups;
  // Indexed by group position, like `groups`, `values` and `holderOf`; `order` holds such
  // positions.
  const ProcessReadings* const* readings;
  JobReport* report;
  Array<std::size_t> order;  // group positions by lowest rank
  // Per group, for the item being compared: its value, or null when absent.
  Array<const char*> values;
  // The number of groups stands for "none yet".
  Array<std::size_t> holderOf;  // per group, the holder its value joined
};

// Two absent values are the same, but an absent value differs from an empty text.
bool sameValue(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool isEqualityScope(int scope) {
  return scope == MPI_T_SCOPE_ALL_EQ || scope == MPI_T_SCOPE_GROUP_EQ;
}

// The ranks and hosts of the groups whose values joined `holder`.
bool describeHolder(Comparison* c, std::size_t holder, ValueHolders* holders) {
  // Places are gathered from each group that joined, then finished once; the texts and counts are
  // read after that.
  GroupPlaces places;
  for (std::size_t g = 0; g < c->groups.size(); ++g) {
    if (c->holderOf[g] == holder && !addPlaces(c->summary, c->groups[g], &places)) return false;
  }
  if (!finishPlaces(c->summary, &places) ||
      !c->report->texts.add(places.ranks.data(), &holders->ranks) ||
      !c->report->texts.add(places.hostList.data(), &holders->hosts)) {
    return false;
  }
  holders->processes = places.processes;
  holders->hostCount = places.hostCount;
  return true;
}

// Whether the groups' `values` differ, a value absent from some groups
// included.
bool valuesDiffer(const Comparison& c) {
  // Comparing with group 0 suffices: if no group differs from it, no two differ. A single group
  // never differs.
  for (std::size_t g = 1; g < c.groups.size(); ++g) {
    if (!sameValue(c.values[0], c.values[g])) return true;
  }
  return false;
}

// Adds a finding with one holder per distinct value of the groups' `values`;
// with `ignoreAbsent`, groups without a value are not listed.
bool addFinding(Comparison* c, FindingKind kind, Severity severity, const char* name, int scope,
                bool ignoreAbsent) {
  JobReport* report = c->report;
  // The finding's holders start at the current end of `report->holders` and are pushed one after
  // another, so the first position and the count locate them. Nothing else may push holders in
  // between.
  Finding finding{kind, severity, 0, scope, report->holders.size(), 0};
  if (!report->texts.add(name, &finding.name)) return false;
  // There are at most as many holders as groups, so their numbers stay below this value.
  const std::size_t none = c->groups.size();
  for (std::size_t g = 0; g < c->groups.size(); ++g) c->holderOf[g] = none;
  // Takes the groups by lowest rank; each one still without a holder opens the next and collects
  // later groups with its value. Values x, y, x give holder 0 to the first and third group and
  // holder 1 to the second.
  for (std::size_t i = 0; i < c->order.size(); ++i) {
    const std::size_t g = c->order[i];
    if (c->holderOf[g] != none || (ignoreAbsent && c->values[g] == nullptr)) continue;
    const std::size_t holder = finding.holderCount++;
    // Starting at `i` misses nothing: earlier groups have a holder already or were skipped as
    // absent.
    for (std::size_t j = i; j < c->order.size(); ++j) {
      const std::size_t other = c->order[j];
      if (c->holderOf[other] == none && sameValue(c->values[g], c->values[other])) {
        c->holderOf[other] = holder;
      }
    }
    // The flag tells an absent value from an empty one, as both store "" as their text.
    ValueHolders holders{0, c->values[g] == nullptr, 0, 0, 0, 0};
    if (!report->texts.add(c->values[g] != nullptr ? c->values[g] : "", &holders.value) ||
        !describeHolder(c, holder, &holders) || !report->holders.push(holders)) {
      return false;
    }
  }
  // The severity is the index, so COUNT_OF_SEVERITY must follow the enum when that changes.
  ++(report->*COUNT_OF_SEVERITY[static_cast<int>(severity)]);
  return report->findings.push(finding);
}

bool compareLibraries(Comparison* c) {
  for (std::size_t g = 0; g < c->groups.size(); ++g) {
    c->values[g] = c->readings[g]->texts.at(c->readings[g]->library);
  }
  // The version line reported for the job is that of the group with the lowest rank.
  const ProcessReadings& first = *c->readings[c->order[0]];
  if (!c->report->texts.add(first.texts.at(first.library), &c->report->library)) return false;
  c->report->libraries = 1;
  // Counts a version where it first appears in the order: x, y, x makes 2.
  for (std::size_t i = 1; i < c->order.size(); ++i) {
    bool seenBefore = false;
    for (std::size_t j = 0; j < i && !seenBefore; ++j) {
      seenBefore = sameValue(c->values[c->order[i]], c->values[c->order[j]]);
    }
    if (!seenBefore) ++c->report->libraries;
  }
  if (c->report->libraries == 1) return true;
  return addFinding(c, FindingKind::LIBRARY, Severity::ERROR, "", 0, false);
}

// Unlike the other comparisons this one does not ask whether the groups differ: a failure shared
// by the whole job is still a finding. Groups that read everything become null and are left out of
// its holders.
bool compareFailures(Comparison* c) {
  bool any = false;
  for (std::size_t g = 0; g < c->groups.size(); ++g) {
    const char* failure = c->readings[g]->texts.at(c->readings[g]->failure);
    c->values[g] = failure[0] != '\0' ? failure : nullptr;
    any = any || c->values[g] != nullptr;
  }
  if (!any) return true;
  return addFinding(c, FindingKind::FAILURE, Severity::ERROR, "", 0, true);
}

// The lowest name at the groups' positions `next` in their lists, or null
// when every list is done.
template <typename T>
const char* lowestName(const Comparison& c, Array<T> ProcessReadings::*list,
                       const Array<std::size_t>& next) {
  const char* name = nullptr;
  for (std::size_t g = 0; g < c.groups.size(); ++g) {
    const ProcessReadings& r = *c.readings[g];
    if (next[g] == (r.*list).size()) continue;
    // Relies on each list being sorted with each name once, as sortReadings leaves it; otherwise a
    // name could be handed out twice or its entries missed.
    const char* candidate = r.texts.at((r.*list)[next[g]].name);
    if (name == nullptr || std::strcmp(candidate, name) < 0) name = candidate;
  }
  return name;
}

// Walks the groups' sorted lists of `T` by name at once, and hands each name
// to `compare` with the groups' entries for it (null where absent).
template <typename T, typename Compare>
bool walkByName(Comparison* c, Array<T> ProcessReadings::*list, Compare compare) {
  const std::size_t count = c->groups.size();
  Array<std::size_t> next;
  Array<const T*> entries;
  if (!next.resize(count) || !entries.resize(count)) return false;
  for (const char* name = lowestName(*c, list, next); name != nullptr;
       name = lowestName(*c, list, next)) {
    // `name` points into one group's texts, which stay unchanged during the walk.
    for (std::size_t g = 0; g < count; ++g) {
      const Array<T>& items = (*c->readings[g]).*list;
      const bool here = next[g] < items.size() &&
                        std::strcmp(c->readings[g]->texts.at(items[next[g]].name), name) == 0;
      entries[g] = here ? &items[next[g]] : nullptr;
    }
    if (!compare(name, entries)) return false;
    // Moves on just the groups that had the name. The lowest name came from at least one list, so
    // each round advances and the walk ends. Lists a, c and b, c are visited as a, b, c.
    for (std::size_t g = 0; g < count; ++g) {
      if (entries[g] != nullptr) ++next[g];
    }
  }
  return true;
}

// The callback returns true to go on with the next name, also when there is nothing to report;
// false means that storing a finding failed.
bool compareVariables(Comparison* c) {
  return walkByName(c, &ProcessReadings::variables,
                    [&](const char* name, const Array<const VariableReading*>& entries) {
                      // One unstable reading in one group takes the variable out of the comparison
                      // for the whole job.
                      bool unstable = false;
                      int scope = 0;
                      bool haveScope = false;
                      for (std::size_t g = 0; g < c->groups.size(); ++g) {
                        const VariableReading* v = entries[g];
                        c->values[g] = v != nullptr ? c->readings[g]->texts.at(v->value) : nullptr;
                        if (v != nullptr) unstable = unstable || (v->flags & READING_UNSTABLE) != 0;
                      }
                      // Should the groups disagree on the scope, the one with the lowest rank that
                      // has the variable decides, whatever order the groups arrived in.
                      for (const std::size_t g : c->order) {
                        if (entries[g] != nullptr && !haveScope) {
                          scope = entries[g]->scope;
                          haveScope = true;
                        }
                      }
                      // Counted apart, so `variables` holds the number actually compared.
                      if (unstable) {
                        ++c->report->unstable;
                        return true;
                      }
                      ++c->report->variables;
                      if (!valuesDiffer(*c)) return true;
                      // A variable missing from some groups counts as a difference, and those
                      // groups get a holder of their own. The scope decides whether it is an error
                      // or a note.
                      return addFinding(c, FindingKind::VARIABLE,
                                        isEqualityScope(scope) ? Severity::ERROR : Severity::NOTE,
                                        name, scope, false);
                    });
}

bool compareSettings(Comparison* c) {
  return walkByName(c, &ProcessReadings::settings,
                    [&](const char* name, const Array<const SettingReading*>& entries) {
                      for (std::size_t g = 0; g < c->groups.size(); ++g) {
                        const SettingReading* s = entries[g];
                        c->values[g] = s != nullptr ? c->readings[g]->texts.at(s->value) : nullptr;
                      }
                      ++c->report->settings;
                      if (!valuesDiffer(*c)) return true;
                      // A setting that differs is recorded as a cause, never as an error, and has
                      // no scope to pass.
                      return addFinding(c, FindingKind::SETTING, Severity::CAUSE, name, 0, false);
                    });
}

}  // namespace

bool compareGroups(const JobSummary& summary, const Array<SummaryGroup>& groups,
                   const ProcessReadings* const* readings, JobReport* report) {
  Comparison c{summary, groups, readings, report, {}, {}, {}};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!c.order.push(g) || !c.values.push(nullptr) || !c.holderOf.push(0)) return false;
  }
  std::sort(c.order.begin(), c.order.end(), [&](std::size_t a, std::size_t b) {
    return groups[a].representative < groups[b].representative;
  });
  // Joined before counting, so a rank appearing in several cells counts once.
  Array<RankRange> everyone;
  for (const SummaryCell& cell : summary.cells) {
    if (!everyone.push(cell.ranks)) return false;
  }
  coalesceRanges(&everyone);
  report->processes = rankCount(everyone);
  report->hosts = summary.hosts.size();
  report->groups = groups.size();
  // Has to come before compareLibraries, which reads `order[0]`. The totals are already filled in.
  if (groups.empty()) return true;
  // This order is also the order of the findings in the report; within variables and settings they
  // follow by name.
  return compareLibraries(&c) && compareFailures(&c) && compareVariables(&c) && compareSettings(&c);
}
