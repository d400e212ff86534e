// Main: the frame procedure that runs on the first thread for the whole
// run.  It shows the frame "RUD Erez"; its File menu starts the inventory
// lists, each on a thread of its own.  Main returns when the frame closes.
#pragma once

namespace app {

void Main();

// Starts a named procedure on a new thread with the stack the lists have
// always asked for; a procedure the program lacks starts nothing.
// Answers the thread number, 0 when nothing started.
int StartProcedure(const char* name);

}  // namespace app
