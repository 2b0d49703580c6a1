#pragma once

#include <QByteArray>

namespace lettrova {

// A fresh name for a temporary file in `folder`: ".lettrova-<boot>-<pid>-<random>.tmp", where
// <boot> is the start of this boot's id (twelve zeros where there is none), so that a later run
// can tell a leftover of a process that no longer runs from one still at work.
QByteArray TemporaryNameIn(const QByteArray &folder);

// Removes from `folder` the temporary files that processes which have ended (a kill, a crash,
// a power cut) left behind. Only names this program makes and that it can prove dead go: an
// earlier boot, or a process id that no longer exists (the only proof where a boot is unknown).
// Each folder is looked at once per process; failures are ignored (another run, another user's
// file).
void RemoveDeadTemporaries(const QByteArray &folder);

} // namespace lettrova
