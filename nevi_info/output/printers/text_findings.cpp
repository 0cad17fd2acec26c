// The text printer's sinks for the check and -changed: one line per
// setting or variable, then the counts.
#include <cstdio>

#include "nevi_info/output/printers/text_printer.h"

namespace {

// Environment names and values may hold any byte: control characters are
// written as \xNN so that one setting stays on one line.
void printVisible(std::FILE* stream, const char* text) {
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
    if (*c < 0x20 || *c == 0x7f) {
      std::fprintf(stream, "\\x%02x", *c);
    } else {
      std::fputc(*c, stream);
    }
  }
}

// The other setting of the variable; or of another variable that the
// library says excludes this one, in its words.
void printConflict(std::FILE* out, const SettingReport& report) {
  std::fputs(": ", out);
  printVisible(out, report.conflictName);
  std::fputc('=', out);
  printVisible(out, report.conflictValue);
  if (report.libraryText != nullptr) {
    std::fputs(" excludes it: \"", out);
    printVisible(out, report.libraryText);
    std::fputc('"', out);
    return;
  }
  std::fprintf(out, " sets %s too", report.variable);
  if (report.held != nullptr) {
    std::fputs(", which holds ", out);
    printVisible(out, report.held);
  }
}

// What a misread setting holds (and when: "after MPI_Init") against its
// default, or the check's own words for it (an empty value) where it has
// them.
void printMisread(std::FILE* out, const SettingReport& report) {
  if (report.reasonSaysAll) {
    std::fprintf(out, ": %s", report.reason);
    return;
  }
  std::fprintf(out, ": %s holds ", report.variable);
  printVisible(out, report.held);
  if (report.reason != nullptr) std::fprintf(out, " %s", report.reason);
  if (report.defaultValue != nullptr) {
    std::fputs(", neither the value set nor its default ", out);
    printVisible(out, report.defaultValue);
  }
}

// What an ignored setting's variable holds; a variable that takes only its
// default, or that MPI_Init sets back, says so first. The library's own
// notice, while MPI_Init ran, that it ignores the value is its words.
void printIgnored(std::FILE* out, const SettingReport& report) {
  if (report.libraryText != nullptr) {
    std::fputs(": the library ignores it: \"", out);
    printVisible(out, report.libraryText);
    std::fputc('"', out);
    return;
  }
  if (report.reason != nullptr) {
    std::fprintf(out, ": %s, holds ", report.reason);
  } else {
    std::fprintf(out, ": %s holds ", report.variable);
  }
  printVisible(out, report.held);
}

}  // namespace

void TextPrinter::setting(const SettingReport& report) {
  if (settingLine(report)) return;
  // The launcher's settings come after the user's, each marked, so that a
  // job script's own settings read apart from them.
  if (report.source == SettingSource::LAUNCHER) {
    std::fputs(" (set by the launcher)", out_);
  }
  std::fputc('\n', out_);
}

