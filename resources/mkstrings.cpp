// Build tool: compiles the string table (id<TAB>text per line) into a C++
// source, refusing two different texts under one id.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkstrings table.txt out.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "mkstrings: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::map<long, std::string> table;
  std::string line;
  int lineNumber = 0;
  bool ok = true;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto tab = line.find('\t');
    char* end = nullptr;
    long id = std::strtol(line.c_str(), &end, 10);
    if (tab == std::string::npos || end != line.c_str() + tab || id < 0 || id > 65535) {
      std::cerr << argv[1] << ":" << lineNumber << ": not id<TAB>text\n";
      ok = false;
      continue;
    }
    std::string text = line.substr(tab + 1);
    auto [it, added] = table.emplace(id, text);
    if (!added && it->second != text) {
      std::cerr << argv[1] << ":" << lineNumber << ": id " << id << " has two texts:\n  \"" << it->second << "\"\n  \""
                << text << "\"\n";
      ok = false;
    }
  }
  if (!ok) return 1;
  std::ofstream out(argv[2], std::ios::binary);
  out << "// Generated from the string table; do not edit.\n"
         "#include \"resources/strings.h\"\n\n"
         "namespace {\nconst KStringEntry kEntries[] = {\n";
  for (const auto& [id, text] : table) {
    out << "    {" << id << ", \"";
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      // The table writes line breaks and tabs as \n, \r and \t; a backslash
      // before anything else stands for itself.
      if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't' || text[i + 1] == 'r')) {
        out << '\\' << text[++i];
      } else if (c == '\\' || c == '"') {
        out << '\\' << c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
        out << octal;
      } else if (c == '?') {
        out << "\\?";  // no trigraphs
      } else {
        out << c;
      }
    }
    out << "\"},\n";
  }
  out << "};\n}  // namespace\n\n"
         "const KStringEntry* kStringTable = kEntries;\n"
         "const unsigned kStringTableSize = sizeof kEntries / sizeof kEntries[0];\n";
  return out ? 0 : 1;
}
