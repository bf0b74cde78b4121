#pragma once
// The program's image list, by index.
#include <QIcon>

enum class Image {
  None = -1,
  Open,
  Close,
  Save,
  Reload,
  Find,
  Redo,
  Undo,
  Insert,
  Cut,
  Copy,
  Paste,
  Delete,
  FileFind,
  Next,
  Previous,
  Goto,
  PrevTab,
  NextTab,
  CloseTab,
  Project,
  Exit,
  List,
  Tabs,
  Script,
  Execute,
  OpenExternal,
  RunGame,
  About,
  ExportScripts,
  ImportScripts,
  Count
};

namespace Images {
const char* Name(Image image);
// Rendered once from the SVG resource; a null icon for Image::None.
QIcon Icon(Image image);
}  // namespace Images
