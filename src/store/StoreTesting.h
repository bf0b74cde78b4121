#pragma once
// For tests only: Ruby evaluated on a store's collection (self is the collection,
// its records @records), to read it as Ruby sees it or to break it on purpose.
#include <QByteArray>

#include "store/EvalValue.h"

class TScriptStore;

namespace StoreTesting {

// The value of source, evaluated with instance_eval; on failure an empty value and
// the message in error.
EvalValue Eval(TScriptStore& store, const QByteArray& source, QByteArray* error = nullptr);

}  // namespace StoreTesting
