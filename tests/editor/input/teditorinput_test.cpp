// Verifies the editor's keyboard and mouse handling with a measurer of
// fixed widths: key sequences over runs, formats, pictures and blocks with
// the items, caret and selection they leave, stepping and deleting by whole
// characters (accents, emoji sequences, jamo); read-only editors; the rows
// a subclass puts ahead of the key table; clicks, double clicks and drags
// with word selection, never inside a character; objects selected by a
// click; automatic scrolling by the distance outside the window; the
// deletion that meets positions the block does not hold; and text from
// input methods, committed or still being composed, through the real
// window.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QTest>
#include <span>
#include <string>
#include <vector>

#include "tests/editor/editorfixture.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/win/winmsgbox.h"

namespace {

// One key press as it is handed to TestEditor::key(): the code, which may carry K_Ctrl, K_Shift or
// K_Alt in the same integer, and the text the key produces. A movement key has an empty text; a
// character with no code of its own has code 0 and a text.
struct Key {
  int code;
  std::string text;
};

// Typing a text: letters and digits with their key codes, the rest by
// their characters alone.
std::vector<Key> typing(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) {
    // Stays 0 for a character that is no letter, digit or blank, so such a key reaches the editor
    // by its text alone.
    int code = 0;
    // Small letters take the code of their capital, as virtual key codes do: 'l' gives 'L' with
    // the text "l", so case lives in the text.
    if (c >= 'a' && c <= 'z') code = c - 'a' + 'A';
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) code = c;
    else if (c == ' ') code = VK_SPACE;
    // One key per byte, so the text must be ASCII: a UTF-8 character of several bytes would be cut
    // into several keys.
    keys.push_back({code, std::string(1, c)});
  }
  return keys;
}

// Joins two sequences so that a case can mix named keys with typed text, as press(VK_RETURN) +
// typing("c") does. The first operand is taken by value, so appending leaves the caller's sequence
// alone.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The same key several times with an empty text, so the editor has to act on the code alone. Enter
// inserting a break is tested this way too.
std::vector<Key> press(int code, int times = 1) {
  return std::vector<Key>(static_cast<std::size_t>(times), {code, ""});
}

// An editor 400 × 200 whose lines wrap at 394 pixels, the owner serving no
// blocks of its own.
struct Fixture {
  // Sets up an editor without showing a window. The fixed measurer goes in ahead of resized(), so
  // that the size is applied with the widths that the expected positions count on.
  explicit Fixture(bool readOnly = false, int width = 400, int height = 200)
      : editor(&owner, 0, 0, width, height, readOnly, 0) {
    editor.setCallbacks(owner.callbacks());
    editor.setMeasure(&measure);
    editor.resized(width, height);
  }
  // Replaces the document by the described one and brings the bottom of the view up to date, so
  // that keys and clicks meet a view that fits the new text.
  void show(const std::string& document) {
    setDocument(editor, document);
    editor.updateBottom();
  }
  // Feeds the keys in order and appends the answer of each to `taken`. Nothing is cleared here; a
  // test that reuses the fixture for several rows has to empty `taken` itself.
  void run(const std::vector<Key>& keys) {
    for (const Key& k : keys) taken.push_back(editor.key(k.code, k.text));
  }
  // Owner and measurer are declared ahead of the editor, which is given their addresses: members
  // are destroyed in reverse order, so both outlive it.
  Owner owner;
  FixedMeasure measure;
  TestEditor editor;
  // What key() answered, one entry per key: true where the editor took the key, false where it
  // left it to others.
  std::vector<bool> taken;
};

