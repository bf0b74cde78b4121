#pragma once
// How an operation of the script store went: done, or why not, with the message
// for the user and the file it names. Every caller decides what to show.
#include <QByteArray>
#include <utility>

enum class EStoreFault {
  None,
  Missing,     // nothing at the path
  NotAFile,    // a folder, pipe or device where a file should be
  Refused,     // what a file or the clipboard holds is no script collection, or is more than one may hold
  Damaged,     // a script's text is no zlib stream
  NoScript,    // no script has that id, or no place is there
  System,      // the system refused (permission, a full disk, ...)
  BadPattern,  // a search pattern that does not compile
  TimedOut,    // a search ran past its time limit
  Stopped,     // a search was stopped
  Failed,      // anything else; the message says what
};

struct TStoreStatus {
  EStoreFault Fault = EStoreFault::None;
  QByteArray Message;  // empty after success
  QByteArray File;     // the file or folder the failure is about, where there is one

  bool Ok() const { return Fault == EStoreFault::None; }
  explicit operator bool() const { return Ok(); }
};

template <typename T>
struct TStoreResult : TStoreStatus {
  T Value{};

  TStoreResult() = default;
  TStoreResult(T value) : Value(std::move(value)) {}                        // NOLINT: a success converts
  TStoreResult(TStoreStatus failure) : TStoreStatus(std::move(failure)) {}  // NOLINT: so does a failure
};
