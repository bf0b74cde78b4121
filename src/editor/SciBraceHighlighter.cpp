#include "editor/SciBraceHighlighter.h"

#include <algorithm>

#include "editor/Scintilla.h"

namespace {
using B = QsciScintillaBase;
bool isBrace(long ch) { return ch == '[' || ch == ']' || ch == '(' || ch == ')' || ch == '{' || ch == '}'; }
}  // namespace

void TSciBraceHighlighter::Clear() {
  if (TScintilla* e = Editor()) e->SendScintilla(B::SCI_BRACEHIGHLIGHT, static_cast<unsigned long>(-1), -1L);
}

void TSciBraceHighlighter::UpdateUi(int) {
  TScintilla* e = Editor();
  if (!e || !e->BraceHilite()) return;
  const long caret = e->SendScintilla(B::SCI_GETCURRENTPOS);
  long brace = -1;
  if (caret > 0 && isBrace(e->SendScintilla(B::SCI_GETCHARAT, caret - 1)))
    brace = caret - 1;
  else if (isBrace(e->SendScintilla(B::SCI_GETCHARAT, caret)))
    brace = caret;
  if (brace < 0) {
    Clear();
    e->SendScintilla(B::SCI_SETHIGHLIGHTGUIDE, 0);
    return;
  }
  const long partner = e->SendScintilla(B::SCI_BRACEMATCH, static_cast<unsigned long>(brace), 0L);
  if (partner < 0) {
    e->SendScintilla(B::SCI_BRACEBADLIGHT, brace);
    e->SendScintilla(B::SCI_SETHIGHLIGHTGUIDE, 0);
    return;
  }
  e->SendScintilla(B::SCI_BRACEHIGHLIGHT, static_cast<unsigned long>(brace), partner);
  const long c1 = e->SendScintilla(B::SCI_GETCOLUMN, brace);
  const long c2 = e->SendScintilla(B::SCI_GETCOLUMN, partner);
  e->SendScintilla(B::SCI_SETHIGHLIGHTGUIDE, std::min(c1, c2));
}
