#!/usr/bin/env python3
"""Checks the include roots of every layer of the tree.

For each folder below, the compile command of one of its sources (from the
build's compile_commands.json) preprocesses a probe that includes each header
the folder may use, which must succeed, and then each header of a layer above
or beside it, which must fail because the header is not found. Every header
named here must exist in the tree, so that a renamed one cannot pass
unnoticed.

usage: check_layers.py <compile_commands.json> <source dir> <work dir>
"""

import json
import os
import shlex
import subprocess
import sys

# (folder, headers it may include, headers it must not reach)
CASES = [
    ("platform/rtl",
     ["rtl/SysUtils.h", "vcl/Forms.h", "lwfalib/lwBusiness.h"],
     ["common/lwPubUtils.h", "module/lwFxjjthbtz.h", "host/HostOptions.h",
      "runtime/lwReport/ReportTable.h"]),
    ("platform/lwfalib",
     ["lwlib/lwIni.h", "data/ADODB.h"],
     ["listframe/Base_ListFrame.h", "host/LedgerBusinessService.h",
      "runtime/lwCommon/lwCommon.h"]),
    ("common",
     ["common/lwPubUtils.h", "lwfalib/lwBusiness.h"],
     ["listframe/Base_ListFrame.h", "ledger/lwFxjjthbtzFrm.h", "report/lwExportUtils_NEW.h",
      "module/lwFxjjthbtzForm.h", "host/HostOptions.h", "runtime/lwCommon/lwCommon.h"]),
    ("listframe",
     ["listframe/Base_ListFrame.h", "common/lwPubUtils.h", "grid/DBGridEh.h"],
     ["ledger/lwFxjjthbtzFrm.h", "report/lwExportUtils_NEW.h", "module/lwFxjjthbtzForm.h",
      "runtime/lwReport/ReportTable.h"]),
    ("ledger",
     ["ledger/lwFxjjthbtzFrm.h", "listframe/Base_ListFrame.h", "common/lwPubUtils.h"],
     ["module/lwFxjjthbtzForm.h", "report/lwExportUtils_NEW.h", "host/HostOptions.h"]),
    ("report",
     ["report/lwExportUtils_NEW.h", "lwfalib/lwReportApi.h"],
     ["ledger/lwFxjjthbtzFrm.h", "listframe/Base_ListFrame.h", "module/lwFxjjthbtzForm.h",
      "runtime/lwReport/ReportTable.h"]),
    ("module",
     ["module/lwFxjjthbtzForm.h", "ledger/lwFxjjthbtzFrm.h", "report/lwExportUtils_NEW.h",
      "common/lwPubUtils.h"],
     ["host/ModuleLibrary.h", "runtime/lwReport/ReportTable.h", "runtime/lwCommon/lwCommon.h"]),
    ("host",
     ["lwfalib/lwModuleApi.h", "lwfalib/lwCommonProtocol.h", "grid/DBGridEh.h"],
     ["module/lwFxjjthbtz.h", "ledger/lwFxjjthbtzFrm.h", "common/lwPubUtils.h",
      "runtime/lwCommon/lwCommon.h"]),
    ("runtime/lwReport",
     ["grid/DBGridEh.h", "lwfalib/lwReportApi.h"],
     ["module/lwFxjjthbtz.h", "listframe/Base_ListFrame.h", "host/GridDump.h",
      "runtime/lwCommon/lwCommon.h"]),
    ("runtime/lwCommon",
     ["lwfalib/lwCommonProtocol.h"],
     ["module/lwFxjjthbtz.h", "common/lwPubUtils.h", "host/LedgerBusinessService.h",
      "runtime/lwReport/ReportTable.h"]),
]


def header_exists(source_dir, header):
    return any(os.path.isfile(os.path.join(source_dir, root, header))
               for root in ("", "platform"))


def folder_command(entries, source_dir, folder):
    """The compile command of a .cpp directly in `folder`, as arguments."""
    wanted = os.path.join(source_dir, folder)
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if os.path.dirname(path) == wanted and path.endswith(".cpp"):
            args = entry.get("arguments") or shlex.split(entry["command"])
            return entry["directory"], args
    return None, None


def probe_command(args, probe):
    """`args` with the source and output replaced: preprocess `probe` only."""
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-c", "-MT", "-MF", "-MQ"):
            skip = True
            continue
        if arg in ("-MD", "-MMD"):
            continue
        kept.append(arg)
    return kept + ["-E", "-o", os.devnull, probe]


def preprocess(directory, args, work_dir, name, header):
    probe = os.path.join(work_dir, name + ".cpp")
    with open(probe, "w", encoding="utf-8") as f:
        f.write('#include "%s"\n' % header)
    result = subprocess.run(probe_command(args, probe), cwd=directory,
                            capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    compile_commands, source_dir, work_dir = sys.argv[1:4]
    source_dir = os.path.normpath(os.path.abspath(source_dir))
    os.makedirs(work_dir, exist_ok=True)
    with open(compile_commands, encoding="utf-8") as f:
        entries = json.load(f)

    failures = []
    for folder, allowed, forbidden in CASES:
        directory, args = folder_command(entries, source_dir, folder)
        if args is None:
            failures.append("%s: no compile command of its sources" % folder)
            continue
        name = "probe_" + folder.replace("/", "_")
        for header in allowed + forbidden:
            if not header_exists(source_dir, header):
                failures.append("%s: the case's header %s is not in the tree" % (folder, header))
        for header in allowed:
            code, err = preprocess(directory, args, work_dir, name, header)
            if code != 0:
                failures.append("%s may include %s, but it does not build:\n%s"
                                % (folder, header, err))
        for header in forbidden:
            code, err = preprocess(directory, args, work_dir, name, header)
            if code == 0:
                failures.append("%s reaches %s, a layer above or beside it" % (folder, header))
            elif header not in err or "No such file" not in err:
                failures.append("%s including %s fails, but not for a missing header:\n%s"
                                % (folder, header, err))

    for failure in failures:
        print("FAIL " + failure)
    print("%d folders checked, %d failures" % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
