// The program: the real objects of every folder, made here at the top and
// handed to the frame through its interfaces, then the start-up.
#pragma once

#include <string>
#include <vector>

#include "frame/startup/startup.h"

// What the program hands the start-up: the server of the current
// directory and the objects of the folders above the frame that exist.
TProgramParts programParts();

// The program's main after the application object: the start-up with the
// words after the program's name; the exit code.
int konferraProgram(const std::vector<std::string>& words);
