// The records of a run: a ControlRecord for each open IF block, WHILE loop,
// SUB and script text, and a ScriptFrame with the variables and the control
// stack of each running SUB or text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/expr/tscriptvalue.h"

struct ControlRecord {
  enum Flags : std::uint8_t {
    kSubBase = 0x80,
    kIfBlock = 0x40,
    kWhileLoop = 0x20,
    kTaken = 0x10,  // the branch is taken, the loop body runs
    kTextBase = 0x08,
  };
  long loopStart = -1;  // a loop's WHILE line
  long loopEnd = 0;     // its WEND line, once reached
  long resume = 0;      // where a SUB called from here returns to
  std::uint8_t flags = 0;

  bool is(std::uint8_t flag) const { return (flags & flag) != 0; }
};

class ScriptFrame {
 public:
  ScriptFrame() = default;
  ScriptFrame(const ScriptFrame&) = delete;
  ScriptFrame& operator=(const ScriptFrame&) = delete;

  // The variable of that name in this frame alone (case ignored), or null.
  TScriptValue* find(std::string_view name) const;
  // A new variable holding its own value.
  TScriptValue* define(std::string_view name, const TScriptValue& value);
  // A new parameter: the caller's value itself, not freed with the frame.
  void bind(std::string_view name, TScriptValue* callers);
  int parameterCount() const { return parameterCount_; }

  // The argument text of the last call made from this frame; none before.
  std::optional<std::string> callArguments;
  const char* text = nullptr;
  std::vector<std::unique_ptr<ControlRecord>> controlStack;
  // The text of a script file run in this frame.
  std::string fileText;
  ScriptFrame* global = nullptr;
  ScriptFrame* caller = nullptr;

 private:
  struct Variable {
    std::string name;
    TScriptValue* value;
    std::unique_ptr<TScriptValue> owned;
  };
  std::vector<Variable> variables_;
  int parameterCount_ = 0;
};
