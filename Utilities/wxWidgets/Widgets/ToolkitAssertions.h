#pragma once

// The program's handler of the toolkit's failed assertions: each goes to the exception log as
// one line (the first few of each place in the toolkit's code), never to a box, and the
// program goes on, whatever the build. The toolkit's default handler shows a modal box, and
// its "Stop" ends the program on SIGTRAP: an assertion reached by stored data (a picture's
// data, a colour) would hold or end the program. Installed by the program's start, before
// the toolkit is; the GUI tests keep their own handler, which fails the test.
void LogToolkitAssertions();
