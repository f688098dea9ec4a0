#!/usr/bin/env python3
"""The program exports by name (nm -D --defined-only) every family and single
function it promises, whatever its dynamic list says, and every C function
that the library's public headers declare in one of those families or in a
family of the dynamic list."""
import fnmatch
import pathlib
import re
import subprocess
import sys

# What the program promises to export: at least one function of each family,
# and each single function.
PROMISED_FAMILIES = ["tdsp_*", "flow_*", "subflow_*", "flow_node_*", "flow_runtime_*", "peq_node_*",
                     "matrix_node_*", "node_*", "msgCom_*", "msgCore_*", "effectRespCurv_*", "rvk_log_*",
                     "aef_cmd_*", "am_*_set_param"]
PROMISED_FUNCTIONS = ["rvk_logt_printf", "dev_sys_get_noisegate", "dsp_output_joint_copy", "t_tdsp_sem_test"]


def patterns(dynamic_list):
    text = re.sub(r"/\*.*?\*/", "", pathlib.Path(dynamic_list).read_text(), flags=re.S)
    return [p.strip() for p in re.findall(r"([A-Za-z_*][A-Za-z0-9_*]*)\s*;", text)]


def public_headers(root):
    for header in sorted(pathlib.Path(root).rglob("*.h")):
        if "internal" in header.parts or header.name.endswith("_priv.h"):
            continue
        yield header


def c_functions(header):
    text = header.read_text()
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    names = []
    # The declarations between `extern "C" {` and the `}` that closes it.
    for block in re.findall(r'extern\s+"C"\s*\{(.*?)\n#ifdef\s+__cplusplus\s*\n\s*\}', text, flags=re.S):
        block = re.sub(r"^\s*#[^\n]*", "", block, flags=re.M)
        depth = 0
        statement = ""
        for ch in block:
            if ch == "{":
                depth += 1
            elif ch == "}":
                depth -= 1
                if depth == 0:
                    statement = ""
                continue
            if depth:
                continue
            if ch == ";":
                s = " ".join(statement.split())
                statement = ""
                if s.startswith(("typedef", "extern", "enum", "struct", "union")) or "(" not in s:
                    continue
                m = re.match(r"^[\w\s\*]*?\b([A-Za-z_]\w*)\s*\(", s)
                if m and "(*" not in s.split("(", 1)[0] + "(":
                    names.append(m.group(1))
            else:
                statement += ch
    return names


def main(binary, source_root, dynamic_list):
    families = patterns(dynamic_list) + PROMISED_FAMILIES + PROMISED_FUNCTIONS
    declared = sorted({n for h in public_headers(source_root) for n in c_functions(h)
                       if any(fnmatch.fnmatchcase(n, p) for p in families)})
    symbols = subprocess.run(["nm", "-D", "--defined-only", binary], check=True, capture_output=True,
                             text=True).stdout
    exported = {line.split()[-1].split("@")[0] for line in symbols.splitlines() if line.split()}
    missing = [n for n in declared if n not in exported]
    missing += [n for n in PROMISED_FUNCTIONS if n not in exported and n not in missing]
    for family in PROMISED_FAMILIES:
        if not any(fnmatch.fnmatchcase(n, family) for n in exported):
            missing.append(family)
    for name in missing:
        print("FAIL: not exported:", name)
    if len(declared) < 100:
        print("FAIL: only %d functions found in the headers; the header scan is broken" % len(declared))
        return 1
    print("%d declared functions, %d families and %d single functions checked; %d not exported"
          % (len(declared), len(PROMISED_FAMILIES), len(PROMISED_FUNCTIONS), len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