// Table of key sequences, each run on an editor of its own. Positions read {block, item, offset},
// with the offset in UTF-8 bytes. In the documents "|" parts blocks, "/" parts items, "#" is a
// picture and "%" a format change; a paragraph break is the two bytes "\r\n" inside a run. So
// "ab/#" with {0, 1, 0} means in front of the picture, and {0, 2, 0} behind it, one past the last
// item.
TEST(EditorKeys, SequencesChangeItemsCaretAndSelection) {
  struct Case {
    const char* name;
    const char* before;
    // Where the caret starts. With a selection it is the end that moves, and `selectFrom` is the
    // fixed one, so it may lie on either side.
    TEditPosition caret;
    TEditPosition selectFrom;  // none: no selection
    std::vector<Key> keys;
    const char* after;
    TEditPosition caretAfter;
    TEditPosition selectionEnd;  // none: collapsed at the caret
  };
  // A default position counts as none, which isNone() reports; the table uses it for "no
  // selection" before and after the keys.
  const TEditPosition none;
  // Characters that show as one but are several code points.
  const std::string accented = "e\xCC\x81", thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
  // Three emoji of 4 bytes joined by two ZWJ of 3 bytes make 18 bytes, so behind "a" the family
  // ends at offset 19, where its Backspace case starts.
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  // The flag is two code points of 4 bytes, 8 in all. The jamo syllable is three of 3 bytes, 9 in
  // all, so it ends at offset 10 behind the "x".
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", jamo = "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB";
  // The combined strings are named variables because the table keeps bare char pointers: c_str()
  // of a temporary would dangle by the time the loop reads it.
  const std::string accentedX = accented + "x", aAccented = "a" + accented, thumbBang = thumb + "!";
  const std::string aFamily = "a" + family, xJamo = "x" + jamo, flagZ = flag + "z";
  // Three code points a character, so a break between code points would
  // mostly fall inside one.
  std::string longWord;
  // Each round adds one character of 5 bytes and three code points, 24 pixels wide at 8 a code
  // point. A line of 394 pixels holds 16 of them (384 pixels), so End must stop at byte 80. A
  // break between code points would fit 49 of them and end at 81, behind a bare "a".
  for (int i = 0; i < 40; ++i) longWord += "a\xCC\x81\xCC\xA3";
  // Some results follow from how positions are normalised. Typing in front of a picture extends
  // the run before it, so {0, 1, 0} becomes {0, 0, 3} in "abx/#". End on a block's last line gives
  // {0, 1, 0}, past the last item, while in front of a paragraph break it stays inside the run, as
  // {0, 0, 3} in "abc\r\ndef".
  const Case cases[] = {
      {"typing inside a word", "helo", {0, 0, 3}, none, typing("l"), "hello", {0, 0, 4}, none},
      {"typing in front of a picture grows the run before",
       "ab/#",
       {0, 1, 0},
       none,
       typing("x"),
       "abx/#",
       {0, 0, 3},
       none},
      {"typing in front of a picture with no run before", "#", {0, 0, 0}, none, typing("x"), "x/#", {0, 0, 1}, none},
      {"typing after a picture that ends the block", "ab/#", {0, 2, 0}, none, typing("x"), "ab/#/x", {0, 2, 1}, none},
      {"Enter inside a run", "abcdef", {0, 0, 3}, none, press(VK_RETURN), "abc\r\ndef", {0, 0, 5}, none},
      {"Enter counts as typed", "ab", {0, 0, 2}, none, press(VK_RETURN) + typing("c"), "ab\r\nc", {0, 0, 5}, none},
      {"Backspace after a picture deletes it", "ab/#/cd", {0, 2, 0}, none, press(VK_BACK), "ab/cd", {0, 1, 0}, none},
      {"Backspace over a character", "abc", {0, 0, 2}, none, press(VK_BACK), "ac", {0, 0, 1}, none},
      {"Backspace at the document's start", "abc", {0, 0, 0}, none, press(VK_BACK), "abc", {0, 0, 0}, none},
      {"Delete at the end", "abc", {0, 0, 3}, none, press(VK_DELETE), "abc", {0, 0, 3}, none},
      {"Delete takes a picture", "a/#/b", {0, 1, 0}, none, press(VK_DELETE), "a/b", {0, 1, 0}, none},
      {"Ctrl+Delete takes the word and its blank",
       "hello world",
       {0, 0, 0},
       none,
       press(K_Ctrl | VK_DELETE),
       "world",
       {0, 0, 0},
       none},
      {"typing replaces the selection", "hello world", {0, 0, 5}, {0, 0, 0}, typing("J"), "J world", {0, 0, 1}, none},
      {"Backspace deletes the selection", "abcdef", {0, 0, 4}, {0, 0, 1}, press(VK_BACK), "aef", {0, 0, 1}, none},
      {"a selection across blocks: the blocks stay",
       "ab|cd",
       {1, 0, 1},
       {0, 0, 1},
       press(VK_DELETE),
       "ad|",
       {0, 0, 1},
       none},
      {"a selection of a whole run in front of a picture",
       "ab/#",
       {0, 1, 0},
       {0, 0, 0},
       press(VK_DELETE),
       "#",
       {0, 0, 0},
       none},
      {"Right over a character", "abc", {0, 0, 0}, none, press(VK_RIGHT), "abc", {0, 0, 1}, none},
      {"Right over the end of a comment to the next one",
       "hello\r\n|next",
       {0, 0, 5},
       none,
       press(VK_RIGHT),
       "hello\r\n|next",
       {1, 0, 0},
       none},
      {"Right stops in front of the break that ends a comment",
       "hello\r\n|next",
       {0, 0, 4},
       none,
       press(VK_RIGHT),
       "hello\r\n|next",
       {0, 0, 5},
       none},
      {"Left from a comment's start to the end of the one before",
       "hello\r\n|next",
       {1, 0, 0},
       none,
       press(VK_LEFT),
       "hello\r\n|next",
       {0, 0, 5},
       none},
      {"Right over a break inside a run takes both characters",
       "ab\r\ncd|x",
       {0, 0, 2},
       none,
       press(VK_RIGHT),
       "ab\r\ncd|x",
       {0, 0, 4},
       none},
      {"Right passes formats, stops in front of a picture, then passes it",
       "ab/%/#",
       {0, 0, 1},
       none,
       press(VK_RIGHT, 2),
       "ab/%/#",
       {0, 3, 0},
       none},
      {"Right over a picture", "#/ab", {0, 0, 0}, none, press(VK_RIGHT), "#/ab", {0, 1, 0}, none},
      {"Left over a UTF-8 character", "a\xC3\xA9z", {0, 0, 3}, none, press(VK_LEFT), "a\xC3\xA9z", {0, 0, 1}, none},
      {"Shift+Right selects", "abc", {0, 0, 0}, none, press(K_Shift | VK_RIGHT, 2), "abc", {0, 0, 2}, {0, 0, 0}},
      {"Left ends a selection at its start", "abcd", {0, 0, 3}, {0, 0, 1}, press(VK_LEFT), "abcd", {0, 0, 1}, none},
      {"Right ends a selection at its end", "abcd", {0, 0, 1}, {0, 0, 3}, press(VK_RIGHT), "abcd", {0, 0, 3}, none},
      {"Ctrl+Right to the next word",
       "hello world",
       {0, 0, 1},
       none,
       press(K_Ctrl | VK_RIGHT),
       "hello world",
       {0, 0, 6},
       none},
      {"Ctrl+Right stays in its block",
       "hello|world",
       {0, 0, 1},
       none,
       press(K_Ctrl | VK_RIGHT, 2),
       "hello|world",
       {0, 1, 0},
       none},
      {"Ctrl+Left to the word's start",
       "hello world",
       {0, 0, 11},
       none,
       press(K_Ctrl | VK_LEFT),
       "hello world",
       {0, 0, 6},
       none},
      {"Ctrl+Left over blanks",
       "hello   world",
       {0, 0, 8},
       none,
       press(K_Ctrl | VK_LEFT),
       "hello   world",
       {0, 0, 0},
       none},
      {"Ctrl+Shift+Left selects a word",
       "hello world",
       {0, 0, 11},
       none,
       press(K_Ctrl | K_Shift | VK_LEFT),
       "hello world",
       {0, 0, 6},
       {0, 0, 11}},
      {"End of a line", "abc", {0, 0, 1}, none, press(VK_END), "abc", {0, 1, 0}, none},
      {"Home", "abc", {0, 0, 2}, none, press(VK_HOME), "abc", {0, 0, 0}, none},
      {"End stops in front of a paragraph break",
       "abc\r\ndef",
       {0, 0, 0},
       none,
       press(VK_END),
       "abc\r\ndef",
       {0, 0, 3},
       none},
      {"Ctrl+End and Ctrl+Home", "ab|cd", {0, 0, 1}, none, press(K_Ctrl | VK_END), "ab|cd", {1, 1, 0}, none},
      {"Ctrl+Home", "ab|cd", {1, 0, 1}, none, press(K_Ctrl | VK_HOME), "ab|cd", {0, 0, 0}, none},
      {"Down and Up between lines", "abc\r\ndef", {0, 0, 1}, none, press(VK_DOWN), "abc\r\ndef", {0, 0, 6}, none},
      {"Up", "abc\r\ndef", {0, 0, 6}, none, press(VK_UP), "abc\r\ndef", {0, 0, 1}, none},
      {"Ctrl+Z does nothing", "abc", {0, 0, 1}, none, press(K_Ctrl | 'Z'), "abc", {0, 0, 1}, none},
      {"Tab types a tab", "ab", {0, 0, 1}, none, std::vector<Key>{{VK_TAB, "\t"}}, "a\tb", {0, 0, 2}, none},
      {"Right over a letter and its accent",
       accentedX.c_str(),
       {0, 0, 0},
       none,
       press(VK_RIGHT),
       accentedX.c_str(),
       {0, 0, 3},
       none},
      {"Left over a letter and its accent",
       accentedX.c_str(),
       {0, 0, 3},
       none,
       press(VK_LEFT),
       accentedX.c_str(),
       {0, 0, 0},
       none},
      {"Shift+Right selects the letter with its accent",
       accentedX.c_str(),
       {0, 0, 0},
       none,
       press(K_Shift | VK_RIGHT),
       accentedX.c_str(),
       {0, 0, 3},
       {0, 0, 0}},
      {"Shift+Left selects the letter with its accent",
       aAccented.c_str(),
       {0, 0, 4},
       none,
       press(K_Shift | VK_LEFT),
       aAccented.c_str(),
       {0, 0, 1},
       {0, 0, 4}},
      {"Backspace takes the accent with its letter",
       aAccented.c_str(),
       {0, 0, 4},
       none,
       press(VK_BACK),
       "a",
       {0, 0, 1},
       none},
      {"Delete takes the letter with its accent",
       accentedX.c_str(),
       {0, 0, 0},
       none,
       press(VK_DELETE),
       "x",
       {0, 0, 0},
       none},
      {"Right over an emoji with its skin tone",
       thumbBang.c_str(),
       {0, 0, 0},
       none,
       press(VK_RIGHT),
       thumbBang.c_str(),
       {0, 0, 8},
       none},
      {"Backspace takes a whole family joined by ZWJ",
       aFamily.c_str(),
       {0, 0, 19},
       none,
       press(VK_BACK),
       "a",
       {0, 0, 1},
       none},
      {"Left over a syllable of Hangul jamo",
       xJamo.c_str(),
       {0, 0, 10},
       none,
       press(VK_LEFT),
       xJamo.c_str(),
       {0, 0, 1},
       none},
      {"Delete takes a flag", flagZ.c_str(), {0, 0, 0}, none, press(VK_DELETE), "z", {0, 0, 0}, none},
      {"a long word broken at the line's end keeps its accents",
       longWord.c_str(),
       {0, 0, 0},
       none,
       press(VK_END),
       longWord.c_str(),
       {0, 0, 80},
       none},
      {"Ctrl with a letter types nothing",
       "ab",
       {0, 0, 1},
       none,
       std::vector<Key>{{K_Ctrl | 'Q', "\x11"}},
       "ab",
       {0, 0, 1},
       none},
      {"Alt+C types nothing and keeps the selection",
       "hello world",
       {0, 0, 5},
       {0, 0, 0},
       std::vector<Key>{{K_Alt | 'C', ""}},
       "hello world",
       {0, 0, 5},
       {0, 0, 0}},
      {"Alt+V types nothing and keeps the selection",
       "hello world",
       {0, 0, 5},
       {0, 0, 0},
       std::vector<Key>{{K_Alt | 'V', ""}},
       "hello world",
       {0, 0, 5},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // A new editor for each row, so that neither the modified flag nor a selection carries over
    // from the row before.
    Fixture f;
    f.show(c.before);
    f.editor.setCaret(c.caret);
    if (!c.selectFrom.isNone()) {
      // select() is given its ends in document order, whichever side the caret is on. In "Right
      // ends a selection at its end" the caret is at 1 and the other end at 3, so the call is
      // select(1, 3).
      f.editor.select(std::min(c.selectFrom, c.caret), std::max(c.selectFrom, c.caret));
      // The ordered pair does not tell which end is fixed, so the anchor is set separately. It has
      // to come after select() to hold whatever that call does to the anchor.
      f.editor.setAnchor(c.selectFrom);
    }
    f.run(c.keys);
    EXPECT_EQ(describeDocument(f.editor), c.after) << c.name;
    EXPECT_EQ(describe(f.editor.caretPosition()), describe(c.caretAfter)) << c.name;
    // With no selection expected, both ends must equal the caret. Otherwise the pair is ordered
    // again, since a selection made leftwards has its caret at the start: Ctrl+Shift+Left gives 6
    // to 11 with the caret at 6.
    TEditPosition from = c.selectionEnd.isNone() ? c.caretAfter : std::min(c.selectionEnd, c.caretAfter);
    TEditPosition to = c.selectionEnd.isNone() ? c.caretAfter : std::max(c.selectionEnd, c.caretAfter);
    EXPECT_EQ(describe(*f.editor.selectionStart()), describe(from)) << c.name;
    EXPECT_EQ(describe(*f.editor.selectionEnd()), describe(to)) << c.name;
    // The flag must follow the text in both directions: a Backspace at the document's start or a
    // mere move has to leave the document unmodified. Wrapping one side in std::string makes this
    // compare contents, not pointers.
    EXPECT_EQ(f.editor.isModified(), std::string(c.before) != c.after) << c.name;
  }
}

// The rows share one editor and run in order, so any change a key made would show in the rows
// after it. The caret starts at 1 and the closing check expects 2, which leaves room for just the
// one step of the Right row.
TEST(EditorKeys, ReadOnlyEditorsMoveButNeverChange) {
  // Stands in for the message boxes and collects the beeps, so that they can be counted and their
  // kind checked.
  ScriptedMessageBoxes boxes;
  Fixture f(true);
  f.show("abc");
  f.editor.setCaret({0, 0, 1});
  struct Case {
    const char* name;
    std::vector<Key> keys;
    // The answer expected from the row's last key: false means the editor passes it on, as with
    // Enter, which a read-only editor leaves for moving between controls.
    bool taken;
    std::size_t beeps;
  } cases[] = {
      {"a character beeps", typing("x"), false, 1},
      {"Delete beeps", press(VK_DELETE), false, 1},
      {"Backspace goes to the default handling", press(VK_BACK), false, 0},
      {"Ctrl+X changes nothing", press(K_Ctrl | 'X'), false, 0},
      {"Ctrl+Z is the default handling's", press(K_Ctrl | 'Z'), false, 0},
      {"Enter moves between controls", press(VK_RETURN), false, 0},
      {"Right moves", press(VK_RIGHT), true, 0},
  };
  for (const Case& c : cases) {
    // Both records would otherwise still hold the earlier rows' entries, and the beep count is
    // compared exactly.
    boxes.beeps.clear();
    f.taken.clear();
    f.run(c.keys);
    EXPECT_EQ(f.taken.back(), c.taken) << c.name;
    EXPECT_EQ(boxes.beeps.size(), c.beeps) << c.name;
    if (c.beeps) {
      EXPECT_EQ(boxes.beeps.back(), unsigned{MB_ICONEXCLAMATION}) << c.name;
    }
    EXPECT_EQ(describeDocument(f.editor), "abc") << c.name;
  }
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({0, 0, 2})) << "only Right moved the caret";
  EXPECT_FALSE(f.editor.isModified());
}

