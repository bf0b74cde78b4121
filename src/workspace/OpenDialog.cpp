#include "workspace/OpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {
TOpenDlg::Chooser g_chooser;
}

void TOpenDlg::KeepQtSettingsAway() {
  // Qt's own file dialog keeps its history and view in the user's settings; this
  // program stores none, so those reads and writes go nowhere.
#ifndef Q_OS_WIN
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

void TOpenDlg::SetChooser(Chooser chooser) { g_chooser = std::move(chooser); }

QString TOpenDlg::Title() { return QStringLiteral("Choose project or script file"); }

QStringList TOpenDlg::Filters() {
  // The shown name keeps its own parentheses; Qt takes the patterns from the last
  // pair, which HideNameFilterDetails then hides.
  return {
      QStringLiteral("All supported Formats (*.rxproj; Scripts.rxdata) (*.rxproj Scripts.rxdata)"),
      QStringLiteral("RPG Maker XP Projects (*.rxproj) (*.rxproj)"),
      QStringLiteral("RPG Maker XP Data files (Scripts.rxdata) (Scripts.rxdata)"),
  };
}

bool TOpenDlg::Execute(QWidget* parent) {
  QString chosen;
  if (g_chooser) {
    chosen = g_chooser();
  } else {
    KeepQtSettingsAway();
    QFileDialog dlg(parent, Title());
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setNameFilters(Filters());
    dlg.selectNameFilter(Filters().first());
    dlg.setSizeGripEnabled(true);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) chosen = dlg.selectedFiles().first();
  }
  if (chosen.isEmpty()) return false;
  QFileInfo info(chosen);
  if (!info.isFile()) return false;  // the chosen file must exist
  FileName = info.absoluteFilePath();
  return true;
}
