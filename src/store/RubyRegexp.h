#pragma once
// Ruby's own regular expressions, the dialect of the global search, for searching
// one text: a pattern compiled once with its options, searched forward or backward
// from a position, and a replacement expanded as String#sub reads it (\1, \k<name>,
// \0, \&, \\). The interpreter's regexp engine is called directly: no Ruby source
// is made from the pattern, the text or the replacement. Every search runs under a
// time limit, so a pattern that backtracks for ever cannot hold the window.
#include <QByteArray>
#include <QList>
#include <memory>

#include "store/EvalWatch.h"

// A text held by the interpreter for searching: one copy of the bytes, read as UTF-8.
// A byte that is no part of a UTF-8 character is searched as the control character
// SUB, so every position is the byte position in the text as given.
class TRubyText {
 public:
  TRubyText() = default;
  TRubyText(const char* data, qsizetype size);
  qsizetype Size() const { return m_size; }
  bool IsNull() const { return !m_slot; }

 private:
  friend class TRubyRegexp;
  struct Slot;
  std::shared_ptr<Slot> m_slot;
  qsizetype m_size = 0;
};

struct TRegexpMatch {
  qsizetype Start = -1, End = -1;
  // Start and end of every group, group 0 first; -1 for a group that took no part.
  QList<qsizetype> Groups;
  bool Found() const { return Start >= 0; }
};

class TRubyRegexp {
 public:
  struct Options {
    bool IgnoreCase = false;  // Unicode's case folding
    bool Literal = false;     // the pattern is plain text, and so is the replacement
    // Not empty: only matches that begin and end at the edge of a word, a word being
    // a run of these characters and of characters beyond ASCII.
    QByteArray WordChars;
  };
  enum class Status { Ok, Invalid, Failed, TimedOut, Stopped };

  TRubyRegexp() = default;
  TRubyRegexp(const QByteArray& pattern, const Options& options);

  bool IsValid() const { return bool(m_slot); }
  // How the last operation went, and Ruby's message (or why it was stopped) when not well.
  Status LastStatus() const { return m_status; }
  QByteArray Error() const { return m_error; }

  // Bounds every search (a time limit; keepGoing may keep the windows painted).
  TEvalWatch Watch{10000, {}};

  // Forward: the first match that starts at or after from; backward: the last that
  // starts at or before it. Matches end by end (-1: the text's end), as if the text
  // ended there.
  TRegexpMatch Find(const TRubyText& text, qsizetype from, bool backward, qsizetype end = -1);

  struct Replacement {
    qsizetype Start = 0, End = 0;
    QByteArray Text;
  };
  // Every match that starts in [from, end] and ends by end, in the order String#gsub
  // finds them, each with its replacement.
  QList<Replacement> ReplaceAll(const TRubyText& text, qsizetype from, qsizetype end, const QByteArray& replacement);
  // The replacement for a match of this text.
  QByteArray Expand(const QByteArray& replacement, const TRubyText& text, const TRegexpMatch& match);

 private:
  struct Slot;
  std::shared_ptr<Slot> m_slot;
  Options m_options;
  Status m_status = Status::Invalid;
  QByteArray m_error;
};
