"""Writes the reader's table of named character references from the HTML
standard's list (the JSON tables of the pinned package that
scripts/fetch-html-entities.sh keeps): one row per name, sorted by name for a
binary search, with whether a browser reads it even without its ";".

    generate_html_entities.py ENTITIES_JSON LEGACY_JSON OUTPUT
"""
import json
import sys

entities_path, legacy_path, output_path = sys.argv[1:4]
with open(entities_path, encoding="utf-8") as f:
    entities = json.load(f)
with open(legacy_path, encoding="utf-8") as f:
    legacy = json.load(f)

# The standard lists every name with its ";" and the old ones once more
# without: 2,231 in all.
if len(entities) + len(legacy) != 2231 or any(entities.get(name) != text for name, text in legacy.items()):
    sys.exit("error: the table of named character references is not the standard's")

rows = []
for name in sorted(entities, key=lambda n: n.encode("ascii")):
    code_points = [ord(c) for c in entities[name]]
    if not 1 <= len(code_points) <= 2 or not name.isascii() or not name.isalnum():
        sys.exit(f"error: unexpected reference {name!r}")
    first, second = code_points[0], code_points[1] if len(code_points) > 1 else 0
    bare = "true" if name in legacy else "false"
    rows.append(f'    {{"{name}", 0x{first:04X}, 0x{second:04X}, {bare}}},')

with open(output_path, "w", encoding="utf-8") as f:
    f.write("// Made by the build from the HTML standard's list of named character\n")
    f.write("// references; not to be edited.\n")
    f.write("\n".join(rows))
    f.write("\n")
