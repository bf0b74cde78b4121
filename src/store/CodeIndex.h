#pragma once
// The index of the whole collection: each script's TScriptIndex with the text it
// was made from, and the questions the editor asks of it: where a name is defined
// (the receiver's class first), where it is used, what a script defines, which
// class a line is in. Kept by the window as scripts are indexed; plain data, no
// interpreter.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

#include "store/ScriptId.h"
#include "store/ScriptIndex.h"

// Whose method a call is, as far as the text says: a class's own methods
// (Foo.bar, self.bar in def self.x) or its objects' (Foo.new.bar, self.bar in a
// method). An empty class: not known.
struct TReceiverHint {
  QByteArray Class;
  bool ClassItself = false;
};

class TCodeIndex {
 public:
  struct TDefinition {
    ScriptId Script{0};
    QByteArray ScriptName;
    TCodeSymbol Symbol;
  };
  struct TUse {
    ScriptId Script{0};
    QByteArray ScriptName;
    int Line = 1, Column = 0;
  };

  // A script's index, replacing what it had; text: the one it was made from.
  void Set(ScriptId id, TScriptIndex index, const QByteArray& text);
  // The collection's scripts, in list order, with their names: the others go.
  void SetScripts(const QList<std::pair<ScriptId, QByteArray>>& scripts);
  void Clear();

  bool Has(ScriptId id) const { return m_scripts.contains(id.Value()); }
  int Size() const { return int(m_scripts.size()); }
  // The scripts of the collection that have been indexed.
  int Indexed() const;
  // Changes with every Set, SetScripts and Clear.
  quint64 Version() const { return m_version; }
  const TScriptIndex* Of(ScriptId id) const;
  QByteArray Text(ScriptId id) const;
  QByteArray Name(ScriptId id) const;
  // A line of the text the index was made from, without its line end.
  QByteArray LineOf(ScriptId id, int line) const;
  // Where a line lies in that text: its first byte, and the first of the next line
  // (its line end included); none for a line the text does not have.
  std::optional<std::pair<qsizetype, qsizetype>> LineRange(ScriptId id, int line) const;

  // Every definition of the name, in list order and then in the order of the text;
  // with a hint, those of the receiver's class and its superclasses come first,
  // nearest first. A class or module matches by its last name (Bar for A::Bar), a
  // writer "x=" by the attribute x. nearest: how many of the first ones are what
  // Ruby would call, the nearest class's methods of the kind the receiver calls
  // (more than one where a class defines it twice); 0 when none is.
  QList<TDefinition> Definitions(const QByteArray& name, const TReceiverHint& hint = {}, int* nearest = nullptr) const;
  // Every use of the name as an identifier, in list order and then in the order of
  // the text.
  QList<TUse> Uses(const QByteArray& name) const;
  // The classes, modules and methods (attributes and aliases included) of one
  // script, or of every script when none, in list order and then in the order of
  // the text.
  QList<TDefinition> Outline(std::optional<ScriptId> id = std::nullopt) const;
  // The class or module a line of a script is in ("A::B"; empty at the top level),
  // and whether that line is inside one of its own methods (def self.x).
  TReceiverHint SelfAt(ScriptId id, int line) const;
  // Where Ruby looks for a method of a class after the class itself, nearest
  // first, as the index knows it: the modules it includes (the last included
  // first), its superclass, that one's modules, and so on.
  QByteArrayList Ancestors(const QByteArray& classPath) const;

 private:
  struct TEntry {
    QByteArray name;
    TScriptIndex index;
    QByteArray text;
    bool indexed = false;
    QList<qsizetype> lineStarts;  // made when first asked for
  };
  void changed();
  const QHash<QByteArray, QList<std::pair<qint64, int>>>& byName() const;

  QHash<qint64, TEntry> m_scripts;
  QList<qint64> m_order;  // list order
  quint64 m_version = 1;
  // name -> (script, symbol index), made when first asked for after a change
  mutable QHash<QByteArray, QList<std::pair<qint64, int>>> m_byName;
  mutable QHash<QByteArray, QByteArray> m_superclasses;
  mutable QHash<QByteArray, QByteArrayList> m_includes;  // class path -> modules, as written
  mutable QSet<QByteArray> m_types;                      // every class and module path
  // A name written inside `scope` ("A::B") as the index knows it: A::B::name,
  // A::name or name.
  QByteArray resolve(const QByteArray& scope, const QByteArray& name) const;
  mutable bool m_byNameMade = false;
};
