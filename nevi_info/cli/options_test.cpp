#include "nevi_info/cli/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/captured_stream.h"

namespace {

struct ParseCase {
  std::vector<const char*> args;  // after the program name
  int rc;
  int showHelp = 0;
  int level = 0;
  const char* variable = nullptr;
  const char* format = nullptr;
  const char* category = nullptr;
};

using Messages = nevi_test::CapturedStream;

InfoOptions parse(const std::vector<const char*>& args, int* rc, std::string* messages = nullptr) {
  std::vector<const char*> argv{"nevi_info"};
  argv.insert(argv.end(), args.begin(), args.end());
  InfoOptions options;
  // Garbage in the record must not survive: every field is reset.
  std::memset(&options, 'x', sizeof options);
  Messages err;
  *rc = parseArguments(static_cast<int>(argv.size()), argv.data(), &options, err.stream());
  if (messages != nullptr) *messages = err.text();
  return options;
}

class ParseArguments : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseArguments, FillsOptions) {
  const ParseCase& c = GetParam();
  int rc = 0;
  const InfoOptions options = parse(c.args, &rc);
  EXPECT_EQ(rc, c.rc);
  if (c.rc != 0) return;
  EXPECT_EQ(options.showHelp, c.showHelp);
  EXPECT_EQ(options.verbosityLevel, c.level);
  EXPECT_STREQ(options.variableName, c.variable);
  EXPECT_STREQ(options.outputFormat, c.format);
  EXPECT_STREQ(options.categoryName, c.category);
}

const ParseCase PARSE_CASES[] = {
    {{}, 0, 0, 1, "none", "short", "none"},
    {{"-e"}, 0, 0, 5, "none", "short", "none"},
    {{"-expert"}, 0, 0, 5, "none", "short", "none"},
    {{"-a"}, 0, 0, 1, "none", "full", "none"},
    {{"-all", "-e"}, 0, 0, 5, "none", "full", "none"},
    {{"-e", "-a"}, 0, 0, 5, "none", "full", "none"},
    {{"-v"}, 0, 0, 1, "none", "list", "none"},
    {{"-v", "NAME"}, 0, 0, 5, "NAME", "list", "none"},
    {{"-variable", "NAME"}, 0, 0, 5, "NAME", "list", "none"},
    {{"-v", "NAME", "-v"}, 0, 0, 5, "none", "list", "none"},
    {{"-v", "-e"}, 0, 0, 5, "none", "list", "none"},
    {{"-v", "A", "-v", "B"}, 0, 0, 5, "B", "list", "none"},
    {{"-v", "NAME", "-a"}, 0, 0, 5, "NAME", "full", "none"},
    {{"-v", ""}, 0, 0, 5, "", "list", "none"},
    {{"-v", "none"}, 0, 0, 5, "none", "list", "none"},
    {{"-c"}, 0, 0, 1, "none", "list", "categories"},
    {{"-c", "-a"}, 0, 0, 1, "none", "full", "categories"},
    {{"-c", "NAME"}, 0, 0, 1, "none", "list", "NAME"},
    {{"-category", "NAME", "-a"}, 0, 0, 1, "none", "full", "NAME"},
    {{"-a", "-c", "NAME"}, 0, 0, 1, "none", "list", "NAME"},
    {{"-v", "X", "-c", "Y"}, 0, 0, 5, "X", "list", "Y"},
    {{"-v", "X", "-c"}, 0, 0, 5, "X", "list", "categories"},
    {{"-c", "A", "-c"}, 0, 0, 1, "none", "list", "categories"},
    {{"-c", "none"}, 0, 0, 1, "none", "list", "none"},
    {{"-c", "categories"}, 0, 0, 1, "none", "list", "categories"},
    {{"-h"}, 0, 1, 1, "none", "short", "none"},
    {{"-help", "-a"}, 0, 1, 1, "none", "full", "none"},
    {{"-v", "MY-NAME"}, -1},
    {{"-c", "a-b"}, -1},
    {{"-h", "-q"}, -1},
    {{"-q", "-h"}, -1},
    {{"--help"}, -1},
    {{"-V"}, -1},
    {{"-all=1"}, -1},
    {{""}, -1},
    {{"-a", "stray"}, -1},
};

INSTANTIATE_TEST_SUITE_P(Table, ParseArguments, testing::ValuesIn(PARSE_CASES));

TEST(ParseArguments, NamesTheRejectedArgumentAndStops) {
  int rc = 0;
  std::string messages;
  parse({"-a", "-x", "-y"}, &rc, &messages);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(messages, "Unrecognized command line argument \"-x\"\n");
}

TEST(ParseArguments, ValuesUpTo511CharactersFitAndLongerOnesAreRefused) {
  for (const char* option : {"-v", "-variable", "-c", "-category"}) {
    const std::string fits(511, 'n');
    int rc = 0;
    InfoOptions options = parse({option, fits.c_str()}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(
        std::string(option).substr(0, 2) == "-v" ? options.variableName : options.categoryName,
        fits);

    const std::string tooLong(512, 'n');
    std::string messages;
    parse({option, tooLong.c_str()}, &rc, &messages);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(messages,
              "Value of option \"" + std::string(option) + "\" is longer than 511 characters\n");
  }
}

TEST(PrintUsage, KeepsTheFirstLinesAndListsTheNewOptionsAfterThem) {
  Messages err;
  printUsage(err.stream());
  const std::string text = err.text();
  const std::string first =
      "Usage: nevi_info [options] [parameters]\n"
      "[-a|-all] to show all NEVI variables \n"
      "[-h|-help] to show this message \n"
      "[-v|-variable] [variable name] to show all variables or variable description by "
      "its name\n"
      "[-c|-category] [category name] to show all categories or variables in category "
      "with such name\n"
      "[-e|-expert] to show expert variables\n";
  ASSERT_EQ(text.substr(0, first.size()), first);
  const std::string rest = text.substr(first.size());
  for (const char* option :
       {"\n[-values] ", "\n[-find] [word] ", "\n[-check] ", "\n[-json] ", "\n[-version] "}) {
    EXPECT_NE(("\n" + rest).find(option), std::string::npos) << option;
  }
}

}  // namespace
