"""What a workbook package really holds, found by looking at its zip entries and XML.

make_corpus.py checks with it that every feature it asked LibreOffice for landed in the file
(LibreOffice drops what it cannot write without a word), and lists the features per file.
"""

import re
import zipfile


def _texts(archive, pattern):
    """Decoded text of every entry whose name matches pattern."""
    names = [n for n in archive.namelist() if re.fullmatch(pattern, n)]
    return [archive.read(n).decode("utf-8", "replace") for n in names]


def _any(texts, pattern):
    return any(re.search(pattern, t) for t in texts)


def package_features(path):
    """The set of feature names found in the package at path."""
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        sheets = _texts(archive, r"xl/worksheets/[^/]+\.xml")
        workbook = "\n".join(_texts(archive, r"xl/workbook\.xml"))
        strings = _texts(archive, r"xl/sharedStrings\.xml")
        tables = _texts(archive, r"xl/tables/[^/]+\.xml")
        content_types = "\n".join(_texts(archive, r"\[Content_Types\]\.xml"))
    found = set()
    checks = {
        "chart": any(n.startswith("xl/charts/chart") for n in names),
        "pivot table": any(n.startswith("xl/pivotTables/") for n in names) and
                       any(n.startswith("xl/pivotCache/") for n in names),
        "image": any(re.fullmatch(r"xl/media/[^/]+\.png", n) for n in names),
        "comments": any(re.fullmatch(r"xl/comments[^/]*\.xml|xl/comments/[^/]+\.xml", n)
                        for n in names),
        "hyperlinks": _any(sheets, r"<hyperlink\b"),
        "table": bool(tables),
        "autofilter": _any(sheets + tables, r"<autoFilter\b"),
        "conditional format": _any(sheets, r"<conditionalFormatting\b"),
        "data validation": _any(sheets, r"<dataValidation\b"),
        "defined names": re.search(r"<definedName\b", workbook) is not None,
        "vba project": "xl/vbaProject.bin" in names,
        "macro-enabled": "macroEnabled" in content_types,
        "rich text": _any(strings, r"<r>\s*<rPr>") or _any(sheets, r"<is>\s*<r>"),
        "date1904": re.search(r"date1904=\"(1|true)\"", workbook) is not None,
        "formulas": _any(sheets, r"<f[ >]"),
        "array formula": _any(sheets, r"<f[^>]*t=\"array\""),
        "shared formula": _any(sheets, r"<f[^>]*t=\"shared\""),
        "string formula result": _any(sheets, r"<c [^>]*t=\"str\""),
        "boolean": _any(sheets, r"<c [^>]*t=\"b\""),
        "error value": _any(sheets, r"<c [^>]*t=\"e\""),
        "hidden sheet": re.search(r"state=\"(hidden|veryHidden)\"", workbook) is not None,
        "merged cells": _any(sheets, r"<mergeCell\b"),
        "frozen panes": _any(sheets, r"<pane\b[^>]*state=\"frozen\""),
        "calc chain": "xl/calcChain.xml" in names,
        "shared strings": bool(strings),
        "inline strings": _any(sheets, r"<c [^>]*t=\"inlineStr\""),
    }
    for name, present in checks.items():
        if present:
            found.add(name)
    return found
