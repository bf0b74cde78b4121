#pragma once
// A new line starts with the indentation of the nearest non-empty line above it,
// while the editor's Indentation holds KeepIndent.
#include "editor/SciComponent.h"

class TSciKeepIndent : public TSciComponent {
  Q_OBJECT
 public:
  using TSciComponent::TSciComponent;

 protected:
  void CharAdded(int ch) override;
};