// An editor with keys of its own ahead of the table: Ctrl+End to the
// block's start (a move, where the table goes to the document's end),
// Ctrl+K a star at the caret (an edit), F2 a command whose answer
// alternates.
class OwnKeysEditor : public TestEditor {
 public:
  using TestEditor::TestEditor;
  // Action numbers of this class: ownKeyRows() puts them in its rows and ownKeyAction() gets them
  // back when a row matches.
  enum { kBlockStart, kStar, kToggle };
  // Hands out a view of the rows, not a copy, so the array has to be static to outlive the call. A
  // row holds key code, modifiers, kind and action number.
  std::span<const KeyRow> ownKeyRows() const override {
    static constexpr KeyRow kRows[] = {{VK_END, K_Ctrl, KeyKind::kMove, kBlockStart},
                                       {'K', K_Ctrl, KeyKind::kEdit, kStar},
                                       {VK_F2, 0, KeyKind::kCommand, kToggle}};
    return kRows;
  }
  // Carries out the action of a matched row. The move merely places the caret: the test expects
  // Shift to extend the selection although nothing here looks at it, so that part comes from the
  // row's kind. The edit reports itself through `effect`.
  bool ownKeyAction(int action, KeyEffect& effect) override {
    if (action == kBlockStart) caret_.set(caret_.block, 0, 0);
    if (action == kStar) {
      insertChar(0, "*");
      effect.edited = true;
    }
    // Moves and edits answer true. For the toggle the right-hand side runs and counts: the first
    // press makes `toggles` 1 and answers true, the second makes it 2 and answers false.
    // Short-circuiting keeps the other actions from counting.
    return action != kToggle || ++toggles % 2 == 1;
  }
  int toggles = 0;
};

