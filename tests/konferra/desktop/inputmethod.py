#!/usr/bin/python3
# A small input method for the desktop roads, always the same: letters
# collect as the text being composed, Space turns a word it knows into its
# characters, Return hands the composed text to the program, Backspace and
# Escape take it back; keys with Ctrl or Alt, and any key while nothing is
# composed, go on to the program as they are.
import gi

gi.require_version("IBus", "1.0")
from gi.repository import GLib, GObject, IBus  # noqa: E402

WORDS = {"nihongo": "日本語", "kaigi": "会議", "zhongwen": "中文"}


class Engine(IBus.Engine):
    __gtype_name__ = "KonferraRoadEngine"

    def __init__(self):
        super().__init__()
        self.composed = ""

    def show(self):
        text = IBus.Text.new_from_string(self.composed)
        text.append_attribute(IBus.AttrType.UNDERLINE, IBus.AttrUnderline.SINGLE, 0, len(self.composed))
        self.update_preedit_text(text, len(self.composed), bool(self.composed))

    def do_process_key_event(self, keyval, keycode, state):
        if state & (IBus.ModifierType.RELEASE_MASK | IBus.ModifierType.CONTROL_MASK | IBus.ModifierType.MOD1_MASK):
            return False
        if IBus.KEY_a <= keyval <= IBus.KEY_z:
            self.composed += chr(keyval)
        elif not self.composed:
            return False
        elif keyval == IBus.KEY_space:
            self.composed = WORDS.get(self.composed, self.composed)
        elif keyval == IBus.KEY_Return:
            self.commit_text(IBus.Text.new_from_string(self.composed))
            self.composed = ""
        elif keyval == IBus.KEY_BackSpace:
            self.composed = self.composed[:-1]
        elif keyval == IBus.KEY_Escape:
            self.composed = ""
        self.show()
        return True

    def do_focus_out(self):
        self.composed = ""
        self.show()

    def do_reset(self):
        self.composed = ""
        self.show()


def main():
    IBus.init()
    loop = GLib.MainLoop()
    bus = IBus.Bus()
    bus.connect("disconnected", lambda _bus: loop.quit())
    factory = IBus.Factory.new(bus.get_connection())
    factory.add_engine("konferra-road", GObject.type_from_name("KonferraRoadEngine"))
    bus.request_name("org.freedesktop.IBus.KonferraRoad", 0)
    loop.run()


if __name__ == "__main__":
    main()
