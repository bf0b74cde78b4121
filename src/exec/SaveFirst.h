#pragma once
// Running all scripts and the playtest take the scripts as the file (or the
// collection) holds them: with unsaved changes, the user is asked to save first.
class TActions;

namespace SaveFirst {

// Asks when there are unsaved changes: Yes saves and goes on, No goes on without
// saving, Cancel stops. True when the caller goes on.
bool Ask(const TActions& actions);

}  // namespace SaveFirst