// Starts each row with the caret at {1, 0, 1}, inside "cd", so that a move by the subclass's row
// and one by the table's own row end in different places: Ctrl+End must give {1, 0, 0}, plain End
// {1, 1, 0}.
TEST(EditorKeys, ASubclassesRowsComeAheadOfTheTableAndRunByTheirKind) {
  struct Case {
    const char* name;
    bool readOnly;
    int key;
    bool taken;
    const char* document;
    TEditPosition caret, selectionEnd;  // the selection starts at the caret
  } cases[] = {
      {"its move replaces the table's", false, K_Ctrl | VK_END, true, "ab|cd", {1, 0, 0}, {1, 0, 0}},
      {"its move extends with Shift", false, K_Ctrl | K_Shift | VK_END, true, "ab|cd", {1, 0, 0}, {1, 0, 1}},
      {"the table's row without Ctrl", false, VK_END, true, "ab|cd", {1, 1, 0}, {1, 1, 0}},
      {"its edit", false, K_Ctrl | 'K', true, "ab|c*d", {1, 0, 2}, {1, 0, 2}},
      {"its edit leaves a read-only editor alone", true, K_Ctrl | 'K', false, "ab|cd", {1, 0, 1}, {1, 0, 1}},
      {"its command answers for itself", false, VK_F2, true, "ab|cd", {1, 0, 1}, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    Owner owner;
    FixedMeasure measure;
    // Built by hand because Fixture holds a TestEditor; the steps are the same as there. Owner and
    // measurer again come first so that they outlive the editor.
    OwnKeysEditor editor(&owner, 0, 0, 400, 200, c.readOnly, 0);
    editor.setCallbacks(owner.callbacks());
    editor.setMeasure(&measure);
    editor.resized(400, 200);
    setDocument(editor, "ab|cd");
    editor.updateBottom();
    editor.setCaret({1, 0, 1});
    EXPECT_EQ(editor.key(c.key, ""), c.taken) << c.name;
    EXPECT_EQ(describeDocument(editor), c.document) << c.name;
    EXPECT_EQ(describe(editor.caretPosition()), describe(c.caret)) << c.name;
    // The selection is expected to start at the caret in every row. With Ctrl+Shift+End the caret
    // goes back from 1 to 0, so the old place, {1, 0, 1}, becomes the selection's end.
    EXPECT_EQ(describe(*editor.selectionStart()), describe(c.caret)) << c.name;
    EXPECT_EQ(describe(*editor.selectionEnd()), describe(c.selectionEnd)) << c.name;
    // The press above was the first and was taken. This one shows that the action's own answer is
    // passed through by key(), rather than a fixed one for commands.
    if (c.key == VK_F2) {
      EXPECT_FALSE(editor.key(VK_F2, "")) << "the second press answers no";
    }
  }
}

TEST(EditorKeys, ModifiersAloneAreIgnored) {
  Fixture f;
  f.show("abc");
  // The second argument sets the flag that the caret belongs to the end of its line. A handled key
  // could clear it, so it serves here as a trace of whether the key was processed.
  f.editor.setCaret({0, 0, 3}, true);
  EXPECT_FALSE(f.editor.key(0, ""));
  EXPECT_TRUE(f.editor.isAtLineEnd()) << "the flag stays for a key that is no key";
}

TEST(EditorKeys, TypingLaysTheBlockOutAgainFromTheLineBefore) {
  // Lines of 5 characters: "aaaa " "bbbb " "cccc".
  Fixture f(false, 46, 200);
  // At a width of 46 lines wrap at 40 pixels, which is five characters of 8; the 14 characters
  // therefore fill three lines that start at offsets 0, 5 and 10.
  f.show("aaaa bbbb cccc");
  TEditBlock* b = f.editor.document().blockAt(0);
  f.editor.parseBlock(b, 0, nullptr, nullptr);
  ASSERT_EQ(f.editor.layout().lineCount(b), 3u);
  // Remembers the line object itself: the check after typing compares addresses, so a line rebuilt
  // with the same contents is not what it asks for.
  TEditLine* first = f.editor.layout().lineAt(b, 0);
  // Offset 11 is behind the first "c" of the third line. An edit there may let a word move up into
  // the second line, so layout restarts at that one and the first can stay.
  f.editor.setCaret({0, 0, 11});
  f.run(typing("x"));
  EXPECT_EQ(describeDocument(f.editor), "aaaa bbbb cxccc");
  EXPECT_EQ(f.editor.layout().lineAt(b, 0), first) << "the first line was kept";
  f.editor.parseBlock(b, 0, nullptr, nullptr);
  ASSERT_EQ(f.editor.layout().lineCount(b), 3u);
  // "cxccc" is five characters and still fits in 40 pixels, so the third line goes on starting at
  // offset 10.
  EXPECT_EQ(f.editor.layout().lineAt(b, 2)->start.offset, 10);
}

TEST(EditorKeys, PagesKeepTheCaretsPlaceInTheWindowCtrlPagesGoByBlocks) {
  // 200 pixels show 12 lines and a half of 16 pixels.
  Fixture f;
  std::string lines, document;
  for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
  f.show(lines + "|second|third");
  // Gives a position's line number within its own block. Two results can be subtracted only while
  // both positions are in the same block, which holds for the plain page keys here.
  auto lineOf = [&](const TEditPosition& p) {
    TEditBlock* b = f.editor.document().blockAt(p.block);
    return f.editor.layout().lineIndexOf(b, p);
  };
  f.editor.setCaret({0, 0, 17});  // line 2
  f.run(press(VK_NEXT));
  EXPECT_GT(lineOf(f.editor.topPosition()), 0) << "the view moved a page";
  EXPECT_EQ(lineOf(f.editor.caretPosition()) - lineOf(f.editor.topPosition()), 2) << "the caret keeps its line";
  f.run(press(VK_PRIOR));
  EXPECT_EQ(lineOf(f.editor.topPosition()), 0);
  EXPECT_EQ(lineOf(f.editor.caretPosition()), 2);
  f.run(press(VK_PRIOR));
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({0, 0, 0})) << "at the top: the top line's start";
  f.run(press(K_Ctrl | VK_NEXT));
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({1, 0, 0}));
  EXPECT_EQ(f.editor.topPosition().block, 1);
  // Goes on to the start of block 2, so that the Ctrl+Page Up after it begins at a block's start
  // and has to choose the block before, not its own start.
  f.run(press(K_Ctrl | VK_NEXT));
  f.run(press(K_Ctrl | VK_PRIOR));
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({1, 0, 0})) << "from a block's start, the one before";
}

