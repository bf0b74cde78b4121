#pragma once
// The stand-in game library that scripts run against: the modules and classes of
// the game's runtime with methods that do nothing, and the RPG data classes.
class TRubyEval;

namespace NullRgss {

// Gives the two components their programs and evaluates them into the shared
// interpreter, the game library first (the data classes build on its Table, Color
// and Sprite). Each component keeps its own status and message.
void Load(TRubyEval& rgss, TRubyEval& rpg);

}  // namespace NullRgss
