#pragma once
// The open dialog of project handling: a project file or a script file.
#include <QString>
#include <functional>

class QWidget;

class TOpenDlg {
 public:
  // Shows the dialog; true when the user chose an existing file (then in FileName).
  bool Execute(QWidget* parent);
  QString FileName;

  // Tests choose the file instead of a user: return the path, or an empty text to cancel.
  using Chooser = std::function<QString()>;
  static void SetChooser(Chooser chooser);

  static void KeepQtSettingsAway();
  static QString Title();
  static QStringList Filters();
};