// Checks the position helpers directly, without keys. Block 0 holds the run "one two", a picture
// and the run "three"; block 1 holds "four".
TEST(EditorKeys, WordsAndStepsOverObjectsAndBlocks) {
  Fixture f;
  f.show("one two/#/three|four");
  struct Case {
    const char* name;
    TEditPosition from;
    bool forward;
    TEditPosition to;
    bool moved;
  } steps[] = {
      {"into the next block", {0, 2, 5}, true, {1, 0, 0}, true},
      {"back into the block before", {1, 0, 0}, false, {0, 2, 5}, true},
      {"past the document's end", {1, 0, 4}, true, {1, 0, 4}, false},
      {"before the document's start", {0, 0, 0}, false, {0, 0, 0}, false},
      {"back over a picture", {0, 2, 0}, false, {0, 1, 0}, true},
  };
  for (const auto& s : steps) {
    // The step functions change the position they are given, so they get a copy and the table row
    // stays as it is.
    TEditPosition p = s.from;
    bool moved = s.forward ? f.editor.nextPosition(p) : f.editor.prevPosition(p);
    EXPECT_EQ(moved, s.moved) << s.name;
    // At the document's two ends the answer is false and the position is not compared; `to` in
    // those rows is there for the reader.
    if (moved) {
      EXPECT_EQ(describe(p), describe(s.to)) << s.name;
    }
  }
  // A word reaches up to the next word's start, with the blank behind it: "one " is 0 to 4.
  // Nothing blank parts "two" from the picture, so that word runs on over the picture to {0, 2,
  // 0}.
  struct Word {
    TEditPosition at;
    TEditPosition start, end;
  } words[] = {
      {{0, 0, 5}, {0, 0, 4}, {0, 2, 0}},  // "two" and the picture after it
      {{0, 0, 1}, {0, 0, 0}, {0, 0, 4}},  // "one" and its blank
  };
  for (const auto& w : words) {
    TEditPosition s = w.at, e = w.at;
    f.editor.wordStart(s);
    f.editor.wordEnd(e);
    EXPECT_EQ(describe(s), describe(w.start)) << describe(w.at);
    EXPECT_EQ(describe(e), describe(w.end)) << describe(w.at);
  }
  EXPECT_EQ(f.editor.charAt({0, 1, 0}), TEditor::kObjectCode);
  // {1, 1, 0} is one past the last item of the last block, where nothing follows; the answer is a
  // code of its own instead of a character.
  EXPECT_EQ(f.editor.charAt({1, 1, 0}), TEditor::kEndCode);
  EXPECT_EQ(f.editor.charAt({0, 0, 7}), TEditor::kObjectCode) << "the end of a run looks at what follows";
}

TEST(EditorMouse, ClicksDoubleClicksAndDrags) {
  Fixture f;
  f.show("hello world again");
  // Characters are 8 pixels from x = 3; the first line is 16 high.
  f.editor.mouseDown(3 + 8 * 7 + 2, 5, 0);  // on the "o" of "world"
  // Lets go before the double click, so that the plain click is over and has merely placed the
  // caret at 7.
  f.editor.mouseUp();
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({0, 0, 7}));
  // No mouseUp() follows, so the button counts as held and the moves below are a drag that extends
  // by words.
  f.editor.mouseDoubleClick(3 + 8 * 7 + 2, 5, 0);
  EXPECT_TRUE(f.editor.isWordSelecting());
  EXPECT_EQ(describe(*f.editor.selectionStart()), describe({0, 0, 6})) << "world";
  EXPECT_EQ(describe(*f.editor.selectionEnd()), describe({0, 0, 12})) << "and the blank after it";
  // Dragging on extends by whole words, from the word's start.
  f.editor.mouseMove(3 + 8 * 14, 5, 0);
  EXPECT_EQ(describe(*f.editor.selectionStart()), describe({0, 0, 6}));
  EXPECT_EQ(describe(*f.editor.selectionEnd()), describe({0, 1, 0})) << "to the end of \"again\"";
  // The pointer crosses to the left of the first word. The selection now runs from the start of
  // "hello" to 6, the start of "world", which is the end the drag keeps fixed.
  f.editor.mouseMove(3 + 8 * 2, 5, 0);
  EXPECT_EQ(describe(*f.editor.selectionStart()), describe({0, 0, 0}));
  EXPECT_EQ(describe(*f.editor.selectionEnd()), describe({0, 0, 6}));
  f.editor.mouseUp();
  EXPECT_FALSE(f.editor.hasMouseCapture());

  // A single press ends word selection; Shift extends from the anchor.
  f.editor.mouseDown(3 + 8 * 2, 5, 0);
  EXPECT_FALSE(f.editor.isWordSelecting());
  EXPECT_FALSE(f.editor.hasSelection());
  // The press before put the anchor at 2; with Shift this one keeps it and moves only the caret,
  // so the selection is 2 to 9.
  f.editor.mouseDown(3 + 8 * 9, 5, K_Shift);
  EXPECT_EQ(describe(*f.editor.selectionStart()), describe({0, 0, 2}));
  EXPECT_EQ(describe(*f.editor.selectionEnd()), describe({0, 0, 9}));
  f.editor.mouseUp();
  // Moves without the button held change nothing.
  f.editor.mouseMove(3, 5, 0);
  EXPECT_EQ(describe(*f.editor.selectionEnd()), describe({0, 0, 9}));
}

// The measurer gives every code point 8 pixels, so a letter with its
// accent is 16 wide: a click anywhere on it lands on one of its sides.
TEST(EditorMouse, AClickNeverLandsInsideACharacter) {
  struct Case {
    int x;
    std::int32_t offset;
  };
  // a, e + accent, thumb + skin tone, z
  const std::string text = "ae\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDz";
  // From x = 3 the "a" covers pixels 0 to 8, the accented letter 8 to 24 and the thumb 24 to 40;
  // in bytes they end at 1, 4 and 12. The clicks fall one pixel to either side of the two wide
  // characters' middles, 16 and 32, so 15 goes to the letter's start and 17 to its end.
  const Case cases[] = {{3 + 15, 1}, {3 + 17, 4}, {3 + 31, 4}, {3 + 33, 12}};
  for (const Case& c : cases) {
    Fixture f;
    f.show(text);
    f.editor.mouseDown(c.x, 5, 0);
    f.editor.mouseUp();
    EXPECT_EQ(describe(f.editor.caretPosition()), describe({0, 0, c.offset})) << "x " << c.x;
    // Dragging there from the start selects whole characters too.
    f.editor.setCaret({0, 0, 0});
    // A press at x = 3, the text's left edge, puts the anchor at offset 0, so that the end of the
    // selection alone depends on the case.
    f.editor.mouseDown(3, 5, 0);
    f.editor.mouseMove(c.x, 5, 0);
    f.editor.mouseUp();
    EXPECT_EQ(describe(*f.editor.selectionEnd()), describe({0, 0, c.offset})) << "x " << c.x;
  }
}

