#include "nevi_info/base/markup/tags.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr char ALIAS_KEY[] = "Alias:";
constexpr char DEFAULT_KEY[] = "Default:";
constexpr char ALIAS_TAG[] = "@Alias:# ";
constexpr char DEFAULT_TAG[] = "@Default:#";

// An alias value ends at a line end or where the next tag begins; a default
// value only at a line end, so an "@" belongs to it.
constexpr char ALIAS_TERMINATORS[] = "\n@";
constexpr char DEFAULT_TERMINATORS[] = "\n";

constexpr std::size_t MAX_ALIAS_LENGTH = 255;
constexpr std::size_t MAX_PROBE_NAME_LENGTH = 256;
constexpr std::size_t DEFAULT_CELL_WIDTH = 12;

/// Where a tag scan stands: the next position to visit, the last position it
/// may visit, the position of the open "@" (-1 when none is open), and the
/// text's first "@" (null when it has none), where every tag text begins.
struct TagScan {
  const char* text;
  int next;
  int last;
  int open;
  const char* firstAt;
};

/// A tag closed by the scan: its name (between "@" and "#", never holding a
/// NUL) and the separator, the character right after the "#".
struct ClosedTag {
  const char* name;
  std::size_t nameLength;
  const char* separator;
};

/// A counted stretch of the description; it is never NUL-terminated in place.
struct TagValue {
  const char* start;
  std::size_t length;
};

/// Prepares a scan of positions 1 to descLen - 2, with a tag already open when
/// the text begins with "@". A descLen of 2 or less, or an empty text, leaves
/// nothing to visit. Nothing before the first "@" can open or close a tag, so
/// the scan starts there: most descriptions have no "@" at all, and for them
/// one fast search is the whole cost.
TagScan startTagScan(const char* text, int descLen) {
  const char* firstAt = std::strchr(text, '@');
  if (descLen <= 2 || firstAt == nullptr || firstAt - text > descLen - 2) {
    return {text, 1, 0, -1, firstAt};
  }
  const int open = static_cast<int>(firstAt - text);
  return {text, open + 1, descLen - 2, open, firstAt};
}

/// Whether the text holds "@Default:#" anywhere, whatever descLen says.
bool holdsDefaultTag(const TagScan& scan) {
  return scan.firstAt != nullptr && std::strstr(scan.firstAt, DEFAULT_TAG) != nullptr;
}

/// Advances the scan to the next "#" that closes an open tag and describes
/// that tag. Returns false once the last position or the text's NUL is
/// reached; from then on every call returns false.
bool nextClosedTag(TagScan& scan, ClosedTag& tag) {
  // The character before `next` is known not to be the NUL, so reading at
  // `next` stays inside the text, whatever descLen claims.
  for (; scan.next <= scan.last; ++scan.next) {
    const char c = scan.text[scan.next];
    if (c == '\0') {
      scan.last = 0;
      return false;
    }
    if (c == '@') {
      scan.open = scan.next;
    } else if (c == '#' && scan.open >= 0) {
      tag.name = scan.text + scan.open + 1;
      tag.nameLength = static_cast<std::size_t>(scan.next - scan.open - 1);
      tag.separator = scan.text + scan.next + 1;
      scan.open = -1;
      ++scan.next;
      return true;
    }
  }
  return false;
}

/// True when the tag's name is a beginning of `key` (the whole key included).
bool nameMatches(const ClosedTag& tag, const char* key) {
  return tag.nameLength <= std::strlen(key) && std::memcmp(tag.name, key, tag.nameLength) == 0;
}

/// The value after the separator, up to the first of `terminators` or the
/// text's NUL. The separator is skipped whatever it is, unless it already
/// ends the value.
TagValue tagValue(const ClosedTag& tag, const char* terminators) {
  const char* separator = tag.separator;
  if (*separator == '\0' || std::strchr(terminators, *separator) != nullptr) {
    return {separator, 0};
  }
  return {separator + 1, std::strcspn(separator + 1, terminators)};
}

