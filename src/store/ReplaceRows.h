#pragma once
// What a replace over every script would do, packed: each match of the pattern in a
// script's whole text, as String#gsub finds them, with what replaces it, and the
// matches grouped in rows by the lines they lie on (a match that reaches over a line
// feed takes the next line into its row). The texts stay with the rows as they were
// when searched, so a row shows and applies what was searched whatever changes later.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

#include "store/ScriptId.h"

class TReplaceRows {
 public:
  // The most rows one replace gives (as a search), and the most matches in all; a
  // replace past either says so (Capped) and replaces nothing.
  static constexpr qsizetype Cap = 100000;
  static constexpr qsizetype MatchCap = 1000000;

  struct TMatch {
    quint32 Start, End;      // byte offsets in the script's text
    quint32 With, WithSize;  // the replacement, in the buffer of replacements
  };
  struct TRow {
    quint32 Script;     // index among the scripts searched
    quint32 Line;       // 1-based, the first line of the row
    quint32 LineStart;  // byte offsets of the row's lines in the text, the last line feed included
    quint32 LineEnd;
    quint32 First;  // its matches, in order
    quint32 Count;
  };
  struct TDamaged {
    QByteArray Name;
    QByteArray Id;  // decimal
    QByteArray Message;
  };
  // A stretch of text and whether it is a replaced part (before) or a replacement (after).
  struct TPiece {
    QByteArray Text;
    bool Marked = false;
  };
  // One change of a text: [Start, End) becomes With.
  struct TEdit {
    qsizetype Start = 0, End = 0;
    QByteArray With;
  };

  TReplaceRows();
  qsizetype Count() const;
  bool Capped() const;
  qsizetype MatchCount() const;  // of all rows
  const TRow& Row(qsizetype row) const;
  QByteArrayView Name(qsizetype row) const;
  QByteArrayView IdText(qsizetype row) const;
  std::optional<ScriptId> Id(qsizetype row) const;
  int Line(qsizetype row) const { return int(Row(row).Line); }
  // The line (or lines) of a row as it is and as it will be, without the white space
  // at its ends, in pieces; a line feed inside a row stays in its piece.
  QList<TPiece> Before(qsizetype row) const;
  QList<TPiece> After(qsizetype row) const;
  // The row's lines as they are, whole (line feeds included).
  QByteArrayView Lines(qsizetype row) const;
  // The row's matches as edits of its script's text (offsets in the text).
  QList<TEdit> Edits(qsizetype row) const;
  // The start of a match within the row's first line, for opening it.
  int Start(qsizetype row) const;
  int End(qsizetype row) const;

  qsizetype ScriptCount() const;
  QByteArrayView ScriptName(qsizetype script) const;
  QByteArrayView ScriptIdText(qsizetype script) const;
  std::optional<ScriptId> ScriptIdOf(qsizetype script) const;
  // The script's text as searched.
  QByteArrayView ScriptText(qsizetype script) const;
  // The script's text with the matches of the chosen rows replaced (rows: indices of
  // rows of this script, in order).
  QByteArray Replaced(qsizetype script, const QList<qsizetype>& rows) const;
  const QList<TDamaged>& Damaged() const;

  struct Data;
  explicit TReplaceRows(std::shared_ptr<const Data> data);

 private:
  std::shared_ptr<const Data> m_data;
};

// What TReplaceRows holds.
struct TReplaceRows::Data {
  struct Script {
    QByteArrayView Name, Id, Text;
  };
  std::shared_ptr<void> Held;  // keeps the searched texts alive (the interpreter's Strings)
  std::vector<Script> Scripts;
  std::vector<TRow> Rows;
  std::vector<TMatch> Matches;
  QByteArray Replacements;
  bool Capped = false;
  QList<TDamaged> Damaged;
};