// Items are the run "ab", an object, "cd", a plain picture and "ef". Both clicks land in the right
// half of their item, and what differs is whether the item is selected or the caret just goes
// behind it.
TEST(EditorMouse, AClickBesideAnObjectSelectsItAPictureOnlyPlacesTheCaret) {
  Fixture f;
  f.show("ab/@/cd/#/ef");
  int x, y, h, a;
  f.editor.setBottom(TEditPosition());
  ASSERT_TRUE(f.editor.caretCoordinates({0, 1, 0}, x, y, h, a, false));
  int objectLeft = x + 2;  // after the border
  // This overwrites y and h, and both clicks below use these later values, so the object and the
  // picture have to stand on the same line.
  ASSERT_TRUE(f.editor.caretCoordinates({0, 3, 0}, x, y, h, a, false));
  int pictureLeft = x + 2;
  // The right half of the object: the caret lands behind it, the object
  // is selected and the selection spans it.
  f.editor.mouseDown(objectLeft + 12, y + h - 4, 0);
  f.editor.mouseUp();
  ASSERT_NE(f.editor.selectedObject(), nullptr);
  EXPECT_EQ(describe(*f.editor.selectionStart()), describe({0, 1, 0}));
  EXPECT_EQ(describe(*f.editor.selectionEnd()), describe({0, 2, 0}));
  // A plain picture is no object.
  f.editor.mouseDown(pictureLeft + 12, y + h - 4, 0);
  f.editor.mouseUp();
  EXPECT_EQ(f.editor.selectedObject(), nullptr);
  EXPECT_FALSE(f.editor.hasSelection());
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({0, 4, 0}));
  // Shift+Right over the object selects it as a whole.
  f.editor.setCaret({0, 1, 0});
  // An empty selection at the caret, so that Shift+Right starts from the object's left side and
  // not from what the clicks left behind.
  f.editor.select({0, 1, 0}, {0, 1, 0});
  f.editor.key(K_Shift | VK_RIGHT, "");
  EXPECT_NE(f.editor.selectedObject(), nullptr);
}

// A clock for the automatic scrolling that the test ticks.
class TestTimer : public TAutoScrollTimer {
 public:
  // Records the request without any real clock. The test calls autoScrollTick() itself, which
  // makes the number of scroll steps exact and independent of the machine's speed.
  void start(int milliseconds) override {
    running = true;
    periods.push_back(milliseconds);
  }
  void stop() override { running = false; }
  bool isRunning() const override { return running; }
  // The period of the latest start, or 0 before the first one. stop() does not reset it, so
  // `running` has to be looked at as well.
  int period() const override { return periods.empty() ? 0 : periods.back(); }
  bool running = false;
  std::vector<int> periods;
};

// Lets the test say where the mouse is. A move brings its own coordinates, but a timer tick comes
// without any and asks currentMousePoint(), which would otherwise depend on the real pointer.
class PointedEditor : public TestEditor {
 public:
  using TestEditor::TestEditor;
  int mouseX = 0, mouseY = 0;

 protected:
  void currentMousePoint(int& x, int& y) override {
    x = mouseX;
    y = mouseY;
  }
};

TEST(EditorMouse, DraggingOutsideScrollsFasterTheFurtherAway) {
  // Distances in pixels outside the window and the period expected for them. From 2 to 50 the
  // listed periods are 2000 divided by the distance, so 4 gives 500 and 50 gives 40; a distance of
  // 1 is held at 1000, and at 52 and 400 the period is 1.
  struct Period {
    int distance, milliseconds;
  } periods[] = {{1, 1000}, {2, 1000}, {4, 500}, {20, 100}, {50, 40}, {52, 1}, {400, 1}};
  for (const auto& p : periods) EXPECT_EQ(TEditor::autoScrollPeriod(p.distance), p.milliseconds) << p.distance;

  Owner owner;
  // Makes the text of block n: ten lines of 16 pixels, 160 in all and so higher than the window's
  // 100. Scrolling therefore first moves inside block 0 and then has to go on into the next.
  owner.recipe = [](std::int32_t n) {
    std::string text;
    for (int i = 0; i < 10; ++i) text += "block " + std::to_string(n) + " line " + std::to_string(i) + "\r\n";
    return makeBlock({text});
  };
  FixedMeasure measure;
  PointedEditor editor(&owner, 0, 0, 300, 100, false, 0);
  editor.setCallbacks(owner.callbacks());
  editor.setMeasure(&measure);
  editor.resized(300, 100);
  makeAllGaps(editor, 20);
  auto timer = std::make_unique<TestTimer>();
  // Taken before the move below, which empties `timer`. The editor owns the object from then on,
  // so this pointer is good only while the editor keeps it.
  TestTimer* clock = timer.get();
  editor.setAutoScrollTimer(std::move(timer));

  // x = 10 is 7 pixels into the first character, in its right half, so the drag starts behind it.
  // That is why the selection later starts at offset 1.
  editor.mouseDown(10, 10, 0);
  editor.mouseMove(10, 100 + 9, 0);  // 10 below the window
  EXPECT_TRUE(clock->running);
  // The window's last row is 99, so y = 109 is 10 below it, and 2000 / 10 gives 200 milliseconds.
  EXPECT_EQ(clock->period(), 200);
  TEditPosition top = editor.topPosition();
  // Folds item and offset into one number that is above 0 as soon as either has advanced. The move
  // itself must scroll once, as no tick has been given yet.
  EXPECT_GT(top.item * 1000 + top.offset, 0) << "one step down already";
  editor.mouseY = 100 + 49;  // further out: faster
  // The tick reads the new mouse position, 50 pixels outside, and restarts the timer with the
  // shorter period without any further mouse move.
  editor.autoScrollTick();
  EXPECT_EQ(clock->period(), 40);
  for (int i = 0; i < 30; ++i) editor.autoScrollTick();
  EXPECT_GE(editor.topPosition().block, 1) << "the ticks went on scrolling";
  EXPECT_TRUE(editor.hasSelection());
  EXPECT_EQ(describe(*editor.selectionStart()), describe({0, 0, 1}));
  // Back inside, the timer stops; letting go ends the drag.
  editor.mouseY = 50;
  editor.autoScrollTick();
  EXPECT_FALSE(clock->running);
  editor.mouseUp();
  TEditPosition after = editor.topPosition();
  editor.autoScrollTick();
  EXPECT_EQ(describe(editor.topPosition()), describe(after));
}

// Sends Qt events to a shown window instead of calling the editor's handlers. No fixed measurer is
// set, so the font decides the widths and points have to come from caretCoordinates().
TEST(EditorInput, TheWindowsKeysAndMouseReachTheEditor) {
  Owner owner;
  TestEditor editor(&owner, 0, 0, 320, 120, false, TEditor::kVerticalScrollBar);
  editor.setCallbacks(owner.callbacks());
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.widget()));
  QApplication::setActiveWindow(editor.widget());
  editor.widget()->setFocus();
  // The editor's widget is a scroll area: keys go to the widget itself, while mouse events and the
  // picture of the text belong to its viewport.
  QWidget* viewport = static_cast<QAbstractScrollArea*>(editor.widget())->viewport();
  QTest::keyClicks(editor.widget(), "Hello, world");
  QTest::keyClick(editor.widget(), Qt::Key_Tab);
  QTest::keyClick(editor.widget(), Qt::Key_Return);
  QTest::keyClicks(editor.widget(), "again");
  QTest::keyClick(editor.widget(), Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(editor.widget(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(describeDocument(editor), "Hello, world\t\r\nagain") << "Tab and Enter were typed, not passed on";
  // "Hello, world" is 12 bytes, the tab makes 13, the break 15 and "again" 20; two steps left with
  // Shift bring the start to 18.
  EXPECT_EQ(describe(*editor.selectionStart()), describe({0, 0, 18}));
  // A double click on "world" selects it and the tab after it.
  int x, y, h, a;
  ASSERT_TRUE(editor.caretCoordinates({0, 0, 9}, x, y, h, a, false));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(x + 2, y + h / 2));
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(x + 2, y + h / 2));
  EXPECT_EQ(describe(*editor.selectionStart()), describe({0, 0, 7}));
  EXPECT_EQ(describe(*editor.selectionEnd()), describe({0, 0, 13}));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x + 2, y + h / 2));
  // The button is let go just above; the capture taken for a possible drag must end with it.
  EXPECT_FALSE(editor.hasMouseCapture());
  QTest::qWait(20);
  QImage image = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(EDITOR_SHOT_DIR "/editor-input.png");
  ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
  int sx, sy, sh;
  ASSERT_TRUE(editor.caretCoordinates({0, 0, 8}, sx, sy, sh, a, false));
  // Looks down the column between "w" and "o" for a black pixel, which the white background
  // becomes when inverted. The mask drops the top byte, which in this format is no colour.
  bool inverted = false;
  for (int dy = 1; dy < sh - 1; ++dy) inverted = inverted || (image.pixel(sx, sy + dy) & 0xFFFFFF) == 0;
  EXPECT_TRUE(inverted) << "the selected word shows inverted";
  EXPECT_EQ(image.pixel(1, sy + 2) & 0xFFFFFF, 0xFFFFFFu) << "the margin is not";
}

