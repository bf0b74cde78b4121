#include "exec/SaveFirst.h"

#include <QAction>

#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/Project.h"

namespace SaveFirst {

bool Ask(const TActions& actions) {
  QAction* save = actions[Cmd::SaveProject];
  if (!save->isEnabled()) return true;
  switch (Messages::Dialog(Messages::Kind::Confirmation, Messages::Buttons::YesNoCancel,
                           QString::fromUtf8(Msg::SaveBeforeExecuting))) {
    case Messages::Yes:
      RunCommand(save);
      return true;
    case Messages::No:
      return true;
    default:
      return false;
  }
}

}  // namespace SaveFirst
