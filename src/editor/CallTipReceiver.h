#pragma once
// What a call's receiver is, read from the text before the method's name: a
// constant (Bitmap, RPG::Cache, Zlib::Deflate) stands for that class, a literal
// ("", [], {}, 1, 1.5, :name) for one of its objects; anything else (a variable, a
// call's result) is not known. And where Ruby looks for a method of a receiver:
// the class, then its ancestors, nearest first.
#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

struct TCallReceiver {
  QByteArray className;     // empty: not known, or no receiver at all
  bool isConstant = false;  // the class itself (its class methods), not one of its objects

  // The receiver of a call whose name begins at index at of the line.
  static TCallReceiver Before(const QByteArray& line, int at);
};

class TClassTable {
 public:
  // Lines "class NAME: ANCESTORS" or "module NAME: ANCESTORS"; "#" starts a comment.
  static TClassTable FromText(const QString& text);
  // The program's table, from its resource (editor/calltips/classes.txt).
  static const TClassTable& Program();

  // The owners whose methods a receiver has, nearest first; empty when it is not known.
  QByteArrayList Chain(const TCallReceiver& receiver) const;

 private:
  struct Entry {
    bool module = false;
    QByteArrayList ancestors;
  };
  QHash<QByteArray, Entry> m_entries;
};