TEST(EditorEditing, ADeletionThatMissesItsStartKeepsEveryPositionInTheBlocks) {
  std::vector<std::string> shown;
  static std::vector<std::string>* errors;
  // The handler below captures nothing, so it reaches the list through a static pointer. `shown`
  // is local, so the old handler has to be back in place before the test returns.
  errors = &shown;
  // Keeps the error box from opening and collects its text; the handler that was installed before
  // is returned and kept for restoring.
  VErrorBoxHandler old = vSetErrorBoxHandler([](const char*, const char* text) { errors->push_back(text); });
  Fixture f;
  f.show("ab/cd|efgh");
  // A start beyond what block 0 holds: the walk back from the end never
  // meets it.
  f.editor.setCaret({1, 0, 2});
  // Block 0 has the items 0 and 1, so {0, 5, 0} names a place that does not exist, while the end
  // in the middle of "efgh" does.
  f.editor.select({0, 5, 0}, {1, 0, 2});
  EXPECT_FALSE(f.editor.deleteSel(true));
  // Restored ahead of the ASSERT below, since a failing ASSERT leaves the test at once and would
  // leave the handler with a pointer to a dead list.
  vSetErrorBoxHandler(old);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "deleteSel() problem with block and object offsets!");
  EXPECT_TRUE(f.editor.isModified());
  // "ef" is deleted on the way back from the end, "gh" moves into block 0 as its item 2, and block
  // 1 stays behind empty. The document did change, so it counts as modified although deleteSel()
  // answered false.
  EXPECT_EQ(describeDocument(f.editor), "ab/cd/gh|") << "what came after the end is kept where the walk stopped";
  for (const TEditPosition& p :
       {f.editor.caretPosition(), *f.editor.selectionStart(), *f.editor.selectionEnd(), f.editor.anchor()}) {
    // All four must sit in front of "gh". One left at {0, 5, 0} or in the emptied block would send
    // the next key to a place the block does not hold.
    EXPECT_EQ(describe(p), describe({0, 2, 0}));
  }
  // Typing there works on what the block holds.
  f.run(typing("x"));
  EXPECT_EQ(describeDocument(f.editor), "ab/cd/xgh|");
}

// A real editor window with the focus, as input methods meet it.
struct ImWindow {
  // Shows and focuses a real window, because send() goes by the application's focus object. The
  // window check is an EXPECT since gtest's fatal assertions return and cannot be used in a
  // constructor.
  explicit ImWindow(bool readOnly = false) : editor(&owner, 0, 0, 320, 120, readOnly, TEditor::kVerticalScrollBar) {
    editor.setCallbacks(owner.callbacks());
    editor.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.widget()));
    QApplication::setActiveWindow(editor.widget());
    editor.widget()->setFocus();
  }
  // What the platform's input context does: the event goes to the focus
  // object, which said it takes input-method text.
  void send(const QString& preedit, const QString& commit, int cursor = -1, int replaceFrom = 0,
            int replaceLength = 0) {
    QList<QInputMethodEvent::Attribute> attributes;
    // The cursor attribute says where the caret stands within the composed text; -1 puts it at the
    // end. Its length of 1 makes the cursor visible. An event without composed text needs none.
    if (!preedit.isEmpty())
      attributes.append({QInputMethodEvent::Cursor, cursor < 0 ? int(preedit.size()) : cursor, 1});
    QInputMethodEvent event(preedit, attributes);
    // The replaced range counts from the cursor: -1 with length 1 takes the character before it,
    // which turns "mu" into "mü" when "ü" is committed.
    event.setCommitString(commit, replaceFrom, replaceLength);
    QObject* focus = QGuiApplication::focusObject();
    // A failing ASSERT here ends send() but not the test that called it; the event is then not
    // sent and the caller's own checks fail too.
    ASSERT_EQ(focus, editor.widget());
    ASSERT_TRUE(query(Qt::ImEnabled).toBool());
    // Delivered before the call returns, so the event may live on the stack and the caller can
    // look at the document right away.
    QApplication::sendEvent(focus, &event);
  }
  // Asks the way an input method does: the event carries the question to the widget, which fills
  // in the answer before sendEvent() returns.
  QVariant query(Qt::InputMethodQuery what) {
    QInputMethodQueryEvent event(what);
    QApplication::sendEvent(editor.widget(), &event);
    return event.value(what);
  }
  QWidget* viewport() const { return static_cast<QAbstractScrollArea*>(editor.widget())->viewport(); }
  Owner owner;
  TestEditor editor;
};

