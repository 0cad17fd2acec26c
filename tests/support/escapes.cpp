/*
 * Converts between raw bytes and the escaped text used in test data. tokenize splits a line into
 * words and hands each quoted part to parseQuoted, which advances the shared position past the
 * closing quote. visibleEscapes goes the other way, but leaves double quotes unescaped.
 */
#include "tests/support/escapes.h"

#include <cstdio>

namespace nevi_test {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Positions are counted from 0, columns in messages from 1.
std::string at(size_t pos) { return " at column " + std::to_string(pos + 1); }

}  // namespace

std::string parseQuoted(std::string_view text, size_t& pos) {
  if (pos >= text.size() || text[pos] != '"') throw EscapeError("expected '\"'" + at(pos));
  const size_t start = pos++;
  std::string out;
  while (pos < text.size() && text[pos] != '"') {
    const char c = text[pos++];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A lone backslash at the end of the text leaves the loop and is reported as an unterminated
    // string.
    if (pos >= text.size()) break;
    const char e = text[pos++];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
      case '"':
      case '\'':
        out += e;
        break;
      case 'x': {
        const int high = pos < text.size() ? hexValue(text[pos]) : -1;
        const int low = pos + 1 < text.size() ? hexValue(text[pos + 1]) : -1;
        // pos is at the first digit, so pos - 2 is the backslash: in "\xZ1" with its quotes, that
        // is index 1, reported as column 2.
        if (high < 0 || low < 0) throw EscapeError("\\x needs two hex digits" + at(pos - 2));
        out += static_cast<char>(high * 16 + low);
        pos += 2;
        break;
      }
      default:
        throw EscapeError(std::string("unknown escape \\") + e + at(pos - 2));
    }
  }
  if (pos >= text.size()) throw EscapeError("unterminated string starting" + at(start));
  ++pos;  // the closing quote
  return out;
}

std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  size_t pos = 0;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (true) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos >= line.size()) return tokens;
    Token token;
    // A quoted part does not end the word: X="1 "Y gives the single word X=1 Y, with the blank
    // kept and quoted set.
    while (pos < line.size() && !isBlank(line[pos])) {
      if (line[pos] == '"') {
        token.text += parseQuoted(line, pos);
        token.quoted = true;
      } else {
        token.text += line[pos++];
      }
    }
    tokens.push_back(std::move(token));
  }
}

std::string visibleEscapes(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xe9 would be negative and print as ffffffe9 instead of
    // e9.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (u < 0x20 || u >= 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace nevi_test
