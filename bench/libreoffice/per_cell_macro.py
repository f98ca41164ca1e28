"""Baseline for the LibreOffice engine benchmark: converts every numeric cell of the first
sheet one remote call at a time, the way a spreadsheet macro does it (read each cell's
string, write its value), then stores the document. Prints the seconds spent from loading
to stored. Usage: per_cell_macro.py <workbook> <profile folder> <factor | store>"""

import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def start_office(profile, pipe):
    args = ["/usr/lib/libreoffice/program/soffice.bin", "--headless", "--invisible",
            "--nologo", "--norestore", "--nodefault",
            "--accept=pipe,name=%s;urp;" % pipe, "-env:UserInstallation=file://" + profile]
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    while True:
        try:
            context = resolver.resolve(
                "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            return process, context
        except Exception:
            if process.poll() == 81:  # first start with a new profile asks for a restart
                process = subprocess.Popen(args, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
            elif process.poll() is not None:
                raise
            time.sleep(0.1)


def is_number(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


def main():
    workbook, profile, factor = sys.argv[1], sys.argv[2], sys.argv[3]
    # "store" instead of a factor: only load and store, the least any conversion through
    # this office costs (the floor the engine is measured against).
    only_store = factor == "store"
    process, context = start_office(profile, "bm_bench_%d" % os.getpid())
    try:
        desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)
        started = time.monotonic()
        document = desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(os.path.abspath(workbook)), "_blank", 0,
            (prop("Hidden", True),))
        if only_store:
            document.store()
            print("%.6f" % (time.monotonic() - started))
            document.close(True)
            return
        factor = float(factor)
        sheet = document.Sheets.getByIndex(0)
        cursor = sheet.createCursor()
        cursor.gotoEndOfUsedArea(False)
        last_row = cursor.RangeAddress.EndRow
        last_column = cursor.RangeAddress.EndColumn
        for row in range(last_row + 1):
            for column in range(last_column + 1):
                cell = sheet.getCellByPosition(column, row)
                text = cell.getString()
                if text and is_number(text):
                    cell.setValue(float(text) * factor)
        document.store()
        elapsed = time.monotonic() - started
        document.close(True)
        print("%.6f" % elapsed)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        process.wait(timeout=30)


if __name__ == "__main__":
    main()
