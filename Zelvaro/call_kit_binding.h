#pragma once

namespace zel {

class Zel;

// Binds the call engine to the session notifier (the workspace sign-in of a
// join, the selected workspace, the signed-in user) and installs it where the
// application core reads the call state. Run once at start-up, before the
// core's start-up touches the engine.
void bindCallKit(Zel &zel);

} // namespace zel
