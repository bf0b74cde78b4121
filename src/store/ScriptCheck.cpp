#include "store/ScriptCheck.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>

#include "store/Ruby18Syntax.h"
#include "store/RubyProgram.h"
#include "store/SyntaxMessages.h"

namespace {

using Kind = TSyntaxProblem::EKind;
constexpr qint64 kPassTimeMs = 5000;  // then the check reports what it has

// The rewrites made on one line, in the order made, to map the parser's columns
// back to the text as written.
using TLineRewrites = QList<Ruby18Syntax::TRewrite>;

int original(int column, const TLineRewrites& rewrites) {
  if (column < 0) return column;
  for (auto it = rewrites.crbegin(); it != rewrites.crend(); ++it) {
    const int grown = int(it->Text.size()) - it->Length;
    if (column >= it->Column + int(it->Text.size()))
      column -= grown;
    else if (column > it->Column)
      column = it->Column + qMin(column - it->Column, it->Length);
  }
  return column;
}

qsizetype lineStart(const QByteArray& text, int line) {
  qsizetype at = 0;
  for (int i = 1; i < line; ++i) {
    at = text.indexOf('\n', at);
    if (at < 0) return -1;
    ++at;
  }
  return at;
}

// "coding" in any case, as the parser looks for it.
void plainComment(QByteArray& text, qsizetype from, qsizetype to) {
  for (qsizetype i = from; i + 6 <= to; ++i)
    if (qstrnicmp(text.constData() + i, "coding", 6) == 0) text[i + 1] = '0';
}

// The checker's Ruby part goes into the interpreter once per process.
struct TCheckProgram {
  bool ready = false;
  QByteArray error;
};
const TCheckProgram& checkProgram() {
  static const TCheckProgram program = [] {
    TCheckProgram p;
    p.ready = RubyProgram::Evaluate(QStringLiteral(":/store/script_check.rb"), "script_check.rb", &p.error);
    return p;
  }();
  return program;
}

}  // namespace

TScriptCheck::TScriptCheck() : m_label("check-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)) {
  const TCheckProgram& program = checkProgram();
  m_ready = program.ready;
  if (!m_ready) m_startError = program.error;
}

QByteArray TScriptCheck::Prepared(const QByteArray& text) {
  QByteArray out = text;
  for (qsizetype i = 0; i < out.size(); ++i)
    if (out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n')) out[i] = '\n';
  // Ruby reads the encoding from a comment that starts line 1, or line 2 after a
  // "#!" line.
  qsizetype start = 0;
  for (int line = 0; line < 2 && start < out.size(); ++line) {
    qsizetype end = out.indexOf('\n', start);
    if (end < 0) end = out.size();
    qsizetype first = start;
    while (first < end && (out[first] == ' ' || out[first] == '\t' || out[first] == '\f' || out[first] == '\v'))
      ++first;
    if (first < end && out[first] == '#') plainComment(out, first, end);
    start = end + 1;
  }
  return out;
}

std::optional<QByteArray> TScriptCheck::compile(const QByteArray& text) {
  QByteArray error;
  const std::optional<EvalValue> result = RubyProgram::Call("ScrivelCheck", "compile", {text, m_label}, &error);
  if (!result) return m_label + ":1: the check could not compile the script: " + error;
  if (result->isEmpty()) return std::nullopt;
  return result->toBytes();
}

QList<TSyntaxProblem> TScriptCheck::Check(const QByteArray& written) {
  if (!m_ready)
    return {TSyntaxProblem{Kind::Error, 1, -1, -1, "the check could not start: " + m_startError, {}, {}, 0}};
  QByteArray text = Prepared(written);
  QList<TSyntaxProblem> out;
  QHash<int, TLineRewrites> rewrites;
  SyntaxMessages::TError last;
  QElapsedTimer clock;
  clock.start();
  for (int pass = 0; pass < MaxPasses; ++pass) {
    const std::optional<QByteArray> message = compile(text);
    if (!message) break;
    const QList<SyntaxMessages::TError> errors = SyntaxMessages::Parse(*message, m_label, text);
    if (errors.isEmpty()) {  // a failure of another kind: its first line, without a label
      QByteArray first = message->split('\n').first();
      if (first.startsWith(m_label)) first = first.mid(first.indexOf(": ") + 2);
      out << TSyntaxProblem{Kind::Error, 1, -1, -1, first, {}, {}, 0};
      break;
    }
    // A rewrite that did not help brings the same error back: it was said.
    const bool again = pass > 0 && errors.first().Line == last.Line && errors.first().Start == last.Start &&
                       errors.first().What == last.What;
    last = errors.first();
    QList<std::pair<int, Ruby18Syntax::TRewrite>> made;  // line, rewrite
    QList<TSyntaxProblem> unread;  // the errors after a construct read past, which the next pass tells again
    bool readPast = false;
    Kind after = Kind::Error;
    for (qsizetype i = 0; i < errors.size(); ++i) {
      const SyntaxMessages::TError& e = errors[i];
      QList<QByteArray> lines = SyntaxMessages::Lines(text, e.Line);
      if (lines.size() != e.Line) lines.clear();
      const Ruby18Syntax::TFinding f = Ruby18Syntax::Examine(e.What, lines, lines.isEmpty() ? -1 : e.Start);
      const bool rewrite = !f.Note.isEmpty() && f.Rewrite && !again;
      if (i == 0) readPast = rewrite;
      TSyntaxProblem p;
      p.Line = e.Line;
      p.Message = e.What;
      p.Note = f.Note;
      p.Brief = f.Brief;
      p.Kind = !f.Note.isEmpty() ? Kind::Ruby18 : i == 0 && !again ? Kind::Error : after;
      if (p.Kind == Kind::FollowOn) p.After = errors.first().Line;
      // A note marks the construct; an error the place the parser points at.
      const bool own = f.Note.isEmpty() ? e.Start < 0 : f.Start >= 0;
      p.Start = original(own ? f.Start : e.Start, rewrites.value(e.Line));
      p.End = original(own ? f.End : e.End, rewrites.value(e.Line));
      if (p.End <= p.Start) p.Start = p.End = -1;
      if (i == 0) after = p.Kind == Kind::Ruby18 || again ? Kind::FollowOn : Kind::Error;
      if (i == 0 && again) continue;
      if (readPast && i > 0 && !rewrite) {
        p.Kind = p.Kind == Kind::Ruby18 ? p.Kind : Kind::FollowOn;
        p.After = errors.first().Line;
        unread << p;
        continue;
      }
      out << p;
      if (rewrite) made.append({e.Line, *f.Rewrite});
    }
    if (!readPast || made.isEmpty()) break;
    if (pass + 1 == MaxPasses || clock.elapsed() > kPassTimeMs) {
      out += unread;  // no pass is left to tell what they are
      break;
    }
    // Right to left on a line, so the columns of the others stay as the parser gave them.
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.Column > b.second.Column;
    });
    for (const auto& [line, r] : made) {
      const qsizetype at = lineStart(text, line);
      if (at < 0) continue;
      text.replace(at + r.Column, r.Length, r.Text);
      rewrites[line].append(r);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const TSyntaxProblem& a, const TSyntaxProblem& b) {
    return a.Line != b.Line ? a.Line < b.Line : a.Start < b.Start;
  });
  return out;
}
