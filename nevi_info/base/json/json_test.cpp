#include "nevi_info/base/json/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

const std::string FFFD = "\xef\xbf\xbd";

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

template <typename Write>
std::string written(Write write);

// A text as the writer puts it in a document: between quotes, valid UTF-8,
// the bytes below 0x20 escaped.
std::string valid(const std::string& text) {
  std::string document =
      written([&](JsonWriter& json) { json.string(text.data(), text.size()); });
  EXPECT_GE(document.size(), 2u);
  EXPECT_EQ(document.front(), '"');
  EXPECT_EQ(document.back(), '"');
  return document.substr(1, document.size() - 2);
}

TEST(ValidUtf8, KeepsWellFormedSequencesAndReplacesEveryOtherByte) {
  const struct {
    const char* what;
    std::string text, expected;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII with control bytes, DEL and NUL", "a\x01\t\x7f\0b"s, "a\\u0001\\t\x7f\\u0000b"s},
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

template <typename Write>
std::string written(Write write) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  {
    JsonWriter json(stream);
    write(json);
  }
  std::fclose(stream);
  std::string result(text, size);
  std::free(text);
  return result;
}

// The exact bytes: members and elements separated as they come, quotes,
// backslashes and control bytes escaped, slashes and valid UTF-8 as they
// are, a replaced byte as U+FFFD, numbers in their shortest form, line
// breaks where asked for, one closing newline.
TEST(JsonWriter, WritesTheDocumentAsItGoes) {
  EXPECT_EQ(
      written([](JsonWriter& json) {
        json.beginObject();
        json.key("text");
        json.string("\"a/b\\\x01\t\xc3\xa9\xff");
        json.key("plain");
        json.string("plain / text");
        json.key("none");
        json.string(nullptr);
        json.lineBreak();
        json.key("numbers");
        json.beginArray();
        json.integer(-2);
        json.unsignedInteger(18446744073709551615ULL);
        json.real(0.1);
        json.real(0.1F, true);
        json.real(1.0 / 0.0);
        json.boolean(true);
        json.null();
        json.endArray();
        json.key("empty");
        json.beginObject();
        json.endObject();
        json.endObject();
      }),
      "{\"text\":\"\\\"a/b\\\\\\u0001\\t\xc3\xa9" + FFFD +
          "\",\"plain\":\"plain / text\",\"none\":null,\n\"numbers\":[-2,18446744073709551615,"
          "0.1,0.1,\"inf\",true,null],\"empty\":{}}\n");
}

// A text is looked at sixteen bytes at a time, the last sixteen overlapping
// those before them: one byte that needs care, wherever it stands in a text
// of any length around those stretches, comes out escaped or replaced there
// and every other byte as it is.
TEST(JsonWriter, TreatsAByteThatNeedsCareAlikeAtEveryPosition) {
  const struct {
    const char* what;
    std::string bytes, written;
  } kinds[] = {
      {"quote", "\"", "\\\""},
      {"backslash", "\\", "\\\\"},
      {"control byte", "\x1f", "\\u001f"},
      {"stray continuation byte", "\x80", FFFD},
      {"two-byte sequence", "\xc3\xa9", "\xc3\xa9"},
      {"sequence cut short", "\xe2\x82", repeated(FFFD, 2)},
  };
  for (const auto& kind : kinds) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        const std::string before(at, 'a');
        const std::string after(length - at, 'b');
        const std::string text = before + kind.bytes + after;
        EXPECT_EQ(written([&text](JsonWriter& json) { json.string(text.c_str()); }),
                  "\"" + before + kind.written + after + "\"")
            << kind.what << " after " << at << " of " << length << " bytes";
      }
    }
  }
}

}  // namespace
