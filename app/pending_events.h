#pragma once

namespace lettrova {

// Lets pending window events run, as long loops do between their steps so the window stays
// responsive. Returns false once the program has been asked to end (the window was closed
// meanwhile): the caller then stops before its next step.
bool LetPendingEventsRun();

// Asks every running loop to stop at its next LetPendingEventsRun(). The window calls this when
// it is closed during a run or a scan.
void RequestProgramEnd();
bool ProgramEndRequested();
void ResetProgramEndRequest(); // for tests

} // namespace lettrova
