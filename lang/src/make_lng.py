#!/usr/bin/env python3
"""Writes lang/english.lng and lang/german.lng from lang/src/texts.tsv.

The language files are UTF-16 little-endian with a byte-order mark and CR LF
line ends. Run it after editing texts.tsv: python3 lang/src/make_lng.py
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LANG = os.path.dirname(HERE)

HEADERS = {
    "english": ("English (English)", "False"),
    "german": ("Deutsch (German)", "True"),
}
PLACEHOLDER = re.compile(r"%[A-Za-z0-9]+%")


def main():
    rows = []  # (kind, key, en, de)
    seen = set()
    with open(os.path.join(HERE, "texts.tsv"), encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith(";"):
                rows.append(("comment", line, None, None))
                continue
            parts = line.split("\t")
            if len(parts) != 3:
                sys.exit(f"texts.tsv:{n}: expected key, English and German separated by tabs")
            key, en, de = parts
            if key.lower() in seen:
                sys.exit(f"texts.tsv:{n}: key {key} twice")
            seen.add(key.lower())
            if sorted(PLACEHOLDER.findall(en)) != sorted(PLACEHOLDER.findall(de)):
                sys.exit(f"texts.tsv:{n}: {key}: the two texts have different placeholders")
            for text in (en, de):
                if '"' in text or "\\" in text or not text.strip():
                    sys.exit(f"texts.tsv:{n}: {key}: empty text, quote or backslash")
            rows.append(("entry", key, en, de))
    width = max(len(r[1]) for r in rows if r[0] == "entry") + 1
    for index, name in enumerate(("english", "german")):
        lang_id, use = HEADERS[name]
        out = [
            f";Language file of quorvex: {name} texts",
            "[LanguageDefinition]",
            f"LanguageID\t= {lang_id}",
            "LanguageVersion\t= 1",
            "LanguageAuthor\t= quorvex project",
            f"LanguageUse\t= {use}",
        ]
        for kind, key, en, de in rows:
            if kind == "comment":
                out.append(key)
            else:
                text = en if index == 0 else de
                out.append(f"{key.ljust(width)}= \"{text}\"")
        data = "\r\n".join(out) + "\r\n"
        with open(os.path.join(LANG, name + ".lng"), "wb") as f:
            f.write(b"\xff\xfe" + data.encode("utf-16-le"))
    print(f"{len(seen)} keys written")


if __name__ == "__main__":
    main()
