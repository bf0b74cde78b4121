#pragma once
// Process-wide access to the one embedded interpreter: start-up, the captured
// standard streams and the few raw value operations that bypass evaluation.
#include <QByteArray>
#include <cstdint>
#include <functional>

using RubyValue = std::uintptr_t;  // a Ruby VALUE, kept opaque outside the bridge

namespace RubyWrapper {

// Starts the interpreter once per process; later calls do nothing.
void Start();
bool Started();

// Everything Ruby wrote to standard output or standard error since the last ClearOutput.
QByteArray Output();
void ClearOutput();
// Optional: called with the whole buffer after every write.
void SetOutputListener(std::function<void(const QByteArray&)> listener);

RubyValue Nil();
RubyValue ReadGlobal(const char* nameWithoutDollar);
void AssignGlobal(const char* nameWithoutDollar, RubyValue value);
RubyValue NewString(const QByteArray& bytes);
bool IsString(RubyValue v);
bool IsArray(RubyValue v);
long ArrayLength(RubyValue array);
RubyValue ArrayElement(RubyValue array, long index);
QByteArray StringBytes(RubyValue string);
void RemoveMethod(const char* name);
void SetScriptName(const char* name);

// Keeps a value alive while only C++ holds it (such as one from TRubyEval::EvalRaw).
void Protect(RubyValue* slot);
void Unprotect(RubyValue* slot);

}  // namespace RubyWrapper
