// The verdicts are those of a real MPI_Init of Open MPI 4.1 with each
// selection set.
#include "nevi_info/family/verdict/components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The btl framework's components as Open MPI declares them: version
// variables and categories, among others that show no component.
Components btlComponents() {
  // Zeroed because addComponent reads the count before it writes the first name.
  Components components{};
  for (const char* name :
       {"btl", "btl_base_verbose", "btl_tcp_major_version", "btl_tcp_eager_limit",
        "btl_self_major_version", "btl_vader_minor_version", "btl_vader_major_version",
        "pml_ob1_major_version", "btl_tcp_major_version", "btlx_tcp_major_version",
        "btl__major_version"}) {
    // Of these names only the major version variables of tcp, self and vader add a component. The
    // second btl_tcp_major_version is a duplicate, btlx and pml are other frameworks, and
    // btl__major_version has nothing between the framework and the suffix.
    considerComponentVariable(&components, "btl", name);
  }
  // The components the categories showed once, as their version variables.
  for (const char* name : {"btl_ofi_major_version", "btl_openib_major_version",
                           "btl_tcp_minor_version", "pml_ob1_major_version", "btl_sm",
                           "_btl_x_major_version"}) {
    // Adds ofi and openib to the three already there. A minor version or a bare "btl_sm" shows no
    // component, and "_btl_x_major_version" does not start with the framework.
    considerComponentVariable(&components, "btl", name);
  }
  return components;
}

TEST(Components, AreReadFromVersionVariables) {
  const Components components = btlComponents();
  // Each row of the array becomes a string up to its terminator. Comparing vectors also checks
  // that components stay in the order in which they were first seen.
  std::vector<std::string> names(components.names, components.names + components.count);
  EXPECT_EQ(names, (std::vector<std::string>{"tcp", "self", "vader", "ofi", "openib"}));
}

// Only the framework in front and the version suffix at the end are cut, so every '_' between them
// belongs to the component.
TEST(Components, ComponentsWithUnderscoresKeepThem) {
  Components fcoll{};
  considerComponentVariable(&fcoll, "fcoll", "fcoll_dynamic_gen2_major_version");
  considerComponentVariable(&fcoll, "fcoll", "fcoll_two_phase_major_version");
  ASSERT_EQ(fcoll.count, 2);
  EXPECT_STREQ(fcoll.names[0], "dynamic_gen2");
  EXPECT_STREQ(fcoll.names[1], "two_phase");
  Components errmgr{};
  considerComponentVariable(&errmgr, "errmgr", "errmgr_default_hnp_major_version");
  ASSERT_EQ(errmgr.count, 1);
  EXPECT_STREQ(errmgr.names[0], "default_hnp");
}

TEST(Components, FrameworkVariablesAreKnownByTheirDescription) {
  const char* const btl =
      "Default selection set of components for the btl framework (<none> means use all components "
      "that can be found)";
  EXPECT_TRUE(isFrameworkVariable("btl", btl));
  EXPECT_FALSE(isFrameworkVariable("bt", btl));
  EXPECT_FALSE(isFrameworkVariable("pml", btl));
  EXPECT_FALSE(isFrameworkVariable("btl_tcp_eager_limit", "Maximum size of an eager message"));
  EXPECT_FALSE(isFrameworkVariable("", btl));
}

TEST(Components, SelectionsAreJudgedAsTheLibraryReadsThem) {
  const Components components = btlComponents();
  // "Self" and " tcp" are unknown because case and blanks count. With "^tcpp" the status is FINE,
  // yet the item and its suggestion are still filled in. Of two unknown names, as in
  // "^uct,openib,ofi" were openib missing too, the first would be kept.
  const struct {
    const char* text;
    ComponentListStatus status;
    std::string item;       // the name at fault, or the unknown excluded one
    std::string suggested;  // the first suggestion
  } rows[] = {
      {"self,vader,tcp", ComponentListStatus::FINE, "", ""},
      {"self,vader,tcpp", ComponentListStatus::UNKNOWN_COMPONENT, "tcpp", "tcp"},
      {"Self,tcp", ComponentListStatus::UNKNOWN_COMPONENT, "Self", "self"},
      {"self, tcp", ComponentListStatus::UNKNOWN_COMPONENT, " tcp", "tcp"},
      {"self,uct,ofi", ComponentListStatus::UNKNOWN_COMPONENT, "uct", ""},
      {"^tcpp", ComponentListStatus::FINE, "tcpp", "tcp"},
      {"^uct,openib,ofi", ComponentListStatus::FINE, "uct", ""},
      {"^tcp", ComponentListStatus::FINE, "", ""},
      {"self,,tcp,", ComponentListStatus::FINE, "", ""},
      {"tcp,self,tcp", ComponentListStatus::FINE, "", ""},
      {"", ComponentListStatus::FINE, "", ""},
      {"^", ComponentListStatus::FINE, "", ""},
      {"self,tcp,^vader", ComponentListStatus::MISPLACED_NEGATION, "^", ""},
      {"^tcp,^vader", ComponentListStatus::MISPLACED_NEGATION, "^", ""},
      {" ^tcp", ComponentListStatus::MISPLACED_NEGATION, "^", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("'") + row.text + "'");
    // Left unset on purpose: judgeComponentList resets the whole verdict before it fills it.
    ComponentListVerdict verdict;
    judgeComponentList(row.text, components, &verdict);
    EXPECT_EQ(verdict.status, row.status);
    // Holds for "^tcp,^vader" too, since the exclusion is noted before the second '^' is found.
    EXPECT_EQ(verdict.exclusion, row.text[0] == '^');
    EXPECT_EQ(verdict.item != nullptr ? std::string(verdict.item, verdict.itemLength) : "",
              row.item);
    // A misplaced '^' sets the item but returns before suggestions are started, so its rows expect
    // none.
    EXPECT_EQ(verdict.item != nullptr && verdict.suggestions.count > 0
                  ? verdict.suggestions.names[0]
                  : "",
              row.suggested);
  }
}

// Exclusion lists are covered as well: without components even "^ob2" cannot be told harmless from
// known.
TEST(Components, WithoutKnownComponentsNothingCanBeSaid) {
  const Components none{};
  for (const char* text : {"ob2", "^ob2", "ob1,cm"}) {
    SCOPED_TRACE(text);
    ComponentListVerdict verdict;
    judgeComponentList(text, none, &verdict);
    EXPECT_EQ(verdict.status, ComponentListStatus::COMPONENTS_UNKNOWN);
  }
  ComponentListVerdict verdict;
  // An empty selection names nothing to look up, so it needs no components to be judged.
  judgeComponentList("", none, &verdict);
  EXPECT_EQ(verdict.status, ComponentListStatus::FINE);
}

}  // namespace
