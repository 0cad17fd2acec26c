// The program against a library that reports what is not so: lengths that
// do not fit the text, texts that fill their buffer with no NUL, counts far
// beyond the entries it has, member lists that are negative, enormous or name
// indices it refuses. Nothing may crash or read past a buffer (the sanitizer
// build proves it), and an operation that failed never exits with 0.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <vector>

#include "tests/reliability/fake_run.h"
#include "tests/support/escapes.h"

namespace {

using nevi_reliability::FakeRun;
using nevi_reliability::joinLines;
using nevi_reliability::runFake;
using nevi_reliability::sessionFault;
using nevi_test::visibleEscapes;

constexpr int REFUSED = MPI_T_ERR_INVALID_INDEX;

std::string spaces(size_t n) { return std::string(n, ' '); }

// What printDefault writes for one default value: the value padded to 12,
// then a space.
std::string cell(const std::string& value) {
  return value + spaces(value.size() < 12 ? 12 - value.size() : 0) + " ";
}
const std::string NOT_DEFINED = cell("not defined");

// A short-table row; `written` is exactly what the default cell wrote.
std::string row(const std::string& name, const std::string& written, const std::string& type) {
  const std::string paddedName = name + spaces(name.size() < 46 ? 46 - name.size() : 0);
  const std::string paddedType = type + spaces(type.size() < 9 ? 9 - type.size() : 0);
  return " | " + paddedName + " | " + written + " | " + paddedType + " |\n";
}

const std::string HEADER =
    " | NAME" + spaces(42) + " | DEFAULT VALUE | DATA TYPE |\n " + std::string(78, '=') + "\n";

std::string listEntry(const std::string& name, const std::string& type) {
  return name + "\n  MPI Datatype:\n    " + type + "\n\n";
}

// `layout` is what follows "  Description:", newline included.
std::string fullEntry(const std::string& name, const std::string& type, const std::string& layout) {
  return name + "\n  MPI Datatype:\n    " + type + "\n  Description:" + layout;
}

// The layout of a text without markers: 75 characters a line.
std::string wrapped(const std::string& text) {
  std::string out = "\n    ";
  for (size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && i % 75 == 0) out += "\n   ";
    out += text[i];
  }
  return out + "\n";
}

const std::string STARS = std::string(80, '*') + "\n";
const std::string DASHES = std::string(80, '-') + "\n";
const std::string INDEX_HEADING =
    "Tessar MPI Library has following environment variable categories:\n";

std::string padded(const std::string& text, size_t size) {
  return text + std::string(size - text.size(), 'x');
}

std::string failedInfo(int code) {
  return "MPI_T_cvar_get_info failed with error " + std::to_string(code) + "\n";
}

struct LieCase {
  const char* name;
  std::vector<std::string> args;
  std::string catalog;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const LieCase& c, std::ostream* os) { *os << c.name; }

// One description whose Default tag's "#" is at position 14 (true descLen
// 18), reported with every kind of wrong length.
const std::string CUT_CATALOG =
    "cvar \"cut\" MPI_INT \"Text @Default:# 5\" descLen=5\n"
    "cvar \"edge\" MPI_INT \"Text @Default:# 5\" descLen=16\n"
    "cvar \"two\" MPI_INT \"Text @Default:# 5\" descLen=2\n"
    "cvar \"zero\" MPI_INT \"Text @Default:# 5\" descLen=0\n"
    "cvar \"neg\" MPI_INT \"Text @Default:# 5\" descLen=-7\n"
    "cvar \"min\" MPI_INT \"Text @Default:# 5\" descLen=-2147483648\n"
    "cvar \"huge\" MPI_INT \"Text @Default:# 5\" descLen=1073741824\n"
    "cvar \"max\" MPI_INT \"Text @Default:# 5\" descLen=2147483647\n";
const std::string WHOLE_LAYOUT = "\n    Text \n   Default:\n    5\n";

const std::string THREE_VARIABLES =
    "cvar \"alpha\" MPI_INT \"First\"\n"
    "cvar \"beta\" MPI_INT \"Second\"\n"
    "cvar \"gamma\" MPI_INT \"Third\"\n";
const std::string THREE_ENTRIES =
    listEntry("alpha", "MPI_INT") + listEntry("beta", "MPI_INT") + listEntry("gamma", "MPI_INT");

std::string coreFrame(bool heading) {
  return STARS + (heading ? "\t\tCategory core\n" : "") + DASHES + "Core settings\n" + DASHES;
}
const std::string NO_CORE = "Didn't find \"core\" category\n";

