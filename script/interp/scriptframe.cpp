// Frames and their variables.
#include "script/interp/scriptframe.h"

#include "platform/views/core/vstring.h"

// Keeps a frame's variables in order of creation, owned or aliased; a search takes the first
// match, so a later variable of the same name stays hidden.
TScriptValue* ScriptFrame::find(std::string_view name) const {
  for (const Variable& v : variables_) {
    if (vCompareNoCase(v.name, name) == 0) return v.value;
  }
  return nullptr;
}

TScriptValue* ScriptFrame::define(std::string_view name, const TScriptValue& value) {
  auto owned = std::make_unique<TScriptValue>(value);
  // Taken before the move; the heap value stays put when the vector grows, so the pointer remains
  // valid.
  TScriptValue* held = owned.get();
  variables_.push_back({std::string(name), held, std::move(owned)});
  return held;
}

void ScriptFrame::bind(std::string_view name, TScriptValue* callers) {
  variables_.push_back({std::string(name), callers, nullptr});
  ++parameterCount_;
}
