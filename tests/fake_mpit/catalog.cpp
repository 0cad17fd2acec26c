#include "tests/fake_mpit/catalog.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>
#include <utility>

#include "tests/support/escapes.h"

namespace nevi_fake {
namespace {

using nevi_test::Token;

// Constant names the catalog may use for a datatype. MPI_LONG_LONG is an
// alias of MPI_LONG_LONG_INT, so the latter comes first and names the handle.
const std::vector<std::pair<std::string, MPI_Datatype>>& datatypeConstants() {
  // A vector rather than a map, because predefinedTypeName returns the first entry with a matching
  // handle and so depends on this order. The macro's # operator uses the name as written, before
  // the header's own definition of the constant is expanded, so each key is the constant's
  // spelling.
  static const std::vector<std::pair<std::string, MPI_Datatype>> table = {
#define NEVI_DATATYPE(name) {#name, name}
      NEVI_DATATYPE(MPI_DATATYPE_NULL),
      NEVI_DATATYPE(MPI_CHAR),
      NEVI_DATATYPE(MPI_SIGNED_CHAR),
      NEVI_DATATYPE(MPI_UNSIGNED_CHAR),
      NEVI_DATATYPE(MPI_BYTE),
      NEVI_DATATYPE(MPI_WCHAR),
      NEVI_DATATYPE(MPI_SHORT),
      NEVI_DATATYPE(MPI_UNSIGNED_SHORT),
      NEVI_DATATYPE(MPI_INT),
      NEVI_DATATYPE(MPI_UNSIGNED),
      NEVI_DATATYPE(MPI_LONG),
      NEVI_DATATYPE(MPI_UNSIGNED_LONG),
      NEVI_DATATYPE(MPI_LONG_LONG_INT),
      NEVI_DATATYPE(MPI_LONG_LONG),
      NEVI_DATATYPE(MPI_UNSIGNED_LONG_LONG),
      NEVI_DATATYPE(MPI_FLOAT),
      NEVI_DATATYPE(MPI_DOUBLE),
      NEVI_DATATYPE(MPI_LONG_DOUBLE),
      NEVI_DATATYPE(MPI_PACKED),
      NEVI_DATATYPE(MPI_INT8_T),
      NEVI_DATATYPE(MPI_INT16_T),
      NEVI_DATATYPE(MPI_INT32_T),
      NEVI_DATATYPE(MPI_INT64_T),
      NEVI_DATATYPE(MPI_UINT8_T),
      NEVI_DATATYPE(MPI_UINT16_T),
      NEVI_DATATYPE(MPI_UINT32_T),
      NEVI_DATATYPE(MPI_UINT64_T),
      NEVI_DATATYPE(MPI_C_BOOL),
      NEVI_DATATYPE(MPI_CXX_BOOL),
      NEVI_DATATYPE(MPI_AINT),
      NEVI_DATATYPE(MPI_OFFSET),
      NEVI_DATATYPE(MPI_COUNT),
#undef NEVI_DATATYPE
  };
  return table;
}

// Makes one table entry, from the constant's spelling to its value, for the maps below. It is
// undefined again after the last of them.
#define NEVI_CONSTANT(name) \
  { #name, name }

// Error codes a `fail` line may name instead of giving the number.
const std::map<std::string, int>& errorConstants() {
  // parseCode looks words up here. A code that is not listed can still be given as a number.
  static const std::map<std::string, int> table = {
      NEVI_CONSTANT(MPI_SUCCESS),
      NEVI_CONSTANT(MPI_ERR_ARG),
      NEVI_CONSTANT(MPI_ERR_OTHER),
      NEVI_CONSTANT(MPI_ERR_TYPE),
      NEVI_CONSTANT(MPI_T_ERR_MEMORY),
      NEVI_CONSTANT(MPI_T_ERR_NOT_INITIALIZED),
      NEVI_CONSTANT(MPI_T_ERR_CANNOT_INIT),
      NEVI_CONSTANT(MPI_T_ERR_INVALID_INDEX),
      NEVI_CONSTANT(MPI_T_ERR_INVALID_ITEM),
      NEVI_CONSTANT(MPI_T_ERR_INVALID_HANDLE),
      NEVI_CONSTANT(MPI_T_ERR_OUT_OF_HANDLES),
      NEVI_CONSTANT(MPI_T_ERR_INVALID_NAME),
      NEVI_CONSTANT(MPI_T_ERR_INVALID),
      NEVI_CONSTANT(MPI_T_ERR_NOT_SUPPORTED),
  };
  return table;
}

const std::map<std::string, int>& verbosityConstants() {
  // Like the tables after it, this one is searched by parseConstant, which takes plain numbers
  // too, so it limits only the names a catalog may use and not the values.
  static const std::map<std::string, int> table = {
      NEVI_CONSTANT(MPI_T_VERBOSITY_USER_BASIC),   NEVI_CONSTANT(MPI_T_VERBOSITY_USER_DETAIL),
      NEVI_CONSTANT(MPI_T_VERBOSITY_USER_ALL),     NEVI_CONSTANT(MPI_T_VERBOSITY_TUNER_BASIC),
      NEVI_CONSTANT(MPI_T_VERBOSITY_TUNER_DETAIL), NEVI_CONSTANT(MPI_T_VERBOSITY_TUNER_ALL),
      NEVI_CONSTANT(MPI_T_VERBOSITY_MPIDEV_BASIC), NEVI_CONSTANT(MPI_T_VERBOSITY_MPIDEV_DETAIL),
      NEVI_CONSTANT(MPI_T_VERBOSITY_MPIDEV_ALL),
  };
  return table;
}

const std::map<std::string, int>& bindingConstants() {
  static const std::map<std::string, int> table = {
      NEVI_CONSTANT(MPI_T_BIND_NO_OBJECT),    NEVI_CONSTANT(MPI_T_BIND_MPI_COMM),
      NEVI_CONSTANT(MPI_T_BIND_MPI_DATATYPE), NEVI_CONSTANT(MPI_T_BIND_MPI_ERRHANDLER),
      NEVI_CONSTANT(MPI_T_BIND_MPI_FILE),     NEVI_CONSTANT(MPI_T_BIND_MPI_GROUP),
      NEVI_CONSTANT(MPI_T_BIND_MPI_OP),       NEVI_CONSTANT(MPI_T_BIND_MPI_REQUEST),
      NEVI_CONSTANT(MPI_T_BIND_MPI_WIN),      NEVI_CONSTANT(MPI_T_BIND_MPI_MESSAGE),
      NEVI_CONSTANT(MPI_T_BIND_MPI_INFO),
  };
  return table;
}

const std::map<std::string, int>& scopeConstants() {
  static const std::map<std::string, int> table = {
      NEVI_CONSTANT(MPI_T_SCOPE_CONSTANT), NEVI_CONSTANT(MPI_T_SCOPE_READONLY),
      NEVI_CONSTANT(MPI_T_SCOPE_LOCAL),    NEVI_CONSTANT(MPI_T_SCOPE_GROUP),
      NEVI_CONSTANT(MPI_T_SCOPE_GROUP_EQ), NEVI_CONSTANT(MPI_T_SCOPE_ALL),
      NEVI_CONSTANT(MPI_T_SCOPE_ALL_EQ),
  };
  return table;
}

const std::map<std::string, int>& classConstants() {
  static const std::map<std::string, int> table = {
      NEVI_CONSTANT(MPI_T_PVAR_CLASS_STATE),         NEVI_CONSTANT(MPI_T_PVAR_CLASS_LEVEL),
      NEVI_CONSTANT(MPI_T_PVAR_CLASS_SIZE),          NEVI_CONSTANT(MPI_T_PVAR_CLASS_PERCENTAGE),
      NEVI_CONSTANT(MPI_T_PVAR_CLASS_HIGHWATERMARK), NEVI_CONSTANT(MPI_T_PVAR_CLASS_LOWWATERMARK),
      NEVI_CONSTANT(MPI_T_PVAR_CLASS_COUNTER),       NEVI_CONSTANT(MPI_T_PVAR_CLASS_AGGREGATE),
      NEVI_CONSTANT(MPI_T_PVAR_CLASS_TIMER),         NEVI_CONSTANT(MPI_T_PVAR_CLASS_GENERIC),
  };
  return table;
}

const std::map<std::string, int>& orderingConstants() {
  static const std::map<std::string, int> table = {
      NEVI_CONSTANT(MPI_T_SOURCE_ORDERED),
      NEVI_CONSTANT(MPI_T_SOURCE_UNORDERED),
  };
  return table;
}

#undef NEVI_CONSTANT

// The calls a `fail` line may name; parseFailure refuses others through isFakeCall. A call added
// here that works on an index also has to be added to takesIndex, or its failures can be declared
// only with *.
const std::vector<std::string> kCalls = {
    "MPI_T_init_thread",
    "MPI_T_finalize",
    "MPI_T_cvar_get_num",
    "MPI_T_cvar_get_info",
    "MPI_T_cvar_handle_alloc",
    "MPI_T_cvar_read",
    "MPI_T_cvar_handle_free",
    "MPI_T_enum_get_info",
    "MPI_T_enum_get_item",
    "MPI_T_category_get_num",
    "MPI_T_category_get_info",
    "MPI_T_category_get_index",
    "MPI_T_category_get_cvars",
    "MPI_T_category_get_categories",
    "MPI_Type_get_name",
    "MPI_Initialized",
    "MPI_Finalized",
    "MPI_Get_library_version",
    "MPI_Get_version",
    "MPI_T_pvar_get_num",
    "MPI_T_pvar_get_info",
    "MPI_T_event_get_num",
    "MPI_T_event_get_info",
    "MPI_T_source_get_num",
    "MPI_T_source_get_info",
    "MPI_T_category_get_pvars",
    "MPI_T_category_get_num_events",
    "MPI_T_category_get_events",
    "MPI_Info_free",
    "MPI_Init_thread",
    "MPI_Init",
    "MPI_Comm_rank",
    "MPI_Comm_size",
    "MPI_Get_processor_name",
    "MPI_Finalize",
};

// Returns the exception instead of throwing it, so that the throw stands at the caller, where the
// compiler sees that the path ends.
std::invalid_argument badWord(const std::string& word, const char* why) {
  return std::invalid_argument("'" + word + "' is " + why);
}

// Decimal or 0x hexadecimal, optionally negative; the whole word must be the
// number and its magnitude fit in 64 bits.
std::pair<bool, unsigned long long> parseMagnitude(const std::string& word) {
  // Returns the sign and the magnitude apart, so that the whole unsigned 64-bit range and negative
  // numbers share one parser: "-0x10" gives {true, 16}. A leading zero does not mean octal, so
  // "010" is ten, and a plus sign is refused.
  size_t pos = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (negative) ++pos;
  unsigned base = 10;
  if (word.compare(pos, 2, "0x") == 0 || word.compare(pos, 2, "0X") == 0) {
    base = 16;
    pos += 2;
  }
  // Catches the empty word, a lone "-" and a prefix without digits, such as "0x".
  if (pos >= word.size()) throw badWord(word, "not a number");
  unsigned long long value = 0;
  for (; pos < word.size(); ++pos) {
    const char c = word[pos];
    // 16 is at least as large as either base, so a character that none of the tests below
    // recognizes is refused. Letters count only in base 16; in a decimal word they leave this
    // value in place.
    unsigned digit = 16;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= base) throw badWord(word, "not a number");
    // Tests before multiplying, since the product could wrap unnoticed. With base 10 and digit 6,
    // a value above (ULLONG_MAX - 6) / 10 would not fit any more.
    if (value > (ULLONG_MAX - digit) / base) throw badWord(word, "out of range");
    value = value * base + digit;
  }
  return {negative, value};
}

// A number within [min, max]. Datatype handles are 32-bit patterns, so their
// callers take up to 0xffffffff, which wraps into the int handle.
long long parseNumber(const std::string& word, long long min, long long max) {
  // The range has to contain zero, as the ranges passed in this file do: a positive word is
  // compared only with max and a negative one only with min. For INT_MIN the limit is 2147483647 +
  // 1, so -2147483648 passes and -2147483649 does not. With min = 0 the only negative word
  // accepted is a zero such as "-0".
  const auto [negative, magnitude] = parseMagnitude(word);
  // -(min + 1) + 1 is min's magnitude without overflowing at LLONG_MIN.
  const unsigned long long limit = !negative ? static_cast<unsigned long long>(max)
                                   : min < 0 ? static_cast<unsigned long long>(-(min + 1)) + 1
                                             : 0;
  if (magnitude > limit) throw badWord(word, "out of range");
  // Negating the unsigned magnitude wraps instead of overflowing, so the magnitude of LLONG_MIN,
  // which has no positive long long, converts back correctly.
  return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

// Separate from parseNumber because its max may exceed LLONG_MAX, as it does for unsigned long
// long. A minus sign is accepted only before zero.
unsigned long long parseUnsigned(const std::string& word, unsigned long long max) {
  const auto [negative, magnitude] = parseMagnitude(word);
  if ((negative && magnitude != 0) || magnitude > max) throw badWord(word, "out of range");
  return magnitude;
}

// strtod does the parsing, so "inf", "nan" and exponents are accepted, and a number too large for
// a double becomes infinity instead of an error. The test for an empty word is needed because
// strtod then stops at the terminating NUL, just as it does after a complete number.
double parseReal(const std::string& word) {
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0') throw badWord(word, "not a number");
  return value;
}

int parseInt(const std::string& word) {
  return static_cast<int>(parseNumber(word, INT_MIN, INT_MAX));
}

// Tries the names first. Another word starting with MPI_ is reported as an unknown datatype, which
// says more than "not a number" would. What remains is read as a handle; going through unsigned
// makes -1 and 0xffffffff the same one.
MPI_Datatype parseDatatype(const std::string& word) {
  for (const auto& [name, handle] : datatypeConstants())
    if (name == word) return handle;
  if (word.rfind("MPI_", 0) == 0) throw std::invalid_argument("unknown datatype " + word);
  return static_cast<MPI_Datatype>(
      static_cast<unsigned>(parseNumber(word, INT_MIN, static_cast<long long>(UINT_MAX))));
}

// A constant's name from `table`, or any number, so that a test can hand out
// values no library defines.
int parseConstant(const std::string& word, const std::map<std::string, int>& table,
                  const char* what) {
  // A misspelt MPI_ name gets its own message with `what` in it, instead of falling through to the
  // number parser.
  const auto found = table.find(word);
  if (found != table.end()) return found->second;
  if (word.rfind("MPI_", 0) == 0)
    throw std::invalid_argument(std::string("unknown ") + what + " " + word);
  return parseInt(word);
}

template <typename T>
std::string bytesOf(T value) {
  // Copies the value in the machine's own byte order and size, so an int gives sizeof(int) bytes
  // that a reader can copy straight back into an int.
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The bytes MPI_T_cvar_read writes for a value of type T given as `word`.
template <typename T>
std::string encodeNumber(const std::string& word) {
  // The branch is chosen at compile time, so each T gets the parser that fits it. The integer
  // branches take T's own limits: encodeNumber<unsigned char> accepts 0 to 255 and refuses 256. A
  // float is parsed as a double and then narrowed.
  if constexpr (std::is_floating_point_v<T>) {
    return bytesOf(static_cast<T>(parseReal(word)));
  } else if constexpr (std::is_signed_v<T>) {
    return bytesOf(static_cast<T>(
        parseNumber(word, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())));
  } else {
    return bytesOf(static_cast<T>(parseUnsigned(word, std::numeric_limits<T>::max())));
  }
}

// Datatypes whose values the fake hands out, each with the C type it is
// written as. MPI_C_BOOL is a raw byte, so that any bit pattern can be given.
using Encoder = std::string (*)(const std::string&);
// The single list of numeric datatypes that can have a value: initialValue, the value= option and
// readSetting all go through it. MPI_CHAR is missing because its value is text and needs no
// encoding; those three places test for it first.
const std::map<MPI_Datatype, Encoder>& numberEncoders() {
  static const std::map<MPI_Datatype, Encoder> table = {
      {MPI_INT, encodeNumber<int>},
      {MPI_UNSIGNED, encodeNumber<unsigned>},
      {MPI_LONG, encodeNumber<long>},
      {MPI_UNSIGNED_LONG, encodeNumber<unsigned long>},
      {MPI_LONG_LONG_INT, encodeNumber<long long>},
      {MPI_UNSIGNED_LONG_LONG, encodeNumber<unsigned long long>},
      {MPI_INT32_T, encodeNumber<int32_t>},
      {MPI_UINT32_T, encodeNumber<uint32_t>},
      {MPI_INT64_T, encodeNumber<int64_t>},
      {MPI_UINT64_T, encodeNumber<uint64_t>},
      {MPI_COUNT, encodeNumber<MPI_Count>},
      {MPI_FLOAT, encodeNumber<float>},
      {MPI_DOUBLE, encodeNumber<double>},
      {MPI_C_BOOL, encodeNumber<unsigned char>},
  };
  return table;
}

// The value a variable starts with: 0, the empty text, or none for a
// datatype the fake cannot give values of.
std::optional<FakeText> initialValue(MPI_Datatype datatype) {
  // Number types encode "0" at their full width, so an MPI_INT starts as sizeof(int) zero bytes
  // and not as empty text. A result without a value later makes value= an error and readSetting
  // return nothing.
  if (datatype == MPI_CHAR) return FakeText{};
  const auto encoder = numberEncoders().find(datatype);
  if (encoder == numberEncoders().end()) return std::nullopt;
  return FakeText{encoder->second("0")};
}

// An unknown MPI_ name is not singled out here, unlike in parseConstant; it ends in parseInt's
// "not a number" error.
int parseCode(const std::string& word) {
  const auto found = errorConstants().find(word);
  return found != errorConstants().end() ? found->second : parseInt(word);
}

bool parseYesNo(const std::string& word) {
  if (word == "yes") return true;
  if (word == "no") return false;
  throw std::invalid_argument("expected yes or no, not '" + word + "'");
}

// Checks the line's fixed part: `pattern` has 'w' for a bare word and 's' for
// a quoted string per position. Options may follow.
void expectShape(const std::vector<Token>& tokens, const std::string& pattern,
                 const std::string& usage) {
  // Compares only as many tokens as the pattern has and leaves the rest to the caller. For "wsws"
  // the line cvar "a" MPI_INT "b" count=2 passes, and options are read from token 4 on. A line
  // kind without options has to check the token count itself.
  bool ok = tokens.size() >= pattern.size();
  for (size_t i = 0; ok && i < pattern.size(); ++i) ok = tokens[i].quoted == (pattern[i] == 's');
  if (!ok) throw std::invalid_argument("expected: " + usage);
}

// A key=value word; `quoted` tells whether the value was written as a string.
struct Option {
  std::string key, value;
  bool quoted = false;
};

// Splits at the first '=', so the value may hold further ones, as in env=A=B. The key is not
// checked here; the parser that uses the option refuses those it does not know.
Option parseOption(const Token& token) {
  const size_t eq = token.text.find('=');
  if (eq == std::string::npos)
    throw std::invalid_argument("expected an option key=value, not '" + token.text + "'");
  return {token.text.substr(0, eq), token.text.substr(eq + 1), token.quoted};
}

// `first` is the number of fixed tokens, the length of the pattern given to expectShape. One word
// without '=' among the rest fails the whole line.
std::vector<Option> options(const std::vector<Token>& tokens, size_t first) {
  std::vector<Option> result;
  for (size_t i = first; i < tokens.size(); ++i) result.push_back(parseOption(tokens[i]));
  return result;
}

// The value of an option that takes a bare word, such as a number.
const std::string& bare(const Option& option) {
  // Returns a reference into the option, so it is valid only as long as that option lives.
  if (option.quoted) throw std::invalid_argument(option.key + "= takes no quoted text");
  return option.value;
}

std::invalid_argument unknownOption(const char* kind, const Option& option) {
  return std::invalid_argument(std::string("unknown ") + kind + " option " + option.key + "=" +
                               option.value);
}

// The options that a variable and a category share; false for another key.
bool applyTextOption(const Option& option, FakeText& name, FakeText& description) {
  // Called with the texts of the entry being built. For fill= only name and desc are taken;
  // another value returns false, which lets parseVariable handle fill=value itself and lets the
  // other parsers report an unknown option. The call to bare runs first, so a quoted fill value
  // throws at once.
  if (option.key == "nameLen") {
    name.reportedLen = parseInt(bare(option));
  } else if (option.key == "descLen") {
    description.reportedLen = parseInt(bare(option));
  } else if (option.key == "fill" && (bare(option) == "name" || option.value == "desc")) {
    (option.value == "name" ? name : description).fill = true;
  } else {
    return false;
  }
  return true;
}

// An empty list gives no entries, a trailing comma adds none, and "1,,2" fails on its empty item.
// The indices are not compared with what the catalog declares, so a category can list members that
// do not exist, or negative ones.
std::vector<int> parseIndexList(const std::string& list) {
  std::vector<int> result;
  std::stringstream stream(list);
  std::string item;
  while (std::getline(stream, item, ',')) result.push_back(parseInt(item));
  return result;
}

// Returns a position in catalog.enumerations, not a pointer, since the vector may move its
// elements when later lines add more. Enumerations are only appended, so the position stays right.
size_t findEnumeration(const FakeCatalog& catalog, const std::string& name) {
  for (size_t i = 0; i < catalog.enumerations.size(); ++i)
    if (catalog.enumerations[i].name.text == name) return i;
  throw std::invalid_argument("unknown enum \"" + nevi_test::visibleEscapes(name) +
                              "\": declare it on an earlier line");
}

void parseVariable(const std::vector<Token>& t, FakeCatalog& catalog) {
  expectShape(t, "wsws", R"(cvar "NAME" TYPE "DESCRIPTION" [options])");
  FakeVariable variable;
  variable.name.text = t[1].text;
  variable.datatype = parseDatatype(t[2].text);
  variable.description.text = t[3].text;
  variable.value = initialValue(variable.datatype);
  bool fillValue = false;
  for (const Option& option : options(t, 4)) {
    if (applyTextOption(option, variable.name, variable.description)) continue;
    if (option.key == "value") {
      if (!variable.value)
        throw std::invalid_argument("the fake gives no values of type " + t[2].text);
      if (variable.datatype == MPI_CHAR && !option.quoted)
        throw std::invalid_argument("an MPI_CHAR value is a quoted text");
      variable.value->text = variable.datatype == MPI_CHAR
                                 ? option.value
                                 : numberEncoders().at(variable.datatype)(bare(option));
    } else if (option.key == "varies" && bare(option) == "pid") {
      if (variable.datatype != MPI_CHAR)
        throw std::invalid_argument("varies=pid needs an MPI_CHAR variable");
      variable.variesByProcess = true;
    } else if (option.key == "fill" && bare(option) == "value") {
      if (variable.datatype != MPI_CHAR)
        throw std::invalid_argument("fill=value needs an MPI_CHAR variable");
      fillValue = true;
    } else if (option.key == "copy" && bare(option) == "whole") {
      if (variable.datatype != MPI_CHAR)
        throw std::invalid_argument("copy=whole needs an MPI_CHAR variable");
      variable.copyWhole = true;
    } else if (option.key == "write" && bare(option) == "none") {
      variable.writesNothing = true;
    } else if (option.key == "verbosity") {
      variable.verbosity = parseConstant(bare(option), verbosityConstants(), "verbosity");
    } else if (option.key == "binding") {
      variable.binding = parseConstant(bare(option), bindingConstants(), "binding");
    } else if (option.key == "scope") {
      variable.scope = parseConstant(bare(option), scopeConstants(), "scope");
    } else if (option.key == "enum") {
      variable.enumeration = findEnumeration(catalog, option.value);
    } else if (option.key == "count") {
      variable.reportedCount = parseInt(bare(option));
    } else if (option.key == "env") {
      variable.environmentNames.push_back(option.value);
    } else if (option.key == "words") {
      std::stringstream list(option.value);
      for (std::string word; std::getline(list, word, ',');) variable.words.push_back(word);
    } else {
      throw unknownOption("cvar", option);
    }
  }
  if (fillValue) variable.value->fill = true;
  catalog.variables.push_back(variable);
}

// A flag of a performance variable: 0 or 1, or any other number a library
// might write.
int parseFlag(const Option& option) { return parseInt(bare(option)); }

// Has one fixed word more than a cvar line, the class, so its options start at token 5. No value
// is kept here, which is why datatypes without an encoder need no special treatment.
void parsePerformanceVariable(const std::vector<Token>& t, FakeCatalog& catalog) {
  expectShape(t, "wswws", R"(pvar "NAME" CLASS TYPE "DESCRIPTION" [options])");
  FakePerformanceVariable variable;
  variable.name.text = t[1].text;
  variable.varClass = parseConstant(t[2].text, classConstants(), "class");
  variable.datatype = parseDatatype(t[3].text);
  variable.description.text = t[4].text;
  for (const Option& option : options(t, 5)) {
    if (applyTextOption(option, variable.name, variable.description)) continue;
    if (option.key == "verbosity") {
      variable.verbosity = parseConstant(bare(option), verbosityConstants(), "verbosity");
    } else if (option.key == "binding") {
      variable.binding = parseConstant(bare(option), bindingConstants(), "binding");
    } else if (option.key == "enum") {
      variable.enumeration = findEnumeration(catalog, option.value);
    } else if (option.key == "readonly") {
      variable.readonly = parseFlag(option);
    } else if (option.key == "continuous") {
      variable.continuous = parseFlag(option);
    } else if (option.key == "atomic") {
      variable.atomic = parseFlag(option);
    } else {
      throw unknownOption("pvar", option);
    }
  }
  catalog.performanceVariables.push_back(variable);
}

// elements=TYPE:DISPLACEMENT,...; a datatype's name holds no ':'.
std::vector<FakeEventElement> parseElements(const std::string& list) {
  // MPI_INT:0,MPI_DOUBLE:8 gives two elements, in the order written. Displacements may be
  // negative, and neither their order nor an overlap is checked, so a catalog can describe odd
  // layouts too.
  std::vector<FakeEventElement> result;
  std::stringstream stream(list);
  std::string item;
  while (std::getline(stream, item, ',')) {
    const size_t colon = item.rfind(':');
    if (colon == std::string::npos)
      throw std::invalid_argument("an element is TYPE:DISPLACEMENT, not '" + item + "'");
    result.push_back(
        {parseDatatype(item.substr(0, colon)),
         static_cast<MPI_Aint>(parseNumber(item.substr(colon + 1), LLONG_MIN, LLONG_MAX))});
  }
  return result;
}

// The name and description come from the fixed part, the rest from options in any order. A second
// elements= replaces the first list.
void parseEvent(const std::vector<Token>& t, FakeCatalog& catalog) {
  expectShape(t, "wss", R"(event "NAME" "DESCRIPTION" [elements=TYPE:DISP,...] [options])");
  FakeEvent event;
  event.name.text = t[1].text;
  event.description.text = t[2].text;
  for (const Option& option : options(t, 3)) {
    if (applyTextOption(option, event.name, event.description)) continue;
    if (option.key == "elements") {
      event.elements = parseElements(bare(option));
    } else if (option.key == "nelements") {
      // Kept beside the element list and not compared with it, so a catalog can declare a count
      // that disagrees with the elements.
      event.reportedElements = parseInt(bare(option));
    } else if (option.key == "verbosity") {
      event.verbosity = parseConstant(bare(option), verbosityConstants(), "verbosity");
    } else if (option.key == "binding") {
      event.binding = parseConstant(bare(option), bindingConstants(), "binding");
    } else if (option.key == "enum") {
      event.enumeration = findEnumeration(catalog, option.value);
    } else if (option.key == "info") {
      event.info = parseYesNo(bare(option));
    } else {
      throw unknownOption("event", option);
    }
  }
  catalog.events.push_back(event);
}

// The tick options take the full signed 64-bit range, negative numbers included. The ordering may
// be a plain number as well as one of the two names.
void parseSource(const std::vector<Token>& t, FakeCatalog& catalog) {
  expectShape(t, "wss", R"(source "NAME" "DESCRIPTION" [options])");
  FakeSource source;
  source.name.text = t[1].text;
  source.description.text = t[2].text;
  for (const Option& option : options(t, 3)) {
    if (applyTextOption(option, source.name, source.description)) continue;
    if (option.key == "ordering") {
      source.ordering = parseConstant(bare(option), orderingConstants(), "ordering");
    } else if (option.key == "ticks") {
      source.ticksPerSecond = parseNumber(bare(option), LLONG_MIN, LLONG_MAX);
    } else if (option.key == "max_ticks") {
      source.maxTicks = parseNumber(bare(option), LLONG_MIN, LLONG_MAX);
    } else if (option.key == "info") {
      source.info = parseYesNo(bare(option));
    } else {
      throw unknownOption("source", option);
    }
  }
  catalog.sources.push_back(source);
}

// Items are the words whose name is quoted, "NAME"=VALUE; the value, a
// number, never holds '=', so the last one ends the name.
void parseEnumeration(const std::vector<Token>& t, FakeCatalog& catalog) {
  // Used for both the shape check and the error about an item without '=', so the two messages
  // agree.
  const char* usage = R"(enum "NAME" "ITEM"=VALUE ... [options])";
  expectShape(t, "ws", usage);
  FakeEnumeration enumeration;
  enumeration.name.text = t[1].text;
  // Other lines refer to an enumeration by name and findEnumeration takes the first match, so a
  // second one with the same name could never be reached.
  for (const FakeEnumeration& other : catalog.enumerations)
    if (other.name.text == enumeration.name.text)
      throw std::invalid_argument("enum \"" + nevi_test::visibleEscapes(other.name.text) +
                                  "\" is declared twice");
  // These two apply to items but may stand before them on the line, so they are collected here and
  // applied after the last token was read.
  std::optional<int> itemLen;
  bool fillItems = false;
  for (size_t i = 2; i < t.size(); ++i) {
    if (t[i].quoted) {
      // "a=b"=3 arrives as the text a=b=3, and splitting at the last '=' gives the name a=b with
      // the value 3. Values are not checked for duplicates.
      const size_t eq = t[i].text.rfind('=');
      if (eq == std::string::npos) throw std::invalid_argument(std::string("expected: ") + usage);
      enumeration.items.push_back({{t[i].text.substr(0, eq)}, parseInt(t[i].text.substr(eq + 1))});
      continue;
    }
    // Quoted tokens were all taken as items above, so this option is unquoted and its value can be
    // used without bare().
    const Option option = parseOption(t[i]);
    if (option.key == "count") {
      enumeration.reportedItems = parseInt(option.value);
    } else if (option.key == "nameLen") {
      enumeration.name.reportedLen = parseInt(option.value);
    } else if (option.key == "itemLen") {
      itemLen = parseInt(option.value);
    } else if (option.key == "fill" && (option.value == "name" || option.value == "items")) {
      (option.value == "name" ? enumeration.name.fill : fillItems) = true;
    } else {
      throw unknownOption("enum", option);
    }
  }
  for (FakeEnumItem& item : enumeration.items) {
    // Without itemLen= this stores an empty optional, so the items report no special length.
    item.name.reportedLen = itemLen;
    item.name.fill = fillItems;
  }
  catalog.enumerations.push_back(enumeration);
}

// Each member list has a matching count option that is stored separately, and the two are not
// compared: cvars=0,1 with ncvars=5 is accepted. The shared text options are tried last here,
// after the category's own keys.
void parseCategory(const std::vector<Token>& t, FakeCatalog& catalog) {
  expectShape(t, "wss", R"(category "NAME" "DESCRIPTION" [cvars=I,J] [options])");
  FakeCategory category;
  category.name.text = t[1].text;
  category.description.text = t[2].text;
  for (const Option& option : options(t, 3)) {
    if (option.key == "cvars") {
      category.members = parseIndexList(bare(option));
    } else if (option.key == "ncvars") {
      category.reportedVariables = parseInt(bare(option));
    } else if (option.key == "subcategories") {
      category.subcategories = parseIndexList(bare(option));
    } else if (option.key == "nsubcategories") {
      category.reportedSubcategories = parseInt(bare(option));
    } else if (option.key == "pvars") {
      category.performanceVariables = parseIndexList(bare(option));
    } else if (option.key == "npvars") {
      category.reportedPerformanceVariables = parseInt(bare(option));
    } else if (option.key == "events") {
      category.events = parseIndexList(bare(option));
    } else if (option.key == "nevents") {
      category.reportedEvents = parseInt(bare(option));
    } else if (!applyTextOption(option, category.name, category.description)) {
      throw unknownOption("category", option);
    }
  }
  catalog.categories.push_back(category);
}

// For example, fail MPI_T_cvar_read 3 MPI_T_ERR_INVALID after=2 stores index 3 and after 2. With *
// the index is left as FakeFailure sets it up.
void parseFailure(const std::vector<Token>& t, FakeCatalog& catalog) {
  expectShape(t, "wwww", "fail CALL INDEX|* CODE [after=K]");
  FakeFailure failure;
  failure.call = t[1].text;
  failure.code = parseCode(t[3].text);
  if (!isFakeCall(failure.call)) throw std::invalid_argument("unknown call " + failure.call);
  if (t[2].text != "*") {
    // Refuses an index that the call could never match, instead of storing a failure that would
    // have no effect.
    if (!takesIndex(failure.call))
      throw std::invalid_argument(failure.call + " takes no index: use *");
    failure.index = parseInt(t[2].text);
  }
  for (const Option& option : options(t, 4)) {
    if (option.key != "after") throw std::invalid_argument("unknown fail option " + option.key);
    // The lower limit of 0 refuses negative counts; parseInt would let them through.
    failure.after = static_cast<int>(parseNumber(bare(option), 0, INT_MAX));
  }
  catalog.failures.push_back(failure);
}

// The caller's buffer holds MPI_MAX_LIBRARY_VERSION_STRING bytes with the NUL.
void parseLibraryVersion(const std::vector<Token>& t, FakeCatalog& catalog) {
  expectShape(t, "ws", R"(library_version "TEXT" [len=N])");
  // The comparison is >= because a text of exactly that size would leave no room for the NUL.
  if (t[1].text.size() >= MPI_MAX_LIBRARY_VERSION_STRING)
    throw std::invalid_argument("the text exceeds MPI_MAX_LIBRARY_VERSION_STRING - 1 = " +
                                std::to_string(MPI_MAX_LIBRARY_VERSION_STRING - 1) + " bytes");
  // A later library_version line replaces the text of an earlier one.
  catalog.libraryVersion = {t[1].text};
  for (const Option& option : options(t, 2)) {
    if (option.key != "len") throw unknownOption("library_version", option);
    catalog.libraryVersion.reportedLen = parseInt(bare(option));
  }
}

// A line with a fixed number of bare words and no options.
void expectWords(const std::vector<Token>& t, size_t count, const std::string& usage) {
  // expectShape lets extra tokens pass for the sake of options; comparing the count closes that
  // gap for lines that have none.
  expectShape(t, std::string(count, 'w'), usage);
  if (t.size() != count) throw std::invalid_argument("expected: " + usage);
}

void parseLine(const std::vector<Token>& t, FakeCatalog& catalog) {
  const std::string& keyword = t[0].text;
  if (keyword == "cvar") {
    parseVariable(t, catalog);
  } else if (keyword == "enum") {
    parseEnumeration(t, catalog);
  } else if (keyword == "category") {
    parseCategory(t, catalog);
  } else if (keyword == "pvar") {
    parsePerformanceVariable(t, catalog);
  } else if (keyword == "event") {
    parseEvent(t, catalog);
  } else if (keyword == "source") {
    parseSource(t, catalog);
  } else if (keyword == "cvar_count" || keyword == "category_count" || keyword == "pvar_count" ||
             keyword == "event_count" || keyword == "source_count") {
    expectWords(t, 2, keyword + " N");
    std::optional<int>& count = keyword == "cvar_count"       ? catalog.reportedVariableCount
                                : keyword == "category_count" ? catalog.reportedCategoryCount
                                : keyword == "pvar_count" ? catalog.reportedPerformanceVariableCount
                                : keyword == "event_count" ? catalog.reportedEventCount
                                                           : catalog.reportedSourceCount;
    count = parseInt(t[1].text);
  } else if (keyword == "fail") {
    parseFailure(t, catalog);
  } else if (keyword == "typename") {
    expectShape(t, "wws", R"(typename HANDLE "NAME")");
    if (t.size() != 3) throw std::invalid_argument(R"(expected: typename HANDLE "NAME")");
    catalog.typeNames[parseDatatype(t[1].text)] = t[2].text;
  } else if (keyword == "initialized" || keyword == "finalized") {
    expectWords(t, 2, keyword + " yes|no");
    (keyword == "initialized" ? catalog.initialized : catalog.finalized) = parseYesNo(t[1].text);
  } else if (keyword == "processor_name") {
    expectShape(t, "ws", R"(processor_name "NAME")");
    if (t.size() != 2) throw std::invalid_argument(R"(expected: processor_name "NAME")");
    catalog.processorName = t[1].text;
  } else if (keyword == "library_version") {
    parseLibraryVersion(t, catalog);
  } else if (keyword == "refusal") {
    expectWords(t, 3, "refusal CODE stop|go");
    if (t[2].text != "stop" && t[2].text != "go")
      throw std::invalid_argument("expected: refusal CODE stop|go");
    catalog.refusalCode = parseCode(t[1].text);
    catalog.refusalStops = t[2].text == "stop";
  } else if (keyword == "error_string") {
    expectShape(t, "wws", R"(error_string CODE "TEXT")");
    if (t.size() != 3) throw std::invalid_argument(R"(expected: error_string CODE "TEXT")");
    catalog.errorStrings[parseCode(t[1].text)] = t[2].text;
  } else if (keyword == "abort_unless") {
    expectShape(t, "ws", R"(abort_unless "NAME")");
    if (t.size() != 2) throw std::invalid_argument(R"(expected: abort_unless "NAME")");
    catalog.abortUnless = t[1].text;
  } else if (keyword == "exit_if") {
    expectShape(t, "wsw", R"(exit_if "NAME" STATUS)");
    if (t.size() != 3) throw std::invalid_argument(R"(expected: exit_if "NAME" STATUS)");
    catalog.exitIf.emplace_back(t[1].text, parseInt(t[2].text));
  } else if (keyword == "abort_if") {
    expectShape(t, "ws", R"(abort_if "NAME")");
    if (t.size() != 2) throw std::invalid_argument(R"(expected: abort_if "NAME")");
    catalog.abortIf.push_back(t[1].text);
  } else if (keyword == "abort_reading_if") {
    expectShape(t, "ws", R"(abort_reading_if "NAME")");
    if (t.size() != 2) throw std::invalid_argument(R"(expected: abort_reading_if "NAME")");
    catalog.abortReadingIf.push_back(t[1].text);
  } else if (keyword == "init_fails") {
    expectShape(t, "wss", R"(init_fails "NAME" "MESSAGE")");
    if (t.size() != 3) throw std::invalid_argument(R"(expected: init_fails "NAME" "MESSAGE")");
    catalog.initFailures.push_back({t[1].text, t[2].text, ""});
  } else if (keyword == "init_fails_with") {
    expectShape(t, "wsss", R"(init_fails_with "NAME" "OTHER" "MESSAGE")");
    if (t.size() != 4) {
      throw std::invalid_argument(R"(expected: init_fails_with "NAME" "OTHER" "MESSAGE")");
    }
    catalog.initFailures.push_back({t[1].text, t[3].text, t[2].text});
  } else if (keyword == "init_hangs") {
    expectShape(t, "ws", R"(init_hangs "NAME")");
    if (t.size() != 2) throw std::invalid_argument(R"(expected: init_hangs "NAME")");
    catalog.initHangs = t[1].text;
  } else if (keyword == "init_prints") {
    expectShape(t, "wws", R"(init_prints stdout|stderr "TEXT")");
    if (t.size() != 3 || (t[1].text != "stdout" && t[1].text != "stderr")) {
      throw std::invalid_argument(R"(expected: init_prints stdout|stderr "TEXT")");
    }
    catalog.initPrints.push_back({t[1].text == "stdout", t[2].text});
  } else if (keyword == "init_sets") {
    expectShape(t, "wss", R"(init_sets "NAME" "VALUE")");
    if (t.size() != 3) throw std::invalid_argument(R"(expected: init_sets "NAME" "VALUE")");
    catalog.initSets.push_back({t[1].text, t[2].text});
  } else if (keyword == "param_files") {
    expectShape(t, "ws", R"(param_files "VARIABLE")");
    if (t.size() != 2) throw std::invalid_argument(R"(expected: param_files "VARIABLE")");
    catalog.parameterFilesVariable = t[1].text;
  } else if (keyword == "library_version") {
    parseLibraryVersion(t, catalog);
  } else if (keyword == "mpi_version") {
    expectWords(t, 3, "mpi_version MAJOR MINOR");
    catalog.version = parseInt(t[1].text);
    catalog.subversion = parseInt(t[2].text);
  } else {
    throw std::invalid_argument("unknown line kind '" + keyword + "'");
  }
}

}  // namespace

// Empty text gives a catalog with its default settings. The first bad line ends the parse with a
// CatalogError, so no partly filled catalog is returned. `source` is used only in that message, as
// in "source:3: ...".
FakeCatalog parseCatalog(const std::string& text, const std::string& source) {
  FakeCatalog catalog;
  std::stringstream stream(text);
  std::string line;
  // Counts blank lines and comments too, so the number matches the line in the text.
  for (int number = 1; std::getline(stream, line); ++number) {
    // '\r' counts as blank, so an empty line with a Windows line end is skipped as well.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    try {
      const std::vector<Token> tokens = nevi_test::tokenize(line);
      if (tokens[0].quoted) throw std::invalid_argument("a line starts with a keyword");
      parseLine(tokens, catalog);
    } catch (const std::exception& error) {
      throw CatalogError(source + ":" + std::to_string(number) + ": " + error.what());
    }
  }
  return catalog;
}

std::optional<std::string> readSetting(const FakeVariable& variable, const std::string& setting) {
  if (!variable.value) return std::nullopt;
  if (variable.datatype == MPI_CHAR) return setting;
  const Encoder encode = numberEncoders().at(variable.datatype);
  std::string number = setting;
  if (!variable.words.empty()) {
    const auto word = std::find(variable.words.begin(), variable.words.end(), setting);
    if (word == variable.words.end()) return std::nullopt;
    number = std::to_string(word - variable.words.begin());
  } else if (variable.datatype == MPI_C_BOOL) {
    if (setting == "yes" || setting == "true" || setting == "on") number = "1";
    if (setting == "no" || setting == "false" || setting == "off") number = "0";
  } else if (setting.empty()) {
    // Both libraries read an empty number as 0.
    number = "0";
  }
  try {
    return encode(number);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

// For a handle that two names share, the earlier table entry wins. An unknown handle gives the
// empty string.
std::string predefinedTypeName(MPI_Datatype datatype) {
  for (const auto& [name, handle] : datatypeConstants())
    if (handle == datatype) return name;
  return "";
}

bool isFakeCall(const std::string& name) {
  for (const std::string& call : kCalls)
    if (call == name) return true;
  return false;
}

// The listed calls are those for which a `fail` line may give an index instead of *. The names
// must be spelled as in kCalls, since parseFailure asks isFakeCall first.
bool takesIndex(const std::string& name) {
  return name == "MPI_T_cvar_get_info" || name == "MPI_T_cvar_handle_alloc" ||
         name == "MPI_T_cvar_read" || name == "MPI_T_cvar_handle_free" ||
         name == "MPI_T_enum_get_item" || name == "MPI_T_category_get_info" ||
         name == "MPI_T_category_get_cvars" || name == "MPI_T_category_get_categories" ||
         name == "MPI_T_pvar_get_info" || name == "MPI_T_event_get_info" ||
         name == "MPI_T_source_get_info" || name == "MPI_T_category_get_pvars" ||
         name == "MPI_T_category_get_num_events" || name == "MPI_T_category_get_events";
}

}  // namespace nevi_fake
