// The benchmarks' yardsticks written in Python: a script run by the
// system's python3, which prints the seconds it took on its first line.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// What the script printed first as a number, or a negative value when it
// could not run.
inline double pythonSeconds(const std::string& script) {
  FILE* pipe = popen(("/usr/bin/python3 - <<'EOF'\n" + script + "EOF\n").c_str(), "r");
  if (!pipe) return -1;
  char line[128] = {};
  double taken = -1;
  if (std::fgets(line, sizeof line, pipe)) taken = std::atof(line);
  pclose(pipe);
  return taken;
}

}  // namespace bench
