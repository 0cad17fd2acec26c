/*
 * Checks, byte for byte, how text of any content ends up in JSON: first the repair to valid UTF-8
 * alone, then the json-c string made from a text, and last a whole document written to a stream.
 * The repair cases are rows of a table run through one helper, which supplies the output block and
 * checks the terminator. The document test writes to memory, so its output can be compared with
 * one literal.
 */
#include "nevi_info/json/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

// U+FFFD takes three bytes in UTF-8, which is where the factor in 3 * length + 1 comes from.
const std::string FFFD = "\xef\xbf\xbd";

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// validUtf8 into a heap block of exactly the promised 3 * length + 1 bytes,
// so that the address sanitizer reports a write past it.
std::string valid(const std::string& text) {
  // Three bytes \xff grow to nine, so with the terminator they fill all ten bytes; an empty text
  // still gets one byte for its NUL.
  const auto out = std::make_unique<char[]>(3 * text.size() + 1);
  const std::size_t length = validUtf8(text.data(), text.size(), out.get());
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
  EXPECT_EQ(out[length], '\0') << "not terminated after " << length << " bytes";
  return std::string(out.get(), length);
}

// Replacement goes byte by byte, not once per broken sequence: \xe2\x82 at the end gives two
// U+FFFD. Decoding resumes at the very next byte, so \xe2\xe2\x82\xac loses only its first byte
// and keeps the whole character after it.
TEST(ValidUtf8, KeepsWellFormedSequencesAndReplacesEveryOtherByte) {
  const struct {
    const char* what;
    // Strings with a length, so that the row with a NUL inside keeps the byte after it.
    std::string text, expected;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII with control bytes, DEL and NUL", "a\x01\t\x7f\0b"s, "a\x01\t\x7f\0b"s},
      {"two bytes", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"three bytes", "\xe2\x82\xac", "\xe2\x82\xac"},
      {"four bytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"U+D7FF, just below the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"U+E000, just above them", "\xee\x80\x80", "\xee\x80\x80"},
      {"U+10FFFF, the last code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"a stray continuation byte", "a\x80z", "a" + FFFD + "z"},
      {"bytes that never occur", "\xfe\xff", repeated(FFFD, 2)},
      {"lead byte followed by ASCII", "\xc3\x28", FFFD + "("},
      {"overlong two bytes", "\xc0\xaf", repeated(FFFD, 2)},
      {"overlong two bytes, the last one", "\xc1\xbf", repeated(FFFD, 2)},
      {"overlong three bytes", "\xe0\x9f\xbf", repeated(FFFD, 3)},
      {"overlong four bytes", "\xf0\x8f\xbf\xbf", repeated(FFFD, 4)},
      {"the first surrogate", "\xed\xa0\x80", repeated(FFFD, 3)},
      {"the last surrogate", "\xed\xbf\xbf", repeated(FFFD, 3)},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", repeated(FFFD, 4)},
      {"a lead byte beyond U+10FFFF", "\xf5\x80\x80\x80", repeated(FFFD, 4)},
      {"two of three bytes at the end", "a\xe2\x82", "a" + repeated(FFFD, 2)},
      {"three of four bytes at the end", "\xf0\x9f\x98", repeated(FFFD, 3)},
      {"a sequence cut by ASCII", "\xe2\x82z\xc3\xa9", repeated(FFFD, 2) + "z\xc3\xa9"},
      {"a sequence cut by a new lead byte", "\xe2\xe2\x82\xac", FFFD + "\xe2\x82\xac"},
      {"every byte replaced fills the promised room", "\xff\xff\xff", repeated(FFFD, 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(valid(c.text), c.expected) << c.what;
}

TEST(JsonText, IsNullOnlyForNoText) {
  // json-c represents JSON null as a null pointer, so an absent text stays distinct from an empty
  // one.
  EXPECT_EQ(jsonText(nullptr), nullptr);
  json_object* empty = jsonText("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(json_object_get_string(empty), "");
  json_object_put(empty);
}

// The exact bytes: indented, quotes, backslashes and control bytes escaped,
// slashes and valid UTF-8 as they are, a replaced byte as U+FFFD, one
// closing newline.
TEST(WriteJson, WritesTheDocumentIndentedWithAClosingNewline) {
  json_object* document = json_object_new_object();
  // The document takes ownership of the added value, so releasing the document at the end frees
  // both.
  json_object_object_add(document, "text", jsonText("\"a/b\\\x01\t\xc3\xa9\xff"));
  json_object_object_add(document, "none", nullptr);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(writeJson(stream, document), 0);
  // Closing the stream brings `text` and `size` up to date; the buffer stays allocated and must be
  // freed here.
  std::fclose(stream);
  EXPECT_EQ(std::string(text, size),
            "{\n  \"text\":\"\\\"a/b\\\\\\u0001\\t\xc3\xa9" + FFFD + "\",\n  \"none\":null\n}\n");
  std::free(text);
  json_object_put(document);
}

}  // namespace
