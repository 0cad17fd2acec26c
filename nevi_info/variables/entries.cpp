/*
 * Prints one control variable in the format asked for. The variable is read first, its name is
 * replaced by its alias when there is one, and the level check comes before any output. What is
 * left goes to a table row or to a name and datatype heading.
 */
#include "nevi_info/variables/entries.h"

#include <cstring>

#include "nevi_info/markup/layout.h"
#include "nevi_info/markup/tags.h"
#include "nevi_info/mpit/mpit.h"
#include "nevi_info/variables/datatypes.h"

namespace {

bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void printRow(std::FILE* stream, const VariableInfo& info) {
  // The widths only pad: a name longer than 46 characters is written whole and pushes the later
  // columns right.
  std::fprintf(stream, " | %-46s | ", info.name);
  printDefault(stream, info.description, info.descLen);
  std::fprintf(stream, " | %-9s |\n", datatypeName(info.datatype));
}

void printHead(std::FILE* stream, const VariableInfo& info) {
  std::fprintf(stream, "%s\n  MPI Datatype:\n    %s\n", info.name, datatypeName(info.datatype));
}

}  // namespace

int descriptionIsBare(char first) { return first == '\0' || first == '\n' || first == '@'; }

int printVariable(std::FILE* stream, int index, const char* format, unsigned level) {
  VariableInfo info;
  if (const int rc = readVariable(index, &info); rc != 0) return rc;
  if (std::strstr(info.description, "Alias") != nullptr) {
    // The alias is written over the name itself, so the printing helpers need not know about
    // aliases.
    extractAlias(info.name, info.description, info.descLen);
  }
  if (level < static_cast<unsigned>(requiredLevel(info.description))) return 0;

  const bool bare = descriptionIsBare(info.description[0]);
  // A bare description in the "short" format matches no branch and prints nothing, as does an
  // unknown format; both return 0.
  if (equals(format, "short") && !bare) {
    printRow(stream, info);
  } else if (equals(format, "list")) {
    printHead(stream, info);
    std::fputc('\n', stream);
  } else if (equals(format, "full")) {
    printHead(stream, info);
    if (!bare) {
      std::fputs("  Description:", stream);
      printDescription(stream, info.description, info.descLen);
    }
  }
  return 0;
}