/// Length of `text`, but at most `limit`; never reads past the NUL.
std::size_t boundedLength(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

/// The value left-aligned in a cell of DEFAULT_CELL_WIDTH characters, a
/// longer one whole: what "%-12.*s" writes, without a format to interpret on
/// every row of the table.
void printDefaultCell(std::FILE* stream, const char* text, std::size_t length) {
  constexpr char PADDING[] = "            ";
  static_assert(sizeof PADDING - 1 == DEFAULT_CELL_WIDTH);
  std::fwrite(text, 1, length, stream);
  if (length < DEFAULT_CELL_WIDTH) std::fwrite(PADDING, 1, DEFAULT_CELL_WIDTH - length, stream);
}

void printNotDefined(std::FILE* stream) {
  constexpr char NOT_DEFINED[] = "not defined";
  printDefaultCell(stream, NOT_DEFINED, sizeof NOT_DEFINED - 1);
}

}  // namespace

int extractAlias(char* name, const char* description, int descLen) {
  TagScan scan = startTagScan(description, descLen);
  ClosedTag tag{};
  while (nextClosedTag(scan, tag)) {
    if (!nameMatches(tag, ALIAS_KEY)) continue;
    const TagValue value = tagValue(tag, ALIAS_TERMINATORS);
    const std::size_t length = std::min(value.length, MAX_ALIAS_LENGTH);
    std::memcpy(name, value.start, length);
    name[length] = '\0';
    return 1;
  }
  return 0;
}

bool findDefault(const char* description, int descLen, int* start, int* length) {
  *start = 0;
  *length = 0;
  TagScan scan = startTagScan(description, descLen);
  ClosedTag tag;
  while (nextClosedTag(scan, tag)) {
    if (!nameMatches(tag, DEFAULT_KEY)) continue;
    const TagValue found = tagValue(tag, DEFAULT_TERMINATORS);
    // The value lies inside the description, whose length is an int.
    *start = static_cast<int>(found.start - description);
    *length = static_cast<int>(found.length);
    return true;
  }
  return false;
}

void printDefault(std::FILE* stream, const char* description, int descLen) {
  TagScan scan = startTagScan(description, descLen);
  ClosedTag tag{};
  bool closedAnyTag = false;
  bool sawOtherTag = false;
  while (nextClosedTag(scan, tag)) {
    closedAnyTag = true;
    if (nameMatches(tag, DEFAULT_KEY)) {
      const TagValue value = tagValue(tag, DEFAULT_TERMINATORS);
      printDefaultCell(stream, value.start, value.length);
    } else if (!sawOtherTag) {
      // Only the first other tag may stand in for a missing default, and only
      // when the full tag text appears nowhere in the description.
      sawOtherTag = true;
      if (!holdsDefaultTag(scan)) printNotDefined(stream);
    }
  }
  if (!closedAnyTag && !holdsDefaultTag(scan)) {
    // The cell and the space after it in one write: most rows of the table
    // have no tag at all.
    std::fwrite(UNTAGGED_DEFAULT_CELL, 1, sizeof UNTAGGED_DEFAULT_CELL - 1, stream);
    return;
  }
  std::putc(' ', stream);
}

int aliasMatches(const char* description, const char* name) {
  constexpr std::size_t TAG_LENGTH = sizeof ALIAS_TAG - 1;
  char probe[TAG_LENGTH + MAX_PROBE_NAME_LENGTH + 1];
  const std::size_t nameLength = boundedLength(name, MAX_PROBE_NAME_LENGTH);
  std::memcpy(probe, ALIAS_TAG, TAG_LENGTH);
  std::memcpy(probe + TAG_LENGTH, name, nameLength);
  probe[TAG_LENGTH + nameLength] = '\0';

  // The probe begins with "@", which most descriptions do not hold at all.
  const char* tags = std::strchr(description, '@');
  const char* found = tags != nullptr ? std::strstr(tags, probe) : nullptr;
  if (found == nullptr) return 0;
  // Only the first occurrence counts; a longer name that merely begins with
  // the requested one must not match.
  const char after = found[TAG_LENGTH + nameLength];
  return after == '\0' || after == ' ' ? 1 : 0;
}
