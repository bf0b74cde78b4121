#pragma once
// Matching braces around the caret, drawn in the brace styles while the editor's
// BraceHilite is on.
#include "editor/SciComponent.h"

class TSciBraceHighlighter : public TSciComponent {
  Q_OBJECT
 public:
  using TSciComponent::TSciComponent;
  // Removes any highlight (BraceHilite switched off).
  void Clear();

 protected:
  void UpdateUi(int updated) override;
};