// Writes the setting's line without its end; true when suggestions ended it.
bool TextPrinter::settingLine(const SettingReport& report) {
  std::fprintf(out_, "%s ", settingStatusWord(report.status));
  // A parameter file's setting starts with where it stands, FILE:LINE.
  if (report.source == SettingSource::PARAMETER_FILE) {
    printVisible(out_, report.place);
    std::fputc(' ', out_);
  }
  printVisible(out_, report.name);
  std::fputc('=', out_);
  printVisible(out_, report.value);
  switch (report.status) {
    case SettingStatus::OK:
      // A variable's own name needs no more; another name says what it
      // reaches, which the user could not tell from the name.
      if (report.otherName) {
        std::fprintf(out_, ": sets %s, which holds ", report.variable);
        printVisible(out_, report.held);
      }
      // Who judged it, where the tool interface could not: "(MPI_Init)".
      if (report.reason != nullptr) std::fprintf(out_, " (%s)", report.reason);
      break;
    case SettingStatus::REFUSED:
      std::fputs(": refused by the library", out_);
      if (report.libraryText != nullptr) {
        std::fputs(": ", out_);
        printVisible(out_, report.libraryText);
      }
      if (report.suggestions != nullptr && report.suggestions->count > 0) {
        printSuggestions(out_, *report.suggestions, "; did you mean ", "");
        return true;
      }
      break;
    case SettingStatus::MISREAD:
      printMisread(out_, report);
      break;
    case SettingStatus::IGNORED:
      printIgnored(out_, report);
      break;
    case SettingStatus::INERT:
      std::fprintf(out_, ": %s", report.reason);
      break;
    case SettingStatus::UNKNOWN:
      std::fputs(": no such variable", out_);
      if (report.suggestions != nullptr && report.suggestions->count > 0) {
        printSuggestions(out_, *report.suggestions, "; did you mean ", report.prefix);
        return true;
      }
      break;
    case SettingStatus::CONFLICT:
      printConflict(out_, report);
      break;
    case SettingStatus::UNVERIFIED:
      if (report.reason != nullptr) {
        std::fprintf(out_, ": %s %s", report.variable != nullptr ? report.variable : "it",
                     report.reason);
      } else {
        std::fprintf(out_, ": %s reports ", report.variable);
        printVisible(out_, report.held);
      }
      break;
  }
  return false;
}

void TextPrinter::settingsSummary(const SettingCounts& counts) {
  if (counts.total == 0) {
    std::fputs("No settings of control variables in the environment\n", out_);
    return;
  }
  std::fprintf(out_, "%d %s: %d ok, %d ignored, %d unknown, %d conflict, %d unverified",
               counts.total, counts.total == 1 ? "setting" : "settings", counts.ok, counts.ignored,
               counts.unknown, counts.conflict, counts.unverified);
  // The statuses that only a refusing or misreading library gives are
  // counted where they occur, so that a check without them reads as before.
  if (counts.refused > 0) std::fprintf(out_, ", %d refused", counts.refused);
  if (counts.misread > 0) std::fprintf(out_, ", %d misread", counts.misread);
  if (counts.inert > 0) std::fprintf(out_, ", %d inert", counts.inert);
  std::fputc('\n', out_);
}

void TextPrinter::changedVariable(const ChangedReport& report) {
  std::fprintf(out_, "%s = ", report.name);
  printVisible(out_, report.value);
  std::fputs(" (default ", out_);
  // An empty default said in a word: "(default , from" reads as a typo.
  if (report.defaultValue[0] == '\0') {
    std::fputs("empty", out_);
  } else {
    printVisible(out_, report.defaultValue);
  }
  std::fputs(", from ", out_);
  printVisible(out_, report.source);
  std::fputc(')', out_);
  if (report.inert != nullptr) std::fprintf(out_, ", inert: %s", report.inert);
  std::fputc('\n', out_);
}

void TextPrinter::settingNotShown(const NotShownReport& report) {
  printVisible(out_, report.name);
  std::fputc('=', out_);
  printVisible(out_, report.value);
  if (report.launcher) std::fputs(" (set by the launcher)", out_);
  std::fprintf(out_, ": not shown: %s\n", report.reason);
}

void TextPrinter::changedSummary(int count, int notShown) {
  if (count > 0) return;
  // A setting whose effect could not be shown may have changed a variable:
  // "every variable" would claim what was never read.
  if (notShown == 0) {
    std::fputs("Every variable holds its default\n", out_);
  } else {
    std::fprintf(out_,
                 "No variable differs from its default as the library reports it; %d %s could "
                 "not be shown\n",
                 notShown, notShown == 1 ? "setting" : "settings");
  }
}

const char* settingSourceText(const SettingReport& report) {
  switch (report.source) {
    case SettingSource::LAUNCHER:
      return "launcher";
    case SettingSource::PARAMETER_FILE:
      return report.place;
    default:
      return "environment";
  }
}

const char* settingStatusWord(SettingStatus status) {
  static const char* const WORDS[] = {"ok",         "ignored", "unknown", "conflict",
                                      "unverified", "refused", "misread", "inert"};
  return WORDS[static_cast<int>(status)];
}
