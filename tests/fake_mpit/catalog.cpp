#include "tests/fake_mpit/catalog.h"

#include <climits>
#include <sstream>
#include <utility>

#include "tests/support/escapes.h"

namespace nevi_fake {
namespace {

using nevi_test::Token;

// Constant names the catalog may use for a datatype. MPI_LONG_LONG is an
// alias of MPI_LONG_LONG_INT, so the latter comes first and names the handle.
const std::vector<std::pair<std::string, MPI_Datatype>>& datatypeConstants() {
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

// Error codes a `fail` line may name instead of giving the number.
const std::map<std::string, int>& errorConstants() {
  static const std::map<std::string, int> table = {
#define NEVI_ERROR(name) {#name, name}
      NEVI_ERROR(MPI_SUCCESS),
      NEVI_ERROR(MPI_ERR_ARG),
      NEVI_ERROR(MPI_ERR_OTHER),
      NEVI_ERROR(MPI_ERR_TYPE),
      NEVI_ERROR(MPI_T_ERR_MEMORY),
      NEVI_ERROR(MPI_T_ERR_NOT_INITIALIZED),
      NEVI_ERROR(MPI_T_ERR_CANNOT_INIT),
      NEVI_ERROR(MPI_T_ERR_INVALID_INDEX),
      NEVI_ERROR(MPI_T_ERR_INVALID_ITEM),
      NEVI_ERROR(MPI_T_ERR_INVALID_HANDLE),
      NEVI_ERROR(MPI_T_ERR_INVALID_NAME),
      NEVI_ERROR(MPI_T_ERR_INVALID),
      NEVI_ERROR(MPI_T_ERR_NOT_SUPPORTED),
#undef NEVI_ERROR
  };
  return table;
}

const std::vector<std::string> kCalls = {
    "MPI_T_init_thread",
    "MPI_T_finalize",
    "MPI_T_cvar_get_num",
    "MPI_T_cvar_get_info",
    "MPI_T_category_get_num",
    "MPI_T_category_get_info",
    "MPI_T_category_get_index",
    "MPI_T_category_get_cvars",
    "MPI_Type_get_name",
    "MPI_Initialized",
    "MPI_Finalized",
};

// Decimal or 0x hexadecimal, optionally negative; the whole word must be the
// number. Datatype handles are 32-bit patterns, so up to 0xffffffff is taken
// and wraps into the int handle.
long long parseNumber(const std::string& word, long long min, long long max) {
  const auto fail = [&](const char* why) {
    return std::invalid_argument("'" + word + "' is " + why);
  };
  size_t pos = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (negative) ++pos;
  int base = 10;
  if (word.compare(pos, 2, "0x") == 0 || word.compare(pos, 2, "0X") == 0) {
    base = 16;
    pos += 2;
  }
  if (pos >= word.size()) throw fail("not a number");
  const long long limit = negative ? -min : max;
  long long value = 0;
  for (; pos < word.size(); ++pos) {
    const char c = word[pos];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) throw fail("not a number");
    if (digit > limit || value > (limit - digit) / base) throw fail("out of range");
    value = value * base + digit;
  }
  return negative ? -value : value;
}

int parseInt(const std::string& word) {
  return static_cast<int>(parseNumber(word, INT_MIN, INT_MAX));
}

MPI_Datatype parseDatatype(const std::string& word) {
  for (const auto& [name, handle] : datatypeConstants())
    if (name == word) return handle;
  if (word.rfind("MPI_", 0) == 0) throw std::invalid_argument("unknown datatype " + word);
  return static_cast<MPI_Datatype>(
      static_cast<unsigned>(parseNumber(word, INT_MIN, static_cast<long long>(UINT_MAX))));
}

int parseCode(const std::string& word) {
  const auto found = errorConstants().find(word);
  return found != errorConstants().end() ? found->second : parseInt(word);
}

bool parseYesNo(const std::string& word) {
  if (word == "yes") return true;
  if (word == "no") return false;
  throw std::invalid_argument("expected yes or no, not '" + word + "'");
}

// Checks the line's shape: `pattern` has 'w' for a bare word and 's' for a
// quoted string per position; words beyond it must be bare options.
void expectShape(const std::vector<Token>& tokens, const std::string& pattern,
                 const std::string& usage) {
  bool ok = tokens.size() >= pattern.size();
  for (size_t i = 0; ok && i < tokens.size(); ++i)
    ok = tokens[i].quoted == (i < pattern.size() && pattern[i] == 's');
  if (!ok) throw std::invalid_argument("expected: " + usage);
}

// key=value words after the fixed part of a line.
std::vector<std::pair<std::string, std::string>> options(const std::vector<Token>& tokens,
                                                         size_t first) {
  std::vector<std::pair<std::string, std::string>> result;
  for (size_t i = first; i < tokens.size(); ++i) {
    const size_t eq = tokens[i].text.find('=');
    if (eq == std::string::npos)
      throw std::invalid_argument("expected an option key=value, not '" + tokens[i].text + "'");
    result.emplace_back(tokens[i].text.substr(0, eq), tokens[i].text.substr(eq + 1));
  }
  return result;
}

// The options that a variable and a category share; false for another key.
bool applyTextOption(const std::string& key, const std::string& value, FakeText& name,
                     FakeText& description) {
  if (key == "nameLen") {
    name.reportedLen = parseInt(value);
  } else if (key == "descLen") {
    description.reportedLen = parseInt(value);
  } else if (key == "fill" && (value == "name" || value == "desc")) {
    (value == "name" ? name : description).fill = true;
  } else {
    return false;
  }
  return true;
}

std::vector<int> parseIndexList(const std::string& list) {
  std::vector<int> result;
  std::stringstream stream(list);
  std::string item;
  while (std::getline(stream, item, ',')) result.push_back(parseInt(item));
  return result;
}

void parseLine(const std::vector<Token>& t, FakeCatalog& catalog) {
  const std::string& keyword = t[0].text;
  if (keyword == "cvar") {
    expectShape(t, "wsws", R"(cvar "NAME" TYPE "DESCRIPTION" [options])");
    FakeVariable variable;
    variable.name.text = t[1].text;
    variable.datatype = parseDatatype(t[2].text);
    variable.description.text = t[3].text;
    for (const auto& [key, value] : options(t, 4))
      if (!applyTextOption(key, value, variable.name, variable.description))
        throw std::invalid_argument("unknown cvar option " + key + "=" + value);
    catalog.variables.push_back(variable);
  } else if (keyword == "category") {
    expectShape(t, "wss", R"(category "NAME" "DESCRIPTION" [cvars=I,J] [options])");
    FakeCategory category;
    category.name.text = t[1].text;
    category.description.text = t[2].text;
    for (const auto& [key, value] : options(t, 3)) {
      if (key == "cvars") {
        category.members = parseIndexList(value);
      } else if (key == "ncvars") {
        category.reportedVariables = parseInt(value);
      } else if (!applyTextOption(key, value, category.name, category.description)) {
        throw std::invalid_argument("unknown category option " + key + "=" + value);
      }
    }
    catalog.categories.push_back(category);
  } else if (keyword == "cvar_count" || keyword == "category_count") {
    expectShape(t, "ww", keyword + " N");
    if (t.size() != 2) throw std::invalid_argument("expected: " + keyword + " N");
    (keyword == "cvar_count" ? catalog.reportedVariableCount : catalog.reportedCategoryCount) =
        parseInt(t[1].text);
  } else if (keyword == "fail") {
    expectShape(t, "wwww", "fail CALL INDEX|* CODE [after=K]");
    FakeFailure failure;
    failure.call = t[1].text;
    failure.code = parseCode(t[3].text);
    if (!isFakeCall(failure.call)) throw std::invalid_argument("unknown call " + failure.call);
    if (t[2].text != "*") {
      if (!takesIndex(failure.call))
        throw std::invalid_argument(failure.call + " takes no index: use *");
      failure.index = parseInt(t[2].text);
    }
    for (const auto& [key, value] : options(t, 4)) {
      if (key != "after") throw std::invalid_argument("unknown fail option " + key);
      failure.after = static_cast<int>(parseNumber(value, 0, INT_MAX));
    }
    catalog.failures.push_back(failure);
  } else if (keyword == "typename") {
    expectShape(t, "wws", R"(typename HANDLE "NAME")");
    if (t.size() != 3) throw std::invalid_argument(R"(expected: typename HANDLE "NAME")");
    catalog.typeNames[parseDatatype(t[1].text)] = t[2].text;
  } else if (keyword == "initialized" || keyword == "finalized") {
    expectShape(t, "ww", keyword + " yes|no");
    if (t.size() != 2) throw std::invalid_argument("expected: " + keyword + " yes|no");
    (keyword == "initialized" ? catalog.initialized : catalog.finalized) = parseYesNo(t[1].text);
  } else {
    throw std::invalid_argument("unknown line kind '" + keyword + "'");
  }
}

}  // namespace

FakeCatalog parseCatalog(const std::string& text, const std::string& source) {
  FakeCatalog catalog;
  std::stringstream stream(text);
  std::string line;
  for (int number = 1; std::getline(stream, line); ++number) {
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

bool takesIndex(const std::string& name) {
  return name == "MPI_T_cvar_get_info" || name == "MPI_T_category_get_info" ||
         name == "MPI_T_category_get_cvars";
}

}  // namespace nevi_fake
