#pragma once
// The rows of one global search, packed: for each matching line the script it is in,
// its number and where it and its match lie in the script's text. The texts and
// names searched stay with the rows (as they were when searched, whatever changes
// afterwards), and a row's marked line is made from them only when it is read, so
// a hundred thousand rows cost a few megabytes and no object each.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

#include "store/ScriptId.h"

class TSearchRows {
 public:
  // The most rows one search gives; a search that matched more lines says so (Capped).
  static constexpr qsizetype Cap = 100000;

  struct TRow {
    quint32 Script;     // index of the script among those searched
    quint32 Line;       // 1-based
    quint32 LineStart;  // byte offsets of the line in the text, its line feed included
    quint32 LineEnd;
    quint32 Start;  // byte offsets of the match within the line
    quint32 End;
  };
  // A script whose text is damaged, which the search passed over.
  struct TDamaged {
    QByteArray Name;
    QByteArray Id;  // decimal
    QByteArray Message;
  };

  TSearchRows();
  // Rows of matches found another way (the uses of a name in the index): the
  // scripts' names, ids and texts, which the rows keep, and the rows in them.
  struct TScriptText {
    QByteArray Name, Id, Text;
  };
  static TSearchRows Of(const QList<TScriptText>& scripts, std::vector<TRow> rows);
  qsizetype Count() const;
  bool Capped() const;
  const TRow& Row(qsizetype row) const;
  // What a row shows: its script's name and id (decimal, as the file has it), line,
  // the match's byte offsets in the line.
  QByteArrayView Name(qsizetype row) const;
  QByteArrayView IdText(qsizetype row) const;
  std::optional<ScriptId> Id(qsizetype row) const;
  int Line(qsizetype row) const { return int(Row(row).Line); }
  int Start(qsizetype row) const { return int(Row(row).Start); }
  int End(qsizetype row) const { return int(Row(row).End); }
  // The line with ">" before the match and "<" after it, without the white space
  // (and NUL) at its ends.
  QByteArray Context(qsizetype row) const;
  // The names of the scripts searched, by their index.
  qsizetype ScriptCount() const;
  QByteArrayView ScriptName(qsizetype script) const;
  const QList<TDamaged>& Damaged() const;

  struct Data;
  explicit TSearchRows(std::shared_ptr<const Data> data);

 private:
  std::shared_ptr<const Data> m_data;
};
