#include "editor/SciKeepIndent.h"

#include "editor/Scintilla.h"

namespace {
using B = QsciScintillaBase;
}

void TSciKeepIndent::CharAdded(int ch) {
  TScintilla* e = Editor();
  if (!e || !e->Indentation().testFlag(TScintilla::KeepIndent)) return;
  const int eol = e->SendScintilla(B::SCI_GETEOLMODE) == B::SC_EOL_CR ? '\r' : '\n';
  if (ch != eol) return;
  const long line = e->SendScintilla(B::SCI_LINEFROMPOSITION, e->SendScintilla(B::SCI_GETCURRENTPOS));
  long above = line - 1;
  // Completely empty lines are passed over; a line of blanks counts as indented.
  while (above >= 0 &&
         e->SendScintilla(B::SCI_GETLINEENDPOSITION, above) == e->SendScintilla(B::SCI_POSITIONFROMLINE, above))
    --above;
  const long indent = above >= 0 ? e->SendScintilla(B::SCI_GETLINEINDENTATION, above) : 0;
  if (indent < 1) return;
  e->SendScintilla(B::SCI_SETLINEINDENTATION, static_cast<unsigned long>(line), indent);
  e->SendScintilla(B::SCI_SETEMPTYSELECTION, e->SendScintilla(B::SCI_GETLINEINDENTPOSITION, line));
}
