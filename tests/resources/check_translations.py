#!/usr/bin/env python3
"""Checks the committed catalogues of resources/translations.

  check_translations.py ROOT LUPDATE OPENCC

1. lupdate over shell/, widgets/, dialogs/ and app/ into a temporary folder finds no
   text that a committed catalogue lacks.
2. The simplified Chinese file translates every entry to its source; the
   English and traditional Chinese files translate every entry of the main
   window's two contexts and of AppData except the fixed labels, which stay
   untranslated there.
3. Texts written out by hand read as they should.
4. The regeneration script, run into a temporary folder, writes exactly the
   committed files.
"""

import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT, LUPDATE, OPENCC = sys.argv[1:4]
TS_DIR = os.path.join(ROOT, "resources", "translations")
FILES = {language: os.path.join(TS_DIR, f"app_{language}.ts") for language in ("zh_Hans", "zh_Hant", "en")}
failures = []


def entries(path):
    """{(context, source): translation or None when unfinished}"""
    out = {}
    for context in ET.parse(path).getroot().findall("context"):
        name = context.find("name").text
        for message in context.findall("message"):
            translation = message.find("translation")
            text = translation.text or ""
            unfinished = translation.get("type") == "unfinished"
            out[(name, message.find("source").text or "")] = None if unfinished or not text else text
    return out


catalogues = {language: entries(path) for language, path in FILES.items()}

# 1. Nothing in the sources is missing from a catalogue.
with tempfile.TemporaryDirectory() as work:
    scan = os.path.join(work, "scan.ts")
    result = subprocess.run([LUPDATE, "-silent", "-no-obsolete", "-locations", "none", "shell", "widgets", "dialogs", "app",
                             "-ts", scan], cwd=ROOT, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"lupdate failed: {result.stderr}")
    scanned = set(entries(scan))
if len(scanned) < 300:
    failures.append(f"lupdate found only {len(scanned)} texts")
for language, catalogue in catalogues.items():
    for context, source in sorted(scanned - set(catalogue)):
        failures.append(f"app_{language}.ts lacks {context} / {source!r}")

# 2. Coverage. The fixed labels of the main window: channel labels, units,
# numbers, the form's title and its model placeholder.
FIXED = {f"CH{n}" for n in range(1, 17)} | {"dB", "Hz", "°"} | {str(n) for n in range(11)} | {"OstrelAudio", "QVB960"}
for (context, source), text in catalogues["zh_Hans"].items():
    if text != source:
        failures.append(f"app_zh_Hans.ts: {context} / {source!r} -> {text!r}")
for language in ("en", "zh_Hant"):
    for (context, source), text in catalogues[language].items():
        if context not in ("OstrelAudioClass", "OstrelAudio", "AppData"):
            continue
        if source in FIXED and text is not None:
            failures.append(f"app_{language}.ts translates the fixed label {context} / {source!r}")
        if source not in FIXED and text is None:
            failures.append(f"app_{language}.ts leaves {context} / {source!r} untranslated")

# 3. Hand-written texts: (file, context, source, translation).
EXPECTED = [
    ("en", "OstrelAudioClass", "总音量", "Volume"),
    ("en", "OstrelAudioClass", "场景", "Memory"),
    ("en", "OstrelAudioClass", "正相", "0°"),
    ("en", "OstrelAudio", "音量", "Volume"),
    ("en", "OstrelAudio", "加载 电脑上场景文件", "Load PC Presets File"),
    ("en", "OstrelAudio", "主音源衰减比例", "Master SRC Attenuation Ratio"),
    ("en", "SRCattenuationDlgClass", "主音源衰减比例", "Master SRC Attenuation Ratio"),
    ("en", "AppData", "前左中高频", "FL-M&&T"),
    ("en", "AppData", "后右中低频", "RR-M&&WF"),
    ("en", "AppData", "设备未连接到电脑！", "The device is not connected to the computer!"),
    ("en", "AppData", "USB", "USB"),
    ("en", "ChannelFrame", "中高频", "Midrange Tweeter"),
    ("en", "XoverLab", "高通", "Hi-Pass"),
    ("en", "OstrelAudio", "高通", "High-Pass"),
    ("en", "OutLinkedDlgClass", "确认", "Ok"),
    ("en", "FactorySettingDlgClass", "确认", "Confirm"),
    ("en", "ModelSelectDlg", "错误提示", "Error Prompt"),
    ("en", "LinkProcessDlgClass", "LinkProcessDlg", "Progress"),
    ("en", "EnterJmValue", "加密失败", None),
    ("zh_Hant", "OstrelAudio", "加载 电脑上场景文件", "載入 電腦上場景檔"),
    ("zh_Hant", "OstrelAudio", "另存为 机器预置场景", "另存為 機器預置場景"),
    ("zh_Hant", "OstrelAudioClass", "总音量", "总音量"),
    ("zh_Hant", "OstrelAudio", "主音源衰减比例", "主音源衰减比例"),
    ("zh_Hant", "SRCattenuationDlg", "主音源衰减比例", "主音源衰减比例"),
    ("zh_Hant", "SRCattenuationDlgClass", "主音源衰减比例", "主音源衰减比例"),
    ("zh_Hant", "OstrelAudio", "恢复出厂设置", "恢復出廠設置"),
    ("zh_Hant", "AppData", "设备未连接到电脑！", "設備未連接到電腦！"),
    ("zh_Hant", "OstrelAudio", "高通", "高通"),
    ("zh_Hant", "EnterJmValue", "请输入六位字符", None),
    ("zh_Hant", "OstrelAudioClass", "OFF", "OFF"),
    ("zh_Hant", "OstrelAudioClass", "CH16", None),
]
for language, context, source, wanted in EXPECTED:
    key = (context, source)
    if key not in catalogues[language]:
        failures.append(f"app_{language}.ts has no {context} / {source!r}")
    elif catalogues[language][key] != wanted:
        failures.append(f"app_{language}.ts: {context} / {source!r} -> {catalogues[language][key]!r}, not {wanted!r}")

# 4. The committed files are what the script writes.
with tempfile.TemporaryDirectory() as out:
    result = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "translations.py"), "--quiet",
                             "--out", out, "--lupdate", LUPDATE, "--opencc", OPENCC], capture_output=True, text=True)
    if result.returncode != 0:
        failures.append(f"scripts/translations.py failed: {result.stdout}{result.stderr}")
    else:
        for language, path in FILES.items():
            with open(os.path.join(out, os.path.basename(path)), encoding="utf-8") as fresh, \
                    open(path, encoding="utf-8") as committed:
                if fresh.read() != committed.read():
                    failures.append(f"{os.path.basename(path)} differs from the script's output (make translations)")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
