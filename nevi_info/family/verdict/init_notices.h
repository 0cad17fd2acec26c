#pragma once

#include <cstddef>

// What a library says while MPI_Init runs of settings it does not use as
// given, and of which names a message speaks. Pure code over the text the
// library wrote on its output streams.

/// What a notice says of the variables it names.
enum class NoticeKind {
  IGNORED,    // a value is not used: "This value will be ignored."
  EXCLUSIVE,  // two variables exclude each other
};

/// Room for a notice's words, terminator included.
constexpr size_t NOTICE_WORDS_SIZE = 256;

/// One of Open MPI's boxed messages that says a value is ignored or that
/// two variables exclude each other.
struct InitNotice {
  NoticeKind kind;
  const char* box;  // the box's text, between its borders, in the message
  size_t length;
  // The box's first paragraph up to the end of the sentence that says so,
  // its lines joined by one blank, without a leading "WARNING: ".
  char words[NOTICE_WORDS_SIZE];
};

/// The first such notice in `*from` (NUL-terminated), and `*from` moved
/// past it; false when none is left.
bool nextInitNotice(const char** from, InitNotice* notice);

/// Whether `text` (`length` bytes) holds `name` as a whole word (letters,
/// digits and underscores), in any case: "PML ucx cannot be selected" names
/// pml, "(set via btl_tcp_eager_limit)" btl_tcp_eager_limit.
bool namesWord(const char* text, size_t length, const char* name);