// Each row sends its steps to one window and checks the document and the open composition after
// every step. Composed text must show up in openComposition() alone; it enters the document with
// the commit, as if typed.
TEST(EditorInputMethod, CommittedTextIsTypedAndACompositionStaysOutOfTheDocument) {
  struct Step {
    const char* preedit;
    const char* commit;
    const char* after;  // the document after the step
    int replaceFrom = 0, replaceLength = 0;
  };
  struct Case {
    const char* name;
    const char* document;
    TEditPosition from, to;  // the selection; the caret at its end
    std::vector<Step> steps;
    // Counted in UTF-8 bytes: the three characters of "日本語" take 3 each and give 9, and "c日" in
    // the run after a format change gives 1 + 3 = 4.
    std::int32_t caretOffset;  // in item 0 of block 0, unless `caretItem`
    std::int32_t caretItem = 0;
  } cases[] = {
      {"a commit", "", {0, 0, 0}, {0, 0, 0}, {{"", "日本語", "日本語"}}, 9},
      {"a composition, then its commit",
       "ab",
       {0, 0, 2},
       {0, 0, 2},
       {{"にほ", "", "ab"}, {"にほんご", "", "ab"}, {"", "日本語", "ab日本語"}},
       11},
      {"a composition cancelled", "ab", {0, 0, 1}, {0, 0, 1}, {{"にほ", "", "ab"}, {"", "", "ab"}}, 1},
      {"a commit over a selection", "Hello world", {0, 0, 6}, {0, 0, 11}, {{"", "世界", "Hello 世界"}}, 12},
      {"a dead key's commit", "caf", {0, 0, 3}, {0, 0, 3}, {{"", "é", "café"}}, 5},
      {"a commit that replaces the character before", "mu", {0, 0, 2}, {0, 0, 2}, {{"", "ü", "mü", -1, 1}}, 3},
      {"blanks and line breaks as their keys", "", {0, 0, 0}, {0, 0, 0}, {{"", "a b\nc", "a b\r\nc"}}, 6},
      {"after a format change, in its run", "ab/%/cd", {0, 2, 1}, {0, 2, 1}, {{"", "日", "ab/%/c日d"}}, 4, 2},
  };
  for (const Case& c : cases) {
    ImWindow w;
    setDocument(w.editor, c.document);
    // The caret is placed at the end first and the selection made after it, so that a commit over
    // a selection has both to replace.
    w.editor.setCaret(c.to);
    w.editor.select(c.from, c.to);
    for (const Step& step : c.steps) {
      w.send(QString::fromUtf8(step.preedit), QString::fromUtf8(step.commit), -1, step.replaceFrom, step.replaceLength);
      EXPECT_EQ(describeDocument(w.editor), step.after) << c.name << ", after " << step.preedit << step.commit;
      EXPECT_EQ(w.editor.openComposition(), step.preedit) << c.name;
    }
    // Compares just the first and the last text, which is enough here: a composition that was
    // cancelled must leave the document unmodified.
    const bool changed = std::string(c.document) != c.steps.back().after;
    EXPECT_EQ(w.editor.isModified(), changed) << c.name;
    EXPECT_EQ(describe(w.editor.caretPosition()), describe({0, c.caretItem, c.caretOffset})) << c.name;
    EXPECT_FALSE(w.editor.hasSelection()) << c.name;
  }
}

TEST(EditorInputMethod, TheEditorAnswersWhatInputMethodsAsk) {
  ImWindow w;
  setDocument(w.editor, "Hello wörld");
  w.editor.setCaret({0, 0, 9});
  w.editor.select({0, 0, 6}, {0, 0, 9});
  w.editor.updateClient();
  QTest::qWait(20);
  EXPECT_TRUE(w.editor.widget()->testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(w.query(Qt::ImEnabled).toBool());
  EXPECT_EQ(w.query(Qt::ImSurroundingText).toString(), QString::fromUtf8("Hello wörld"));
  // "ö" takes two bytes, so byte offset 9 is character 8. The anchor lies in front of it, where
  // bytes and characters agree on 6.
  EXPECT_EQ(w.query(Qt::ImCursorPosition).toInt(), 8) << "in characters, not bytes";
  EXPECT_EQ(w.query(Qt::ImAnchorPosition).toInt(), 6);
  int x, y, h, a;
  ASSERT_TRUE(w.editor.caretCoordinates({0, 0, 9}, x, y, h, a, false));
  const QRect rect = w.query(Qt::ImCursorRectangle).toRect();
  // The two sides use different origins: caretCoordinates() counts from the viewport, the query's
  // answer from the widget, so the point is mapped before comparing.
  EXPECT_EQ(rect.topLeft(), w.viewport()->mapTo(w.editor.widget(), QPoint(x, y))) << "candidates go by the caret";
  EXPECT_EQ(rect.height(), h);

  ImWindow readOnly(true);
  setDocument(readOnly.editor, "Read only");
  EXPECT_FALSE(readOnly.query(Qt::ImEnabled).toBool()) << "keys come raw to a read-only editor";
  // Built and sent directly because send() requires the focus and an editor that takes
  // input-method text, which a read-only one denies. The commit must be ignored even when it
  // arrives all the same.
  QInputMethodEvent commit;
  commit.setCommitString("x");
  QApplication::sendEvent(readOnly.editor.widget(), &commit);
  EXPECT_EQ(describeDocument(readOnly.editor), "Read only");
}

TEST(EditorInputMethod, ACompositionShowsUnderlinedAtTheCaretUntilItEnds) {
  ImWindow w;
  setDocument(w.editor, "ab");
  w.editor.setCaret({0, 0, 2});
  w.editor.updateClient();
  QTest::qWait(20);
  int x, y, h, a;
  // Measured before anything is composed: x is where the composed text will begin and where the
  // caret must return once it is cancelled.
  ASSERT_TRUE(w.editor.caretCoordinates({0, 0, 2}, x, y, h, a, false));
  // Two characters composed, the input method's cursor after the first.
  w.send(QString::fromUtf8("日本"), "", 1);
  QTest::qWait(20);
  const QRect caret = w.query(Qt::ImCursorRectangle).toRect();
  // Width depends on the font, so the check is loose: such a character is about as wide as it is
  // high, and the caret must have moved by more than half the line's height.
  EXPECT_GT(caret.x(), x + h / 2) << "the caret stands after the first composed character";
  QImage shown = w.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(EDITOR_SHOT_DIR "/editor-composition.png");
  ASSERT_TRUE(shown.save(path, "PNG")) << path.toStdString();
  EXPECT_EQ(describeDocument(w.editor), "ab");
  // Counts the pixels that are not white in the columns from `from` up to but not including `to`,
  // over the height of the caret's line.
  auto inked = [&](const QImage& image, int from, int to) {
    int n = 0;
    for (int px = from; px < to; ++px)
      for (int py = y; py < y + h; ++py) n += (image.pixel(px, py) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  // More than h pixels are asked for because a single upright bar, such as a caret, could account
  // for h of them by itself.
  EXPECT_GT(inked(shown, x, caret.x()), h) << "the composed character is drawn";
  // Searches the line's rows for one that is black without a gap from x to the caret. Strokes of
  // the character do not fill a whole row of that width; an underline does.
  bool underline = false;
  for (int py = y; py < y + h && !underline; ++py) {
    bool row = true;
    for (int px = x; px < caret.x() && row; ++px) row = (shown.pixel(px, py) & 0xFFFFFF) == 0;
    underline = row;
  }
  EXPECT_TRUE(underline) << "a black line runs under it";

  // Neither composed nor committed text: this is how an input method ends a composition without a
  // result.
  w.send("", "");
  QTest::qWait(20);
  QImage after = w.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Starts 4 pixels in to stay clear of the caret standing at x, and goes 20 beyond the old caret
  // to cover the second composed character as well.
  EXPECT_EQ(inked(after, x + 4, caret.x() + 20), 0) << "gone when cancelled";
  EXPECT_EQ(w.query(Qt::ImCursorRectangle).toRect().x(), x);
  EXPECT_FALSE(w.editor.isModified());

  // A click elsewhere ends a composition that no input method commits.
  w.send(QString::fromUtf8("日本"), "");
  EXPECT_EQ(w.editor.openComposition(), "日本");
  QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, QPoint(x - 2, y + h / 2));
  EXPECT_EQ(w.editor.openComposition(), "");
  // The click drops the composed text instead of committing it, so the document is still what it
  // was before.
  EXPECT_EQ(describeDocument(w.editor), "ab");
}

}  // namespace
