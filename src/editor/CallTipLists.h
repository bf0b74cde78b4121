#pragma once
// The program's two call-tip lists, carried as resources, and the instances that
// show them: the Ruby core library and the game library.
#include <QString>
#include <QStringList>

class QObject;
class TSciCallTips;

namespace CallTipLists {
inline const QString CoreLib = QStringLiteral(":/editor/calltips/core.api");
inline const QString RGSS = QStringLiteral(":/editor/calltips/rgss.api");

// The entries of a list, one a line.
QStringList Load(const QString& resource);
}  // namespace CallTipLists

// An instance with the settings both lists share, named and filled from a list.
TSciCallTips* NewCallTips(const QString& objectName, const QString& listResource, QObject* parent);
