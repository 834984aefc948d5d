// Where the parts of a printed topic's page lie, in printer pixels, from
// the printer's dots per inch and its printable page.
#pragma once

struct TopicPageLayout {
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Box header, body, footer;
  int headerRuleY = 0, footerRuleY = 0;
  int ruleLeft = 0, ruleRight = 0;

  // A page of width × height pixels at x × y dots per inch.
  static TopicPageLayout of(int width, int height, int x, int y);
};
