#pragma once

// C-escape notation for test data: fixtures and expected outputs must be able
// to hold any byte (NUL, control characters, bytes above 0x7f) while staying
// readable text files.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nevi_test {

/// Thrown for malformed escapes or quoting; the message says what and where
/// in the line, so a caller only adds the file and line number.
struct EscapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// One word of a tokenised line. A word may mix bare characters and quoted
/// parts with no blank between them (X="1 " is one word, X=1 plus a blank);
/// `quoted` tells whether any part was quoted, so "" is an empty word and a
/// quoted "MPI_INT" can be told apart from the bare keyword.
struct Token {
  std::string text;
  bool quoted = false;
};

/// Decodes the quoted string whose opening '"' is at text[pos]; on return pos
/// is just past the closing '"'. Escapes: \n \t \r \\ \" \' \0 and \xNN (two
/// hex digits).
std::string parseQuoted(std::string_view text, size_t& pos);

/// Splits a line into words at blanks and tabs, decoding quoted parts.
std::vector<Token> tokenize(std::string_view line);

/// Makes every byte visible: printable ASCII stays, a backslash becomes \\,
/// newline \n, tab \t, carriage return \r, every other byte \xNN.
std::string visibleEscapes(std::string_view bytes);

}  // namespace nevi_test
