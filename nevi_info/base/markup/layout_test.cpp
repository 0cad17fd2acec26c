#include "nevi_info/base/markup/layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// A heap block of exactly the text's size, so that the address sanitizer
// reports any read past the NUL.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

std::string layOut(const std::string& text, int descLen) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  const auto description = exactCopy(text);
  printDescription(stream, description.get(), descLen);
  std::fclose(stream);
  std::string written(data, size);
  std::free(data);
  return written;
}

// The layout after `lead`, as an entry's head and description go out.
std::string layOutAfter(const std::string& lead, const std::string& text) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&data, &size);
  const auto description = exactCopy(text);
  printDescription(stream, lead.data(), lead.size(), description.get(),
                   static_cast<int>(text.size()) + 1);
  std::fclose(stream);
  std::string written(data, size);
  std::free(data);
  return written;
}

std::string layOut(const std::string& text) {
  return layOut(text, static_cast<int>(text.size()) + 1);
}

std::string run(int count) { return std::string(count, 'a'); }

TEST(PrintDescriptionTest, BreaksAtMarkersAndStopsAtAliasTag) {
  const struct {
    std::string description;
    std::string written;
  } cases[] = {
      {"Short text.", "\n    Short text.\n"},
      {"Selects the mode.#Values: a, b$Default is a",
       "\n    Selects the mode.\n   Values: a, b\n   Default is a\n"},
      {"Text before tag @Default:# 64\n@Verbosity:# expert",
       "\n    Text before tag \n   Default:\n    64\n\n   Verbosity:\n    expert\n"},
      {"Text @Alias:# OTHER_NAME rest", "\n    Text \n"},
      {"Use [@x] literally and [@A] stops", "\n    Use [@x] literally and [\n"},
      // The character after a marker is written without being examined.
      {"ab##cd", "\n    ab\n   #cd\n"},
      {"a@@b", "\n    a\n   @b\n"},
      {"a@#b", "\n    a\n   #b\n"},
      {"ab#@Alias stays", "\n    ab\n   @Alias stays\n"},
      {"x#[@y", "\n    x\n   [@y\n"},
      {"a[#b", "\n    a[\n   b\n"},
      {"a[$b", "\n    a[\n   b\n"},
      {"line one\nline two", "\n    line one\nline two\n"},
      // The first character is never a marker.
      {"@B at start", "\n    @B at start\n"},
      {"#abc", "\n    #abc\n"},
      {"@Alias:# X", "\n"},
      {"x", "\n    x\n"},
      {"", "\n"},
      // A marker as the last character leaves nothing to write after the break.
      {"abc#", "\n    abc\n   \n"},
      {"abc$", "\n    abc\n   \n"},
      {"abc@", "\n    abc\n   \n"},
      {"abc[@", "\n    abc[@\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(layOut(c.description), c.written);
  }
}

TEST(PrintDescriptionTest, WrapsAtSeventyFiveCharacters) {
  const struct {
    std::string description;
    std::string written;
  } cases[] = {
      {run(75), "\n    "s + run(75) + "\n"},
      {run(76), "\n    "s + run(75) + "\n   a\n"},
      {run(80), "\n    "s + run(75) + "\n   " + run(5) + "\n"},
      {run(160), "\n    "s + run(75) + "\n   " + run(75) + "\n   " + run(10) + "\n"},
      // A marker restarts the counter at 1, so its line holds 74 characters.
      {"x#"s + run(80), "\n    x\n   "s + run(74) + "\n   " + run(6) + "\n"},
      {run(74) + "#" + run(5), "\n    "s + run(74) + "\n   " + run(5) + "\n"},
      // A newline from the text counts as a character and restarts nothing.
      {run(74) + "\n" + run(10), "\n    "s + run(74) + "\n\n   " + run(10) + "\n"},
      {"x"s + run(80) + "#b" + run(80),
       "\n    x"s + run(74) + "\n   " + run(6) + "\n   b" + run(73) + "\n   " + run(7) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(layOut(c.description), c.written);
  }
}

TEST(PrintDescriptionTest, StaysWithinDescLenAndText) {
  const struct {
    std::string description;
    int descLen;
    std::string written;
  } cases[] = {
      {"abcdef", 4, "\n    abc\n"},
      // A marker at the last visited position still writes the next character.
      {"ab#cd", 4, "\n    ab\n   c\n"},
      {"ab#", 4, "\n    ab\n   \n"},
      {"abc", 2, "\n    a\n"},
      {"abc", 1, "\n"},
      {"abc", 0, "\n"},
      {"abc", -3, "\n"},
      {"abc", 1000000, "\n    abc\n"},
      {"abc#", 1000000, "\n    abc\n   \n"},
      {"@Ab", 1000000, "\n"},
      {"", 1000000, "\n    \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description + " / " + std::to_string(c.descLen));
    EXPECT_EQ(layOut(c.description, c.descLen), c.written);
  }
}

// Every prefix of a marker-dense text, with every descLen around its length:
// the NUL is never written, and the output always ends the entry.
TEST(PrintDescriptionTest, NeverWritesNulByte) {
  const std::string dense = "a#b$[@c@@#$[#@A";
  for (std::size_t length = 0; length <= dense.size(); ++length) {
    const std::string text = dense.substr(0, length);
    for (int descLen = -1; descLen <= static_cast<int>(length) + 3; ++descLen) {
      SCOPED_TRACE(text + " / " + std::to_string(descLen));
      const std::string written = layOut(text, descLen);
      EXPECT_EQ(written.find('\0'), std::string::npos);
      EXPECT_EQ(written.back(), '\n');
    }
    EXPECT_EQ(layOut(text, 1000000).find('\0'), std::string::npos);
  }
}

// A layout longer than any piece gathered at once, with stretches of every
// length around the wrap, comes out whole and in order.
TEST(PrintDescriptionTest, LongDescriptionComesOutWhole) {
  std::string description;
  std::string expected = "\n    x";
  for (int length = 1; length <= 160; ++length) {
    description += "#" + run(length);
    expected += "\n   " + run(length < 75 ? length : 74);
    for (int done = 74; done < length; done += 75)
      expected += "\n   " + run(length - done < 75 ? length - done : 75);
  }
  expected += "\n";
  EXPECT_EQ(layOut("x" + description), expected);
}

// A lead goes out first, whole and once, whatever the description holds:
// nothing, the alias tag alone, or more than is gathered at once.
TEST(PrintDescriptionTest, LeadComesFirst) {
  const std::string head = "NAME\n  MPI Datatype:\n    MPI_INT\n  Description:";
  const std::string longText = run(3000);
  for (const std::string& text : {""s, "@Alias:# OTHER"s, "Short text.#More"s, longText}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(layOutAfter(head, text), head + layOut(text));
  }
  const std::string longLead = run(2000);
  EXPECT_EQ(layOutAfter(longLead, "Text"), longLead + "\n    Text\n");
}

}  // namespace
