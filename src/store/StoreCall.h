#pragma once
// How a Ruby error of the store's program becomes a TStoreStatus: its message as the
// user reads it, its kind and the file it is about.
#include <ruby.h>

#include <QByteArray>

#include "store/StoreResult.h"

namespace StoreCall {

TStoreStatus Failure(EStoreFault fault, const QByteArray& message, const QByteArray& file = {});
// file: what the failure is about when the error does not say.
TStoreStatus FailureOf(VALUE error, const QByteArray& file = {});

}  // namespace StoreCall
