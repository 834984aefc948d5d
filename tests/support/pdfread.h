// Reads a printed PDF back with the poppler tools: the text of each page,
// the words of each page with their places, and one page as a picture.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace pdfread {

inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The text of each page, in reading order with the layout kept.
inline std::vector<std::string> pages(const std::string& pdf) {
  const std::string text = run("pdftotext -layout " + quoted(pdf) + " - 2>/dev/null");
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
    result.push_back(text.substr(start, feed - start));
  return result;
}

// The names of the fonts the PDF embeds, one a line as pdffonts lists them.
inline std::string fonts(const std::string& pdf) { return run("pdffonts " + quoted(pdf) + " 2>/dev/null"); }

struct Word {
  double x, y;  // top-left, in points from the page's top-left
  std::string text;
};

// The words of each page with their places.
inline std::vector<std::vector<Word>> words(const std::string& pdf) {
  const std::string html = run("pdftotext -bbox " + quoted(pdf) + " - 2>/dev/null");
  std::vector<std::vector<Word>> result;
  const std::regex token(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), token); it != std::sregex_iterator(); ++it) {
    if ((*it)[0].str() == "<page ") {
      result.emplace_back();
    } else if (!result.empty()) {
      result.back().push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    }
  }
  return result;
}

// Saves one page (counted from 1) as a PNG at the resolution; true when
// the picture was made.
inline bool pageImage(const std::string& pdf, int page, int dpi, const std::string& pngStem) {
  const std::string n = std::to_string(page);
  run("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " -f " + n + " -l " + n + " " + quoted(pdf) + " " +
      quoted(pngStem) + " 2>/dev/null");
  FILE* f = std::fopen((pngStem + ".png").c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

}  // namespace pdfread
