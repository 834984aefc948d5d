// What the script tests share: a host that records boxes (answering them
// from a list), error entries and trace text, with the fixture script files
// copied into a temporary script directory; an interpreter with two test
// keywords (ECHO$ shows the arguments it was handed, SECRET$ answers like a
// masked input field) and one without a handler (LATER); and running a
// text through either.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/winmsgbox.h"
#include "script/funcs/tbconffuncs.h"
#include "script/host/tscripthost.h"
#include "tests/support/tempdir.h"

class RecordedTrace : public TTraceOutput {
 public:
  void append(const std::string& text) override { this->text += text; }
  std::string text;
};

class RecordingHost : public TScriptHost {
 public:
  struct Box {
    std::string text, caption;
    unsigned style;
  };

  RecordingHost() {
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(KONFERRA_SOURCE_DIR) / "tests" /
                                                                "script" / "fixtures"))
      std::filesystem::copy_file(file.path(), directory_ / file.path().filename());
  }

  int messageBox(const std::string& text, const std::string& caption, unsigned style) override {
    boxes.push_back({text, caption, style});
    if (answers.empty()) return IDOK;
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void appendErrorLog(const std::string& entry) override { log.push_back(entry); }
  std::weak_ptr<TTraceOutput> openTraceWindow() override {
    windows.push_back(std::make_shared<RecordedTrace>());
    return windows.back();
  }
  std::string scriptDirectory() override { return directory_.path().string(); }
  VWindow* ownerWindow() override { return nullptr; }

  // The entries without their date and time and their line end.
  std::vector<std::string> entries() const {
    std::vector<std::string> texts;
    for (const std::string& e : log) texts.push_back(e.substr(20, e.size() - 22));
    return texts;
  }
  // Everything traced, whatever window it went to.
  std::string traced() const {
    std::string all;
    for (const auto& w : windows) all += w->text;
    return all;
  }

  std::vector<Box> boxes;
  std::deque<int> answers;  // the boxes' answers in turn, then OK
  std::vector<std::string> log;
  std::vector<std::shared_ptr<RecordedTrace>> windows;
  std::string maskedAnswer = "hunter2";
  // Runs while SECRET$ asks, as a dialog would let the user act meanwhile.
  std::function<void()> whenAsked;
  const std::filesystem::path& directory() const { return directory_.path(); }

 private:
  TempDir directory_{"scripts"};
};

// The program's interpreter with the test keywords.
class ProbeInterpreter : public TBConfFuncs {
 public:
  explicit ProbeInterpreter(RecordingHost* host) : TBConfFuncs(host), host_(host) {
    addTable(probes, static_cast<int>(std::size(probes)));
  }

 private:
  void echo(TArgList& arguments) {
    for (int k = 1; k <= arguments.count(); ++k) {
      if (k > 1) stringResult_.text += "|";
      stringResult_.text += arguments.values[static_cast<std::size_t>(k - 1)].isNumber ? formatG(arguments.number(k))
                                                                                       : arguments.string(k).text;
    }
  }
  void secret(TArgList&) {
    if (host_->whenAsked) host_->whenAsked();
    stringResult_.text = host_->maskedAnswer;
    stringResult_.masked = true;
  }
  RecordingHost* host_;
  static inline const TKeywordEntry probes[] = {
      {"ECHO$", keywordHandler(&ProbeInterpreter::echo), 1, 3, 0x2, kwString},
      {"LATER", nullptr, 0, 0, 0x0, kwStatement},
      {"SECRET$", keywordHandler(&ProbeInterpreter::secret), 0, 0, 0x0, kwString},
  };
};

// The value of a variable after a run as text: the string of a "$" name,
// else the number in "%g" form; "(none)" when there is no such variable.
inline std::string valueOf(const TBasic& basic, const std::string& name) {
  const TScriptValue* v = basic.variable(name);
  if (!v) return "(none)";
  return name.back() == '$' ? v->string.text : formatG(v->number);
}
