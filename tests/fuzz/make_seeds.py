#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into tests/fuzz/seeds/<target>/.

The seeds are small and of our own: the module's real files, and hand-made inputs
in the formats the readers take. Run again after a format changes; the files it
writes are committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE = os.path.join(HERE, "..", "..", "module")


def put(target, name, data):
    folder = os.path.join(HERE, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("latin-1"))


def read(name):
    with open(os.path.join(MODULE, name), "rb") as f:
        return f.read()


# ---- Profile files --------------------------------------------------------------
put("fuzz_profile", "plain.ini", "[Morvelant]\nDelay=250\n")
put("fuzz_profile", "sections.ini", "; comment\n[Other]\nx=1\n\n[morvelant]\n  delay = 3000 \nKeep=me\n\n[Last]\ny=2\n")
put("fuzz_profile", "crlf-bom.ini", "\xef\xbb\xbf[Morvelant]\r\nDelay=10\r\n[B]\r\nk=v")
put("fuzz_profile", "odd.ini", "[Morvelant\nDelay\n=x\n[]\n\x00\r[Morvelant]]\nDelay==5\n")
put("fuzz_profile", "empty.ini", "")

# ---- Dialog templates ---------------------------------------------------------------
def string(s):
    return s.encode("latin-1") + b"\0"


def template(style, items, caption="Morvelant", font=True, menu=b"\0", cls=b"\0"):
    out = struct.pack("<IBhhhh", style, len(items), 34, 32, 189, 153) + menu + cls + string(caption)
    if font:
        out += struct.pack("<H", 8) + string("Helv")
    for x, y, cx, cy, ident, item_style, item_class, text in items:
        out += struct.pack("<hhhhHI", x, y, cx, cy, ident, item_style) + item_class + text + b"\0"
    return out


WS_CHILD_VISIBLE = 0x50000000
items = [
    (102, 133, 67, 16, 1, WS_CHILD_VISIBLE | 0x00010001, b"\x80", string("OK")),
    (150, 94, 30, 13, 1000, WS_CHILD_VISIBLE | 0x00010080, b"\x81", string("")),
    (5, 6, 18, 20, 0xFFFF, WS_CHILD_VISIBLE | 0x3, b"\x82", b"\xff" + struct.pack("<H", 102)),
    (10, 95, 133, 11, 0xFFFF, WS_CHILD_VISIBLE, b"\x82", string("Set a delay in millisecs (Max 1500)")),
]
put("fuzz_dialog_template", "config.dlg", template(0x80C80040, items))
put("fuzz_dialog_template", "nofont.dlg", template(0x80C80000, items[:2], font=False))
put("fuzz_dialog_template", "named.dlg",
    template(0x80C80040, [(1, 2, 3, 4, 5, WS_CHILD_VISIBLE, string("BUTTON"), string("#102"))],
             menu=b"\xff\x10\x00", cls=string("MyClass")))

# ---- Icons: the module's own image, and its group directory --------------------------
ico = read("morvelant.ico")
count = struct.unpack_from("<H", ico, 4)[0]
for i in range(count):
    size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
    put("fuzz_icon", "image%d.bin" % i, ico[offset:offset + size])
group = ico[:6] + b"".join(ico[6 + 16 * i:6 + 16 * i + 12] + struct.pack("<H", i + 1) for i in range(count))
put("fuzz_icon", "group.bin", group)

# ---- Module definitions and resource scripts -----------------------------------------
put("fuzz_module_definition", "morvelant.def", read("morvelant.def"))
put("fuzz_module_definition", "library.def",
    "LIBRARY TOOLS\nDESCRIPTION \"a library\"\nEXPORTS\n  One=Inner @1 NODATA\n  Two\nIMPORTS\n  KERNEL.1\n")
put("fuzz_resource_script", "morvelant.rc", read("morvelant.rc"))
put("fuzz_resource_script", "defines.rc",
    "#define A 1\n#define B A|2\n#ifdef B\nSTRINGTABLE\nBEGIN\n B, \"one\\ttwo\"\nEND\n#else\n#error\n#endif\n")
# A name longer than the file system takes: once a throw past every handler.
put("fuzz_resource_script", "long-name.rc", "102 ICON \"" + "x" * 300 + ".ico\"\n#include \"" + "y" * 300 + ".h\"\n")
# A product whose full value does not fit in 64 signed bits (the fuzzer found it).
put("fuzz_resource_script", "products-wrap.rc", "1 DIALOG 0, 0, 1, 1 STYLE ~0 * ~0 * 0xFFFFFFFF {}\n")

# ---- Keystrokes: pairs of (operation, argument) for fuzz_edit_keys -------------------
# operation % 6: 0 and 1 type the argument, 2 presses key number argument (with Shift
# when operation & 8), 3 selects from (operation >> 3) % 40 - 4 to argument % 40 - 4,
# 4 sets the limit, 5 scrolls for an area 1 + argument pixels wide.
put("fuzz_edit_keys", "type-250.keys", bytes([33, 3, 0, ord("2"), 0, ord("5"), 0, ord("0"), 5, 40]))
put("fuzz_edit_keys", "edit.keys", bytes([2, 5, 2, 0, 2, 1, 0, ord("x"), 14, 2, 14, 2, 0, 8, 4, 3, 0, ord("9"), 5, 20]))
# A limit set below the text's length, then Backspace: the text still shrinks.
put("fuzz_edit_keys", "limit-below-text.keys", bytes([2, 3, 46, 2, 0, 8]))