// clang-format off
const LieCase LIE_CASES[] = {
    // A variable's name length is not read: every lie prints the same.
    {"variable name lengths are not read",
     {"-v"},
     "cvar \"small\" MPI_INT \"x\" nameLen=2\n"
     "cvar \"large\" MPI_INT \"x\" nameLen=300\n"
     "cvar \"negative\" MPI_INT \"x\" nameLen=-5\n"
     "cvar \"far\" MPI_INT \"x\" nameLen=1073741824\n",
     listEntry("small", "MPI_INT") + listEntry("large", "MPI_INT") +
         listEntry("negative", "MPI_INT") + listEntry("far", "MPI_INT"),
     "", 0},
    // A category's name length is checked: a diagnostic, and the name still shown.
    {"category name lengths are diagnosed in the index",
     {"-c"},
     "category \"small\" \"\" nameLen=2\n"
     "category \"large\" \"\" nameLen=300\n"
     "category \"negative\" \"\" nameLen=-5\n"
     "category \"far\" \"\" nameLen=1073741824\n",
     INDEX_HEADING + "small\nlarge\nnegative\nfar\n",
     "Incorrect return value for nameLen = 2, should = 6\n"
     "Incorrect return value for nameLen = 300, should = 6\n"
     "Incorrect return value for nameLen = -5, should = 9\n"
     "Incorrect return value for nameLen = 1073741824, should = 4\n", 0},
    {"category name length is diagnosed in the view",
     {"-c", "core"},
     "category \"core\" \"Core settings\" nameLen=-1\n",
     coreFrame(false),
     "Incorrect return value for nameLen = -1, should = 5\n", 0},

    // A description length bounds the tag scan and the layout but never lets
    // them pass the text's end. The cell's "not defined" looks for the tag
    // text in the whole description while the scan stops at the reported
    // length, so a tag cut off leaves the cell empty: a lone space.
    {"description lengths bound the default cell",
     {},
     CUT_CATALOG,
     HEADER + row("cut", " ", "MPI_INT") + row("edge", cell("5"), "MPI_INT") +
         row("two", " ", "MPI_INT") + row("zero", " ", "MPI_INT") + row("neg", " ", "MPI_INT") +
         row("min", " ", "MPI_INT") + row("huge", cell("5"), "MPI_INT") +
         row("max", cell("5"), "MPI_INT"),
     "", 0},
    {"description lengths bound the layout",
     {"-a"},
     CUT_CATALOG,
     fullEntry("cut", "MPI_INT", "\n    Text\n") +
         fullEntry("edge", "MPI_INT", "\n    Text \n   Default:\n    \n") +
         fullEntry("two", "MPI_INT", "\n    T\n") + fullEntry("zero", "MPI_INT", "\n") +
         fullEntry("neg", "MPI_INT", "\n") + fullEntry("min", "MPI_INT", "\n") +
         fullEntry("huge", "MPI_INT", WHOLE_LAYOUT) + fullEntry("max", "MPI_INT", WHOLE_LAYOUT),
     "", 0},
    // Text after an embedded NUL is not the description, whatever its length says.
    {"description ends at an embedded NUL",
     {"-a"},
     "cvar \"alpha\" MPI_INT \"Text\\0@Alias:# OTHER @Verbosity:# hidden\"\n",
     fullEntry("alpha", "MPI_INT", "\n    Text\n"),
     "", 0},

    // Texts that fill the whole buffer with no NUL are cut to it.
    {"variable name fills its buffer",
     {"-v"},
     "cvar \"alpha\" MPI_INT \"x\" fill=name\n",
     listEntry(padded("alpha", 255), "MPI_INT"),
     "", 0},
    {"variable description fills its buffer, within its reported length",
     {"-a"},
     "cvar \"alpha\" MPI_INT \"Text\" fill=desc\n",
     fullEntry("alpha", "MPI_INT", "\n    Text\n"),
     "", 0},
    {"variable description fills its buffer, reported far longer",
     {"-a"},
     "cvar \"alpha\" MPI_INT \"Text\" fill=desc descLen=1073741824\n",
     fullEntry("alpha", "MPI_INT", wrapped(padded("Text", 2047))),
     "", 0},
    {"variable description fills its buffer in the short table",
     {},
     "cvar \"alpha\" MPI_INT \"Text\" fill=desc descLen=1073741824\n",
     HEADER + row("alpha", NOT_DEFINED, "MPI_INT"),
     "", 0},
    {"category texts fill their buffers",
     {"-c"},
     "category \"core\" \"Core settings\" fill=name fill=desc\n",
     INDEX_HEADING + padded("core", 255) + "\n",
     "Incorrect return value for nameLen = 5, should = 256\n", 0},
    {"category texts fill their buffers in the view",
     {"-c", "core"},
     "category \"core\" \"Core settings\" fill=name fill=desc\n",
     STARS + DASHES + padded("Core settings", 2047) + "\n" + DASHES,
     "Incorrect return value for nameLen = 5, should = 256\n", 0},

    // Counts beyond the entries: the walk ends at the first refused index.
    {"variable count far too large, listing",
     {"-v"},
     THREE_VARIABLES + "cvar_count 1000000\n",
     THREE_ENTRIES,
     failedInfo(REFUSED), REFUSED},
    // A tenth of that keeps the sanitizer build quick and still makes every
    // refused index count as no match.
    {"variable count far too large, lookup walks every refused index",
     {"-v", "delta"},
     THREE_VARIABLES + "cvar_count 100000\n",
     "Didn't find \"delta\" variable\n",
     "", 255},
    {"category count far too large",
     {"-c"},
     "category \"a\" \"\"\ncategory \"b\" \"\"\ncategory_count 1000000\n",
     INDEX_HEADING + "a\nb\n",
     "MPI_T_category_get_info failed with error " + std::to_string(REFUSED) + "\n", REFUSED},
    {"negative variable count lists nothing",
     {"-v"},
     THREE_VARIABLES + "cvar_count -5\n",
     "", "", 0},
    {"negative variable count finds nothing",
     {"-v", "alpha"},
     THREE_VARIABLES + "cvar_count -5\n",
     "Didn't find \"alpha\" variable\n",
     "", 255},
    {"negative category count lists nothing",
     {"-c"},
     "category \"a\" \"\"\ncategory_count -5\n",
     "", "", 0},

    // Member lists of a category.
    {"negative member count",
     {"-c", "core"},
     THREE_VARIABLES + "category \"core\" \"Core settings\" cvars=0 ncvars=-3\n",
     coreFrame(false) + NO_CORE,
     "Category reports an impossible number of variables: -3\n", 255},
    {"member count above the variables the library declares",
     {"-c", "core"},
     THREE_VARIABLES + "category \"core\" \"Core settings\" cvars=2,0 ncvars=4\n",
     coreFrame(true) + NO_CORE,
     "Category reports an impossible number of variables: 4\n", 255},
    {"enormous member count: nothing is allocated for it",
     {"-c", "core"},
     THREE_VARIABLES + "category \"core\" \"Core settings\" cvars=2,0 ncvars=2147483647\n",
     coreFrame(true) + NO_CORE,
     "Category reports an impossible number of variables: 2147483647\n", 255},
    {"member count above the members returned",
     {"-c", "core", "-a"},
     THREE_VARIABLES + "category \"core\" \"Core settings\" cvars=1 ncvars=2\n",
     coreFrame(true) + fullEntry("beta", "MPI_INT", "\n    Second\n") + NO_CORE,
     "", REFUSED},
    {"member count below the members returned",
     {"-c", "core"},
     THREE_VARIABLES + "category \"core\" \"Core settings\" cvars=1,0 ncvars=1\n",
     coreFrame(true) + listEntry("beta", "MPI_INT"),
     "", 0},
    {"member count zero with members",
     {"-c", "core"},
     THREE_VARIABLES + "category \"core\" \"Core settings\" cvars=1,0 ncvars=0\n",
     coreFrame(false),
     "", 0},
    {"member index out of range",
     {"-c", "core"},
     THREE_VARIABLES + "category \"core\" \"Core settings\" cvars=0,99,1\n",
     coreFrame(true) + listEntry("alpha", "MPI_INT") + NO_CORE,
     "", REFUSED},
    {"negative member index",
     {"-c", "core"},
     THREE_VARIABLES + "category \"core\" \"Core settings\" cvars=-5,0\n",
     coreFrame(true) + NO_CORE,
     "", REFUSED},
};
// clang-format on

class LyingLibrary : public testing::TestWithParam<LieCase> {};

TEST_P(LyingLibrary, NeitherCrashesNorPassesAFailureOff) {
  const LieCase& c = GetParam();
  const FakeRun run = runFake(c.args, c.catalog);
  EXPECT_EQ(visibleEscapes(run.result.out), visibleEscapes(c.out));
  EXPECT_EQ(run.result.err, c.err);
  EXPECT_EQ(run.result.status, c.status);
  EXPECT_EQ(sessionFault(run.calls), "") << joinLines(run.calls);
}

INSTANTIATE_TEST_SUITE_P(Lies, LyingLibrary, testing::ValuesIn(LIE_CASES));

}  // namespace
