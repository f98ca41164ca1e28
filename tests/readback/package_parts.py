"""Where a workbook keeps its parts: the workbook part, its relationships and the part of each
sheet, read from the package itself the way any consumer finds them."""

import posixpath
import xml.etree.ElementTree as ElementTree

RELATIONSHIP_ID = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"


def local_name(tag):
    return tag.rpartition("}")[2]


def relationships_part_of(part):
    folder, _, name = part.rpartition("/")
    return (folder + "/" if folder else "") + "_rels/" + name + ".rels"


def resolve(source_part, target):
    if target.startswith("/"):
        return target[1:]
    folder = posixpath.dirname(source_part)
    return posixpath.normpath(posixpath.join(folder, target))


def relationships(archive, source_part):
    """(id, type's last segment, resolved target, external) of every relationship."""
    name = relationships_part_of(source_part)
    if name not in archive.namelist():
        return []
    found = []
    for node in ElementTree.fromstring(archive.read(name)):
        if local_name(node.tag) != "Relationship":
            continue
        external = node.get("TargetMode") == "External"
        target = node.get("Target", "")
        found.append((node.get("Id"), node.get("Type", "").rpartition("/")[2],
                      target if external else resolve(source_part, target), external))
    return found


def workbook_part(archive):
    for _, kind, target, _ in relationships(archive, ""):
        if kind == "officeDocument":
            return target
    raise ValueError("the package has no workbook part")


def sheet_parts(archive):
    """Sheet name -> (part name, relationship type) in tab order."""
    workbook = workbook_part(archive)
    by_id = {rid: (target, kind) for rid, kind, target, _ in relationships(archive, workbook)}
    sheets = {}
    root = ElementTree.fromstring(archive.read(workbook))
    for node in root.iter():
        if local_name(node.tag) == "sheet":
            sheets[node.get("name")] = by_id.get(node.get(RELATIONSHIP_ID), (None, None))
    return sheets


def application(archive):
    """The Application named in the extended properties (docProps/app.xml), or ""."""
    for _, kind, target, _ in relationships(archive, ""):
        if kind == "extended-properties" and target in archive.namelist():
            for node in ElementTree.fromstring(archive.read(target)):
                if local_name(node.tag) == "Application":
                    return (node.text or "").strip()
    return ""
