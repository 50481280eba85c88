#pragma once

namespace ffb {

// Makes standard output reach the console the program was started from, for an answer such as
// --version. A Windows program with no console window of its own writes into nothing unless
// its output was redirected; elsewhere output always reaches the terminal, and this does
// nothing.
void answer_on_parent_console();

}  // namespace ffb
