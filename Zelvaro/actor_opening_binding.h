#pragma once

namespace zel {

class Zel;

// Points the realtime dispatch and the deep links at the session: taps and
// links open through `zelOpenActor`, the dispatch reads who is signed in,
// and the start screen starts listening to incoming links after sign-in.
void bindActorOpening(Zel &zel);

} // namespace zel
