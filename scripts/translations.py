#!/usr/bin/env python3
"""Regenerates the three translation catalogues from the sources.

lupdate scans shell/, widgets/, dialogs/ and app/ into a fresh catalogue; from it
resources/translations/ gets
  app_zh_Hans.ts  every translation equal to its source,
  app_zh_Hant.ts  the sources converted by OpenCC (s2tw.json), then the rows
                  of zh_Hant_exceptions.tsv,
  app_en.ts       the rows of english.tsv (context, source -> English).
Fixed labels (no CJK character and no English row) stay untranslated in the
traditional Chinese and English files. Every run starts from the scan, so the
files depend only on the sources and the two tables.

  scripts/translations.py              write the catalogues, report gaps
  scripts/translations.py --out DIR    write them into DIR instead
  scripts/translations.py --check      exit 1 when the committed files differ
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "resources", "translations")
SOURCE_DIRS = ["shell", "widgets", "dialogs", "app"]
LANGUAGES = [("zh_Hans", "zh_CN"), ("zh_Hant", "zh_TW"), ("en", "en")]
CJK = re.compile("[\u3400-\u9fff\uf900-\ufaff]")


def read_table(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3:
                sys.exit(f"{path}:{number}: expected context, source and text separated by tabs")
            rows[(fields[0], fields[1])] = fields[2]
    return rows


def scan(lupdate, work):
    """(context, [(source, comment)]) in lupdate's order."""
    ts = os.path.join(work, "scan.ts")
    cmd = [lupdate, "-silent", "-no-obsolete", "-locations", "none", "-source-language", "zh_CN"]
    cmd += SOURCE_DIRS + ["-ts", ts]
    result = subprocess.run(cmd, cwd=ROOT, capture_output=True, text=True)
    if result.returncode != 0 or not os.path.exists(ts):
        sys.exit(f"lupdate failed:\n{result.stdout}{result.stderr}")
    contexts = []
    for context in ET.parse(ts).getroot().findall("context"):
        messages = []
        for message in context.findall("message"):
            if message.get("numerus") == "yes":
                sys.exit("plural forms are not handled")
            comment = message.find("comment")
            messages.append((message.find("source").text or "",
                             comment.text if comment is not None else None))
        contexts.append((context.find("name").text, messages))
    return contexts


def to_traditional(opencc, texts):
    lines = sorted({line for text in texts for line in text.split("\n")})
    result = subprocess.run([opencc, "-c", "s2tw.json"], input="\n".join(lines) + "\n",
                            capture_output=True, text=True, encoding="utf-8")
    converted = result.stdout.split("\n")[: len(lines)]
    if result.returncode != 0 or len(converted) != len(lines):
        sys.exit(f"opencc failed: {result.stderr}")
    table = dict(zip(lines, converted))
    return {text: "\n".join(table[line] for line in text.split("\n")) for text in texts}


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def write_ts(path, language, contexts, translate):
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
           f'<TS version="2.1" language="{language}" sourcelanguage="zh_CN">']
    for name, messages in contexts:
        out += ["<context>", f"    <name>{escape(name)}</name>"]
        for source, comment in messages:
            out += ["    <message>", f"        <source>{escape(source)}</source>"]
            if comment is not None:
                out.append(f"        <comment>{escape(comment)}</comment>")
            text = translate(name, source)
            if text:
                out.append(f"        <translation>{escape(text)}</translation>")
            else:
                out.append('        <translation type="unfinished"></translation>')
            out.append("    </message>")
        out.append("</context>")
    out.append("</TS>")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


def generate(out_dir, lupdate, opencc):
    english = read_table(os.path.join(TABLES, "english.tsv"))
    exceptions = read_table(os.path.join(TABLES, "zh_Hant_exceptions.tsv"))
    with tempfile.TemporaryDirectory() as work:
        contexts = scan(lupdate, work)
    traditional = to_traditional(opencc, [s for _, messages in contexts for s, _ in messages])

    def fixed(context, source):
        return not CJK.search(source) and (context, source) not in english

    def hant(context, source):
        for key in ((context, source), ("*", source)):
            if key in exceptions:
                return exceptions[key]
        return "" if fixed(context, source) else traditional[source]

    os.makedirs(out_dir, exist_ok=True)
    rules = {"zh_Hans": lambda c, s: s, "zh_Hant": hant, "en": lambda c, s: english.get((c, s), "")}
    for suffix, language in LANGUAGES:
        write_ts(os.path.join(out_dir, f"app_{suffix}.ts"), language, contexts, rules[suffix])

    present = {(c, s) for c, messages in contexts for s, _ in messages}
    missing = [(c, s) for c, s in sorted(present) if CJK.search(s) and (c, s) not in english]
    unused = [(c, s) for c, s in sorted(english) if (c, s) not in present]
    return missing, unused


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", help="folder for the catalogues (default: resources/translations)")
    parser.add_argument("--check", action="store_true", help="compare with the committed catalogues")
    parser.add_argument("--lupdate", default=shutil.which("lupdate") or "lupdate")
    parser.add_argument("--opencc", default=shutil.which("opencc") or "opencc")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()

    if args.check:
        with tempfile.TemporaryDirectory() as out:
            generate(out, args.lupdate, args.opencc)
            stale = []
            for suffix, _ in LANGUAGES:
                name = f"app_{suffix}.ts"
                committed = os.path.join(TABLES, name)
                with open(os.path.join(out, name), encoding="utf-8") as f:
                    fresh = f.read()
                if not os.path.exists(committed) or open(committed, encoding="utf-8").read() != fresh:
                    stale.append(name)
        if stale:
            print("not up to date (run `make translations`): " + ", ".join(stale))
            return 1
        return 0

    missing, unused = generate(args.out or TABLES, args.lupdate, args.opencc)
    if not args.quiet:
        if missing:
            print(f"{len(missing)} source text(s) without an English row in resources/translations/english.tsv:")
            for context, source in missing:
                print(f"  {context}\t{source}")
        if unused:
            print(f"{len(unused)} English row(s) for texts the sources do not have (yet):")
            for context, source in unused:
                print(f"  {context}\t{source}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
