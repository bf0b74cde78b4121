#pragma once
// What the runner reports of a script that ended the run, made from the facts the
// interpreter gives (class, message, backtrace entries): which script and line it
// happened in, and the texts the user reads, with every label of a script
// (Section012) given as that script's name.
#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <optional>

namespace RunReport {

// A backtrace entry as Ruby gives it.
struct TEntry {
  QByteArray Path;
  qint64 Line = -1;
  QByteArray Method;
};

class TNames {
 public:
  void Add(qint64 position, const QByteArray& name) { m_names.insert(position, name); }
  // The position a label names (Section012: 12), if it is one of this run's scripts.
  std::optional<qint64> PositionOf(const QByteArray& path) const;
  // The name as the user knows the script; one without a name by its position (#12).
  QByteArray NameOf(qint64 position) const;
  // The label the game gives the script at a position.
  static QByteArray LabelOf(qint64 position);
  // Names in place of the labels at the start of each line of a text.
  QByteArray Named(const QByteArray& text) const;

 private:
  QHash<qint64, QByteArray> m_names;
};

// Entries as the interpreter gives them, a text entry ("path:line:in `m'") split
// into its parts; the frames of the runner's own driver (`driver`) and all outside
// them are left out.
QList<TEntry> Entries(const QList<TEntry>& raw, const QByteArray& driver);

inline constexpr int kTraceEntries = 100;
inline constexpr qsizetype kMessageBytes = 64 * 1024;

struct TError {
  qint64 Position = -1;
  qint64 Line = -1;
  QByteArray Class, Message, Where, Note;
  QByteArrayList Trace;
};

// An error: `text` is the script as it ran (for the note on Ruby 1.8).
TError Error(const QByteArray& className, const QByteArray& rawMessage, const QList<TEntry>& entries,
             const TNames& names, const QByteArray& text);
// Where a script was when it ended the run: the innermost entry in a script.
std::pair<qint64, qint64> Place(const QList<TEntry>& entries, const TNames& names);

}  // namespace RunReport
