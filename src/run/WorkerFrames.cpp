#include "run/WorkerFrames.h"

#include "run/RunFrames.h"

namespace WorkerFrames {
namespace {
using Kind = TSyntaxProblem::EKind;
constexpr int kFields = 8;  // kind, line, start, end, message, note, brief, after
constexpr qint64 kMaxLine = qint64(1) << 30;

QByteArray kindName(Kind k) {
  switch (k) {
    case Kind::Error:
      return "error";
    case Kind::Ruby18:
      return "ruby18";
    case Kind::FollowOn:
      return "followon";
  }
  return "error";
}

std::optional<Kind> kindOf(const QByteArray& name) {
  if (name == "error") return Kind::Error;
  if (name == "ruby18") return Kind::Ruby18;
  if (name == "followon") return Kind::FollowOn;
  return std::nullopt;
}
}  // namespace

QByteArrayList CheckAnswer(const QList<TSyntaxProblem>& problems) {
  QByteArrayList out;
  for (const TSyntaxProblem& p : problems)
    out << kindName(p.Kind) << RunFrames::Number(p.Line) << RunFrames::Number(p.Start) << RunFrames::Number(p.End)
        << p.Message << p.Note.toUtf8() << p.Brief.toUtf8() << RunFrames::Number(p.After);
  return out;
}

std::optional<QList<TSyntaxProblem>> ReadCheckAnswer(const QByteArrayList& fields) {
  if (fields.size() % kFields != 0) return std::nullopt;
  QList<TSyntaxProblem> out;
  for (qsizetype i = 0; i < fields.size(); i += kFields) {
    const std::optional<Kind> kind = kindOf(fields[i]);
    const std::optional<qint64> line = RunFrames::ParseNumber(fields[i + 1]);
    const std::optional<qint64> start = RunFrames::ParseNumber(fields[i + 2]);
    const std::optional<qint64> end = RunFrames::ParseNumber(fields[i + 3]);
    const std::optional<qint64> after = RunFrames::ParseNumber(fields[i + 7]);
    if (!kind || !line || !start || !end || !after || *line < 1 || *line > kMaxLine || *start < -1 ||
        *start > kMaxLine || *end < -1 || *end > kMaxLine || *after < 0 || *after > kMaxLine)
      return std::nullopt;
    TSyntaxProblem p;
    p.Kind = *kind;
    p.Line = int(*line);
    p.Start = int(*start);
    p.End = int(*end);
    p.Message = fields[i + 4];
    p.Note = QString::fromUtf8(fields[i + 5]);
    p.Brief = QString::fromUtf8(fields[i + 6]);
    p.After = int(*after);
    out << p;
  }
  return out;
}

}  // namespace WorkerFrames
