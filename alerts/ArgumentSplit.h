#pragma once

#include <string>
#include <vector>

// Splits a program's parameter text into arguments the way a POSIX shell
// splits words, without running anything: blanks separate arguments; '...'
// keeps everything literally; "..." keeps everything but lets a backslash
// escape ", \, $ and `; outside quotes a backslash keeps the next character.
// Characters such as ; | & < > $ ( ) are plain text. An unclosed quote runs
// to the end of the text.
std::vector<std::string> SplitArguments(const std::string& text);
