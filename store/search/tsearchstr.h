// Search expressions: TSearchStr reads and checks what the user typed;
// TExprString evaluates a compiled expression of operand calls combined
// with set operators.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tinteger.h"
#include "foundation/tstring.h"

// The separator between the arguments of a compiled query's operands.
constexpr char kTermSeparator = '`';

class TStopWordSet;

class TSearchStr : public TString {
  V_CLASS(TSearchStr);

  enum Token : int { kEnd = 0, kWord = 1, kOpen = 2, kClose = 3, kAnd = 4, kOr = 5, kNot = 6 };

  TSearchStr() = default;
  TSearchStr(std::string_view text) : TString(text) {}
  ~TSearchStr() override;

  // The token at or after `position` (moved to its start) and its length.
  int nextToken(long& position, long& length) const;
  // 0, or the error code with the faulty token's position and length.
  int check(long& position, long& length, const TStopWordSet* stopWords) const;
};

class TExprString : public TString {
  V_CLASS(TExprString);

  // (operand name, arguments...) → the operand's set, or null.
  using Evaluator = std::function<std::unique_ptr<TSortedIntegerArray>(const std::vector<std::string>& call)>;

  TExprString() = default;
  TExprString(std::string_view text) : TString(text) {}
  ~TExprString() override;

  void setEvaluator(Evaluator evaluator) { evaluator_ = std::move(evaluator); }
  template <typename Client>
  void setEvaluator(Client* client,
                    std::unique_ptr<TSortedIntegerArray> (Client::*method)(const std::vector<std::string>&)) {
    if (!client || !method) {
      evaluator_ = nullptr;
      return;
    }
    evaluator_ = [client, method](const std::vector<std::string>& call) { return (client->*method)(call); };
  }
  // The separator in force; NUL, '"', '(' and ')' are refused.
  char setSeparator(char separator);
  char separator() const { return separator_; }
  // The expression's set (the caller's), or null when an operand failed.
  std::unique_ptr<TSortedIntegerArray> evaluate(bool applyNot);
  bool error() const { return error_; }
  using TString::error;

 private:
  std::unique_ptr<TSortedIntegerArray> readOperand(std::size_t& cursor);

  char separator_ = ',';
  bool applyNot_ = true;
  bool error_ = false;
  Evaluator evaluator_;
};
