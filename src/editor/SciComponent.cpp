#include "editor/SciComponent.h"

#include "editor/Scintilla.h"

TSciComponent::~TSciComponent() { SetEditor(nullptr); }

void TSciComponent::SetEditor(TScintilla* editor) {
  if (m_editor == editor) return;
  if (m_editor) {
    m_editor->detachComponent(this);
    m_editor = nullptr;
    Detached();
  }
  if (!editor) return;
  m_editor = editor;
  editor->attachComponent(this);
  Attached();
}
