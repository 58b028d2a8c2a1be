// A run that could not write an output it was asked for (a recording, the rendered music, a
// script's screenshot) plays on, and says so in its exit status, so a script can tell that
// the output is missing. The note is the process's: the outputs are written by parts that know
// nothing of each other (the music driver, the recorder's thread, the screenshots).
#pragma once

namespace platform {

// The exit status of a run that would have ended with 0 but for an output it could not write.
inline constexpr int outputFailedStatus = 4;

// An output this run was asked for could not be written (safe from any thread).
void noteOutputFailed();
bool outputFailed();
// The status a program ends with: `status`, or outputFailedStatus when that is 0 and an
// output failed (a status that already says something went wrong is kept).
int exitStatus(int status);

}  // namespace platform
