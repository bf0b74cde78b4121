#include "editor/CallTipLists.h"

#include <QFile>

#include "editor/CallTipReceiver.h"
#include "editor/SciCallTips.h"
#include "editor/Scintilla.h"

QStringList CallTipLists::Load(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TSciCallTips* NewCallTips(const QString& objectName, const QString& listResource, QObject* parent) {
  auto* tips = new TSciCallTips(parent);
  tips->setObjectName(objectName);
  tips->EndDefinition = "\t";  // the signature ends at the tab before the owner
  tips->WordCharacters = TScintilla::DefaultWordChars;
  if (!listResource.isEmpty()) tips->SetApiStrings(CallTipLists::Load(listResource));
  tips->Classes = &TClassTable::Program();  // the receiver before the dot picks the forms
  return tips;
}
