#pragma once
// What a search and a replace share once their watched walk over the collection has
// ended: how a walk that did not end well reads, and the scripts and damaged texts
// it found.
#include <ruby.h>
#include <ruby/re.h>

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include "store/RubyCall.h"
#include "store/StoreCall.h"

namespace CollectionWalk {

inline QByteArrayView ViewOf(VALUE str) { return QByteArrayView(RSTRING_PTR(str), RSTRING_LEN(str)); }
inline QByteArray BytesOf(VALUE str) { return QByteArray(RSTRING_PTR(str), RSTRING_LEN(str)); }

inline QByteArray OnigMessage(OnigPosition code) {
  OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
  const int n = onig_error_code_to_str(text, code);
  return QByteArray(reinterpret_cast<const char*>(text), n);
}

// Why the walk gave no rows, if it did not: stopped or past its time, a Ruby error,
// the regexp engine's error, or no memory for its rows ("rows of the <what>").
inline std::optional<TStoreStatus> Failure(const TRubyCall& call, OnigPosition onigError, bool outOfMemory,
                                           const char* what) {
  if (call.stop != TEvalStop::None)
    return StoreCall::Failure(call.stop == TEvalStop::TimedOut ? EStoreFault::TimedOut : EStoreFault::Stopped,
                              call.message);
  if (call.state != 0)
    return NIL_P(call.error) ? StoreCall::Failure(EStoreFault::Failed, call.message) : StoreCall::FailureOf(call.error);
  if (onigError) return StoreCall::Failure(EStoreFault::Failed, OnigMessage(onigError));
  if (outOfMemory)
    return StoreCall::Failure(EStoreFault::Failed,
                              QByteArray("There was not enough memory for the rows of the ") + what + ".");
  return std::nullopt;
}

// The walk's [subjects, damaged]: each subject's three strings as views (the caller
// holds `found`), each damaged text's three fields as bytes.
template <typename Data>
void ReadFound(VALUE found, Data& data) {
  const VALUE subjects = rb_ary_entry(found, 0);
  data.Scripts.reserve(size_t(RARRAY_LEN(subjects)));
  for (long i = 0; i < RARRAY_LEN(subjects); ++i) {
    const VALUE s = rb_ary_entry(subjects, i);
    data.Scripts.push_back({ViewOf(rb_ary_entry(s, 0)), ViewOf(rb_ary_entry(s, 1)), ViewOf(rb_ary_entry(s, 2))});
  }
  const VALUE damaged = rb_ary_entry(found, 1);
  for (long i = 0; i < RARRAY_LEN(damaged); ++i) {
    const VALUE d = rb_ary_entry(damaged, i);
    data.Damaged.append({BytesOf(rb_ary_entry(d, 0)), BytesOf(rb_ary_entry(d, 1)), BytesOf(rb_ary_entry(d, 2))});
  }
}

}  // namespace CollectionWalk
