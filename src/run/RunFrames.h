#pragma once
// The framed format between the editor (or scrivel-cli run) and the runner it
// starts: each frame is a tag and a list of byte strings, so script texts, names
// and output cross unchanged whatever bytes they hold.
//
//   frame = tag " " count "\n" field*      tag: a-z, count: decimal
//   field = length "\n" bytes "\n"         length: decimal byte count
//
// What a runner sends is read as untrusted input: the scripts it ran may have
// written anything to the pipe, so the reader refuses what does not parse and
// frames past its bounds.
#include <QByteArray>
#include <QByteArrayList>
#include <optional>

namespace RunFrames {

// The frames the runner is sent, in order: one run (the folder for save_data), a
// script per script to run (position in the collection, name as it is to be shown,
// text), then end.
inline constexpr const char* Run = "run";
inline constexpr const char* Script = "script";
inline constexpr const char* End = "end";
// The frames the runner sends back (the scripts' output takes a way of its own):
// ready once the game library is in place, begin per script (its position), notice
// for a note of the runner's own, then one of error (the run's first error), exit
// (a script ended the run), fail (the runner could not do its work), and done
// after the last.
inline constexpr const char* Ready = "ready";
inline constexpr const char* Begin = "begin";
inline constexpr const char* Notice = "notice";
inline constexpr const char* Error = "error";
inline constexpr const char* Exit = "exit";
inline constexpr const char* Fail = "fail";
inline constexpr const char* Done = "done";

// The fields of an error frame, in order; the backtrace follows as one field per entry.
enum ErrorField { ErrPosition, ErrLine, ErrClass, ErrMessage, ErrWhere, ErrNote, ErrTrace };

QByteArray Encode(const char* tag, const QByteArrayList& fields = {});
inline QByteArray Number(qint64 n) { return QByteArray::number(n); }
// A decimal field as Number writes it; none for anything else.
std::optional<qint64> ParseNumber(const QByteArray& field);

class TReader {
 public:
  explicit TReader(qint64 maxFrameBytes = qint64(64) << 20) : m_max(maxFrameBytes) {}
  void Feed(const QByteArray& bytes) { m_buffer += bytes; }
  // The next whole frame, tag first; none while it is incomplete or once the input
  // is broken.
  std::optional<QByteArrayList> Next();
  bool Broken() const { return m_broken; }
  // Bytes fed that no whole frame holds yet.
  bool Pending() const { return m_pos < m_buffer.size(); }

 private:
  std::optional<QByteArray> line(qsizetype* at, int maxLength);

  QByteArray m_buffer;
  qsizetype m_pos = 0;
  qint64 m_max;
  bool m_broken = false;
};

}  // namespace RunFrames
