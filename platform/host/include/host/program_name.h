// The name the platform's messages on stderr start with ("morvelant: ..."), so
// each executable's say whose they are. Each main() sets its own first thing;
// until then it is "morvelant".
#pragma once

namespace host {

// `name` must live as long as the program (a string literal).
void set_program_name(const char* name);
const char* program_name();

}  // namespace host
