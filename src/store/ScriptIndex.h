#pragma once
// What one script defines and where it uses each name, as the index of the
// collection keeps it (ScriptIndexer makes it, in the language worker): classes
// and modules, methods, attributes, aliases, constants and global variables, each
// with its place and the class or module around it; and every use of a name as an
// identifier, not inside strings or comments.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <optional>

struct TCodeSymbol {
  enum class EKind : char {
    Class = 'c',
    Module = 'm',
    Method = 'd',           // an instance method (top-level ones are Object's)
    SingletonMethod = 's',  // def self.name, def Foo.name, inside class << self
    Attribute = 'a',        // attr_reader and its kin: Detail is r, w or a
    Alias = 'l',            // alias and alias_method: Detail is the original
    Constant = 'k',
    Global = 'g',
    Include = 'i',  // include Foo in a class or module body: Name is Foo as written
  };
  EKind Kind = EKind::Method;
  QByteArray Name;    // as written: "pbStorePokemon", "foo=", "Bar::Baz" for class Bar::Baz
  QByteArray Owner;   // the path of the class or module around it ("A::B"); empty at the top level
  int Line = 1;       // 1-based, lines as the editor counts them
  int Column = 0;     // 0-based bytes within the line, where the name starts
  int EndLine = 1;    // of a class, module or method: the line of its end
  QByteArray Detail;  // a method's parameters as written ("(a, b = 1)"), a class's superclass

  bool IsMethod() const { return Kind == EKind::Method || Kind == EKind::SingletonMethod; }
  bool IsType() const { return Kind == EKind::Class || Kind == EKind::Module; }
  // A class's or module's own path: its owner's and its name ("A::B::C").
  QByteArray Path() const;

  bool operator==(const TCodeSymbol&) const = default;
};

struct TCodeUse {
  int Line = 1;
  int Column = 0;
  bool operator==(const TCodeUse&) const = default;
};

struct TScriptIndex {
  QList<TCodeSymbol> Symbols;               // in the order of the text
  QHash<QByteArray, QList<TCodeUse>> Uses;  // by name, in the order of the text

  // From the two texts the indexer writes (script_index.rb tells their form);
  // none when they are not of that form.
  static std::optional<TScriptIndex> Read(const QByteArray& symbols, const QByteArray& uses);
};
