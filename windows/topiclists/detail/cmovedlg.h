// CMoveDlg: the picker of the moderator's Move command. It lists only the
// topics that can become the new parent of a topic (not the topic, none
// below it, not its present parent) and, on OK, moves the topic under the
// first one chosen.
#pragma once

#include <vector>

#include "windows/topiclists/cconfdlg.h"

class CTopView;
class ConfManager;
class Conference;

// The picker's result, made before the picker that refers to it.
struct CMoveChoice {
  std::vector<CHandle> chosen;
};

class CMoveDlg : private CMoveChoice, public CConfDlg {
  V_CLASS(CMoveDlg);

  // Runs modally. The frame (may be null) shows that the move runs and
  // looks for the change afterwards.
  CMoveDlg(VWindow* parent, Tree* tree, VString& filter, const Conference& topic, ConfManager& manager,
           CTopView* frame);
  CMoveDlg(VWindow* parent, Tree* tree, VString& filter, const Conference& topic, ConfManager& manager, CTopView* frame,
           BuildOnly);
  ~CMoveDlg() override;

  // Moves the topic under the first chosen one; a failure is reported
  // with the topic's name. The dialog ends with OK in every case.
  void accept() override;

  // Marks every topic of the tree that may become the topic's parent with
  // the dialog mark; the marks stay in the topics.
  static void markPossibleParents(Tree& tree, const Conference& topic);

 private:
  Tree* tree_;
  CHandle topic_;
  VString name_;
  ConfManager& manager_;
  CTopView* frame_;
};
