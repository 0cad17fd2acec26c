/*
 * Turns a failure in a JSON document into something a person can find: placeOf converts a byte
 * offset to a line and column, and expectedText puts the parser's error code into words. Both
 * readers use the pair to fill a SnapshotError.
 */
#include <cstdio>

#include "nevi_info/model/snapshot/snapshot.h"
#include "rapidjson_setup.h"

void placeOf(const char* data, std::size_t size, std::size_t offset, SnapshotError* error) {
  // An offset past the end is reported as the end, which keeps the scan within the data.
  if (offset > size) offset = size;
  error->line = 1;
  error->column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (data[i] == '\n') {
      ++error->line;
      error->column = 1;
    } else {
      ++error->column;
    }
  }
}

// What the reader expected where the text stopped being JSON.
const char* expectedText(rapidjson::ParseErrorCode code) {
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
      return "expected a JSON document, found none";
    case rapidjson::kParseErrorDocumentRootNotSingular:
      return "expected the end of the document";
    case rapidjson::kParseErrorObjectMissName:
      return "expected a member's name in double quotes";
    case rapidjson::kParseErrorObjectMissColon:
      return "expected ':' after a member's name";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return "expected ',' or '}' after a member";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return "expected ',' or ']' after an element";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      return "expected four hexadecimal digits after \\u";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      return "expected a low surrogate after a high one";
    case rapidjson::kParseErrorStringEscapeInvalid:
      return "expected a known escape after \\";
    case rapidjson::kParseErrorStringMissQuotationMark:
      return "expected '\"' to end the text";
    case rapidjson::kParseErrorStringInvalidEncoding:
      return "expected UTF-8 text";
    case rapidjson::kParseErrorNumberTooBig:
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
      return "expected a number";
    // Also takes the code for a parse stopped by the handler, but the readers use the handler's
    // own message then.
    default:
      return "expected a value";
  }
}
