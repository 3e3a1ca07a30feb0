#!/usr/bin/env python3
"""Every include of ours points down: each file belongs to a floor, and may include only its own
floor or the floors below, as the table says. Prints each include that does not, and fails."""
import pathlib
import re
import sys

ENGINE_FOLDERS = ["workbook", "audit", "tax", "sheet", "batch", "codequery", "rebate", "output", "settings", "tips"]
# Dialogs opened from several places; the other *_ui files of the engine folders are feature windows.
DIALOGS = {
    "sheet/sheet_dialog_ui", "output/print_dialog_ui", "audit/audit_result_ui",
    "settings/folder_chooser_ui", "batch/batch_options_ui", "tips/tip_dialog_ui", "tips/about_dialog_ui",
}

# floor -> the floors its files may include. An engine folder's floor is its own name, so that
# the engines stay a tree among themselves.
MAY_INCLUDE = {
    "core": {"core"},
    "workbook": {"core", "workbook"},
    "audit": {"core", "audit"},
    "tax": {"core", "tax"},
    "sheet": {"core", "sheet", "tax"},
    "batch": {"core", "workbook", "batch", "audit", "tax"},
    "codequery": {"core", "codequery"},
    "rebate": {"core", "rebate"},
    "output": {"core", "output"},
    "settings": {"core", "settings", "workbook", "batch"},
    "tips": {"core", "tips"},
    "widgets": {"core", *ENGINE_FOLDERS, "widgets"},
    "dialogs": {"core", *ENGINE_FOLDERS, "widgets", "dialogs"},
    # A feature window includes its own header and nothing of another feature window.
    "windows": {"core", *ENGINE_FOLDERS, "widgets", "dialogs", "own"},
    "program": {"core", *ENGINE_FOLDERS, "widgets", "dialogs", "windows", "own", "program"},
}


def floor_of(rel):
    """rel: a path under main/ without its extension, e.g. 'tax/tax_window_ui'."""
    folder = rel.split("/", 1)[0]
    if folder in ("core", "widgets", "program"):
        return folder
    if folder not in ENGINE_FOLDERS:
        return None
    if not rel.endswith("_ui"):
        return folder
    return "dialogs" if rel in DIALOGS else "windows"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    src = root / "main"
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".in"):
            continue
        rel = path.relative_to(src).as_posix()
        stem = rel.rsplit(".", 1)[0].removesuffix(".h")
        floor = floor_of(stem)
        if floor is None:
            faults.append(f"main/{rel}: in no floor of the table")
            continue
        for target in include.findall(path.read_text(encoding="utf-8")):
            tstem = target.rsplit(".", 1)[0]
            if "/" not in target:
                continue  # a system or generated header
            tfloor = floor_of(tstem)
            if tfloor is None:
                faults.append(f"main/{rel}: includes {target}, which is in no floor")
                continue
            allowed = MAY_INCLUDE[floor]
            if tfloor == floor == "windows":
                if "own" in allowed and tstem == stem:
                    continue
                faults.append(f"main/{rel}: includes {target}, another feature window")
                continue
            if tfloor not in allowed:
                faults.append(f"main/{rel} ({floor}): includes {target} ({tfloor})")
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) against the floors")
        return 1
    print("every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
