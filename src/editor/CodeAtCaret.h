#pragma once
// The name at a place of a line of Ruby, as go to definition and find uses take it:
// an identifier, a constant, an @instance, @@class or $global variable (a method's
// ? or ! included), and what the text says of the receiver before it: none (the
// call goes to self), self, a class itself (Foo.bar), one of its objects
// (Foo.new.bar, "".bar), or something not known (a variable, a call's result).
#include <QByteArray>

struct TCodeAtCaret {
  enum class EReceiver { None, Self, ClassItself, Object, Unknown };
  QByteArray Name;         // empty: no name there
  int Start = 0, End = 0;  // its bytes in the line
  EReceiver Receiver = EReceiver::None;
  QByteArray Class;  // of ClassItself and Object

  // column: a byte offset in the line; a name that ends there counts as well.
  static TCodeAtCaret At(const QByteArray& line, int column);
};
