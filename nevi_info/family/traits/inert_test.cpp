// The facts of never-read variables, as MPICH 4.0.2 and Open MPI 4.1.4
// show them; the conditions read from descriptions the libraries declare.
#include "nevi_info/family/traits/inert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "nevi_info/family/verdict/gates.h"

namespace {

// The device is what follows the "MPICH Device:" label, with its tab or blank skipped, up to the
// line's end or the end of the text. The second text shows that neither a line break after it nor
// other lines around it are needed.
TEST(Devices, TheVersionTextNamesTheDeviceBuilt) {
  char device[16];
  EXPECT_TRUE(deviceOfVersion("MPICH Version:\t4.0.2\nMPICH Device:\tch4:ucx\nMPICH CC:\tgcc\n",
                              device, sizeof device));
  EXPECT_STREQ(device, "ch4:ucx");
  EXPECT_TRUE(deviceOfVersion("MPICH Device: ch3:nemesis", device, sizeof device));
  EXPECT_STREQ(device, "ch3:nemesis");
  // A size of 8 holds seven characters and the terminator, so the long name is cut to "ch3:nem"
  // and the call still succeeds: a cut name is not reported as a failure.
  EXPECT_TRUE(deviceOfVersion("MPICH Device:\tch3:nemesis-with-a-long-name", device, 8));
  EXPECT_STREQ(device, "ch3:nem");
  // A label with only blanks before the line break names no device, just as a text without the
  // label.
  EXPECT_FALSE(deviceOfVersion("MPICH Device:\t\n", device, sizeof device));
  EXPECT_FALSE(deviceOfVersion("Open MPI v4.1.4", device, sizeof device));
}

// A module without a colon, "ch4", matches every device listed here that has it before the colon;
// one with a colon must equal the whole device. "ch4:ucxx" against "ch4:ucx" shows that a shared
// beginning is not enough.
TEST(Devices, AModuleIsBuiltWhenTheDeviceIsItOrHoldsIt) {
  const struct {
    const char* device;
    const char* module;
    bool built;
  } cases[] = {
      {"ch4:ucx", "ch4", true},     {"ch4:ucx", "ch4:ucx", true},  {"ch4:ucx", "ch4:ofi", false},
      {"ch4:ucx", "ch3", false},    {"ch4:ucx", "ch3:nemesis", false},
      {"ch3:nemesis", "ch3", true}, {"ch3:nemesis", "ch3:nemesis", true},
      {"ch3:sock", "ch3:nemesis", false}, {"ch4:ucxx", "ch4:ucx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(moduleBuilt(c.device, c.module), c.built) << c.device << " " << c.module;
  }
  // The table's length comes back through `count`. Collecting the names in a set makes the check
  // independent of the table's order.
  int count = 0;
  const DeviceCategory* categories = deviceCategories(&count);
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) names.insert(categories[i].category);
  EXPECT_EQ(names, (std::set<std::string>{"CH3", "NEMESIS", "CH4", "CH4_OFI", "CH4_UCX"}));
}

TEST(Devices, TheirVariablesReadElsewhereAreNeverInert) {
  // Both builds have the device ch4:ucx and differ in the configure line: only the second has
  // --with-hcoll. That alone turns MPIR_CVAR_CH3_ENABLE_HCOLL from unread to read in the rows
  // below, while the eager size stays unread even there.
  const char* debian = "MPICH Device:\tch4:ucx\nMPICH configure:\t--with-device=ch4:ucx --with-pm=hydra\n";
  const char* hcoll = "MPICH Device:\tch4:ucx\nMPICH configure:\t--with-device=ch4:ucx --with-hcoll=/opt\n";
  // The last two rows pin down exact names: the port range without its MPIR_CVAR_CH3_ beginning,
  // or with "_X" added, is not taken for the variable that is read.
  const struct {
    const char* name;
    const char* version;
    bool read;
  } cases[] = {
      {"MPIR_CVAR_CH3_PORT_RANGE", debian, true},
      {"MPIR_CVAR_CH3_INTERFACE_HOSTNAME", debian, true},
      {"MPIR_CVAR_NEMESIS_TCP_NETWORK_IFACE", debian, true},
      {"MPIR_CVAR_CH3_ENABLE_HCOLL", debian, false},
      {"MPIR_CVAR_CH3_ENABLE_HCOLL", hcoll, true},
      {"MPIR_CVAR_CH3_EAGER_MAX_MSG_SIZE", hcoll, false},
      {"MPICH_PORT_RANGE", debian, false},
      {"MPIR_CVAR_CH3_PORT_RANGE_X", debian, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readOutsideDevices(c.name, c.version), c.read) << c.name;
  }
}

// A '^' list leaves out what it names, a plain list what it does not name. A list that names
// nothing, "" or "^", leaves nothing out, and a trailing comma changes nothing. Items are compared
// whole: "tcpx" does not keep "tcp" in, nor "ob1" keep "ob".
TEST(Selections, LeaveOutWhatTheyExcludeOrDoNotList) {
  const struct {
    const char* selection;
    const char* component;
    bool out;
  } cases[] = {
      {"^ucx", "ucx", true},          {"^ucx", "ob1", false},        {"^ucx,pt2pt", "pt2pt", true},
      {"^uct,openib,ofi", "tcp", false}, {"self,vader", "tcp", true}, {"self,vader", "vader", false},
      {"", "tcp", false},             {"^", "tcp", false},           {"tcp,", "tcp", false},
      {"self,tcpx", "tcp", true},     {"ob1", "ob", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selectionLeavesOut(c.selection, c.component, std::strlen(c.component)), c.out)
        << c.selection << " " << c.component;
  }
}

// Stands in for the library's lookup of declared names. `context` must point to a
// std::set<std::string>, since the cast cannot check it. The name comes with a length because it
// can be a slice of a longer text, as in readGate, where no terminator follows it.
bool inSet(const char* name, size_t length, const void* context) {
  return static_cast<const std::set<std::string>*>(context)->count(std::string(name, length)) > 0;
}

TEST(Selections, AVariableBelongsToAComponentItsNameStartsWith) {
  // One set answers both lookups, so it holds frameworks ("btl") beside framework and component
  // pairs ("btl_tcp"). "opal_common_ucx" is there without "opal", and its variable therefore
  // belongs to no component; "btl_base" is absent, so neither does btl_base_verbose.
  std::set<std::string> names = {"btl", "pml", "btl_tcp", "pml_ucx", "opal_common_ucx"};
  const struct {
    const char* variable;
    const char* component;  // empty: none
  } cases[] = {{"btl_tcp_eager_limit", "tcp"}, {"pml_ucx_tls", "ucx"},
               {"btl_base_verbose", ""},       {"btl_tcp", ""},
               {"opal_common_ucx_tls", ""},    {"btlx_tcp_eager_limit", ""}};
  for (const auto& c : cases) {
    ComponentOf found{};
    const bool belongs = componentOfVariable(c.variable, inSet, inSet, &names, &found);
    // The result is a place within the variable's name: for btl_tcp_eager_limit, start 4 and
    // length 3 give "tcp". `found` is read only on success.
    EXPECT_EQ(belongs ? std::string(c.variable + found.componentStart, found.componentLength)
                      : std::string(),
              c.component)
        << c.variable;
  }
}

struct GateCase {
  const char* description;
  const char* variable;  // empty: nothing is read
  const char* value;
  bool mustHold;
};

TEST(Gates, OneRuleReadsTheConditionsOfBothLibraries) {
  // "keepalive_time_x" is declared but "keepalive_time" is not: a name must match whole, not as
  // the beginning of a declared one.
  std::set<std::string> names = {"coll_tuned_use_dynamic_rules", "MPIR_CVAR_DEVICE_COLLECTIVES",
                                 "mpi_have_sparse_group_storage", "keepalive_time_x", "mpi_x"};
  // The rows that read nothing each break one step or more: a comparison in place of " is ", an
  // undeclared name, a text that ends before the value, a lead inside a longer word, a quote that
  // is never closed.
  const GateCase cases[] = {
      {"0 ignore, 1 basic linear. Only relevant if coll_tuned_use_dynamic_rules is true.",
       "coll_tuned_use_dynamic_rules", "true", true},
      {"This CVAR is only used when MPIR_CVAR_DEVICE_COLLECTIVES is set to \"percoll\".  If set",
       "MPIR_CVAR_DEVICE_COLLECTIVES", "percoll", true},
      {"storage formats (only relevant if mpi_have_sparse_group_storage is 1)",
       "mpi_have_sparse_group_storage", "1", true},
      {"probes (ignored if mpi_x is 0)", "mpi_x", "0", false},
      {"probes (ignored if keepalive_time <= 0)", "", "", true},
      {"(must be >= 1; only relevant when the PUT flag is set)", "", "", true},
      {"only relevant if barrier_before or barrier_after is > 0", "", "", true},
      {"Only relevant if coll_tuned_use_dynamic_rules is", "", "", true},
      {"reignored if mpi_x is 0", "", "", true},
      {"Only relevant if coll_tuned_use_dynamic_rules is \"true", "", "", true},
  };
  for (const GateCase& c : cases) {
    Gate gate{};
    const bool read = readGate(c.description, inSet, &names, &gate);
    // A mismatch has to end the test here, because the checks below read through pointers that
    // readGate fills only on success.
    ASSERT_EQ(read, c.variable[0] != '\0') << c.description;
    if (!read) continue;
    EXPECT_EQ(std::string(gate.variable, gate.variableLength), c.variable);
    EXPECT_EQ(std::string(gate.value, gate.valueLength), c.value);
    EXPECT_EQ(gate.mustHold, c.mustHold);
  }
}

TEST(Gates, TheValueInEffectOpensOrShutsThem) {
  // `position` matters only for a word against a number: "percoll" at place 2 is open when "2" is
  // held and shut when "0" is, but with -1 nothing can be told. In the rows with `mustHold` false
  // the answer is turned round, so "0" held against "0" shuts the gate.
  const struct {
    const char* value;
    bool mustHold;
    const char* held;
    int position;
    GateState state;
  } cases[] = {
      {"true", true, "false", -1, GateState::SHUT},  {"true", true, "true", -1, GateState::OPEN},
      {"true", true, "1", -1, GateState::OPEN},      {"1", true, "false", -1, GateState::SHUT},
      {"0", false, "0", -1, GateState::SHUT},        {"0", false, "5", -1, GateState::OPEN},
      {"percoll", true, "2", -1, GateState::CANNOT_TELL},
      {"percoll", true, "2", 2, GateState::OPEN},    {"percoll", true, "0", 2, GateState::SHUT},
      {"percoll", true, "PerColl", -1, GateState::OPEN},
      {"percoll", true, "all", -1, GateState::SHUT}, {"16", true, "abc", -1, GateState::CANNOT_TELL},
  };
  for (const auto& c : cases) {
    // The name "x" is a filler: gateState looks only at the value, its length and `mustHold`.
    Gate gate{"x", 1, c.value, std::strlen(c.value), c.mustHold};
    EXPECT_EQ(gateState(gate, c.held, c.position), c.state) << c.value << " " << c.held;
  }
}

}  // namespace
